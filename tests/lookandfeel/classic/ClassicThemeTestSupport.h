#pragma once

#include "lookandfeel/ClassicTheme.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

namespace classictest
{
/** A transparent software image with something drawn into it. */
inline juce::Image draw(int width, int height, const std::function<void(juce::Graphics&)>& paint)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(width, 1), juce::jmax(height, 1), true,
                      juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        paint(g);
    }
    return image;
}

/** Writes the image as a PNG into $CLASSIC_THEME_PNG_DIR when that is set, for looking at by eye. */
inline void keepForInspection(const juce::Image& image, const juce::String& name)
{
    const auto* folder = std::getenv("CLASSIC_THEME_PNG_DIR");
    if (folder == nullptr)
        return;

    const auto file = juce::File(folder).getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(
            image.rescaled(image.getWidth() * 4, image.getHeight() * 4, juce::Graphics::lowResamplingQuality),
            out);
}

/** Compares whole ARGB values, allowing a small difference per channel for antialiasing and rounding. */
inline ::testing::AssertionResult sameColour(juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    const auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (near(actual.getAlpha(), expected.getAlpha()) && near(actual.getRed(), expected.getRed()) &&
        near(actual.getGreen(), expected.getGreen()) && near(actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour " << actual.toDisplayString(true) << ", expected " << expected.toDisplayString(true);
}

inline ::testing::AssertionResult pixelIs(const juce::Image& image, int x, int y, juce::Colour expected,
                                          int tolerance = 1)
{
    if (!image.getBounds().contains(x, y))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") lies outside the image";
    auto result = sameColour(image.getPixelAt(x, y), expected, tolerance);
    if (!result)
        result << " at (" << x << ", " << y << ")";
    return result;
}

/** How many pixels within the area (the whole image when empty) satisfy the predicate. */
template <typename Predicate>
int countPixelsWhere(const juce::Image& image, juce::Rectangle<int> area, Predicate&& predicate)
{
    if (area.isEmpty())
        area = image.getBounds();
    area = area.getIntersection(image.getBounds());

    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate(image.getPixelAt(x, y)))
                ++count;
    return count;
}

/** How many pixels within the area have (nearly) exactly this colour. */
inline int countPixels(const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area = {},
                       int tolerance = 1)
{
    return countPixelsWhere(image, area,
                            [&](juce::Colour pixel) { return sameColour(pixel, colour, tolerance); });
}

/** How many pixels within the area are not fully transparent. */
inline int countDrawnPixels(const juce::Image& image, juce::Rectangle<int> area = {})
{
    return countPixelsWhere(image, area, [](juce::Colour pixel) { return pixel.getAlpha() != 0; });
}

/** The bounding box of all pixels that are not fully transparent (empty when nothing was drawn). */
inline juce::Rectangle<int> drawnBounds(const juce::Image& image)
{
    juce::Rectangle<int> bounds;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
            {
                const juce::Rectangle<int> pixel(x, y, 1, 1);
                bounds = any ? bounds.getUnion(pixel) : pixel;
                any = true;
            }
    return bounds;
}

/** Each channel of the colour multiplied by 1 / (1 + amount) and truncated, alpha kept. */
inline juce::Colour darkenedBy(juce::Colour c, float amount)
{
    const auto f = 1.0f / (1.0f + amount);
    return juce::Colour((juce::uint8)(c.getRed() * f), (juce::uint8)(c.getGreen() * f),
                        (juce::uint8)(c.getBlue() * f), c.getAlpha());
}

/** Each channel c of the colour becomes 255 - (255 - c) / (1 + amount), truncated, alpha kept. */
inline juce::Colour brightenedBy(juce::Colour c, float amount)
{
    const auto f = 1.0f / (1.0f + amount);
    const auto up = [f](int v) { return (juce::uint8)(255.0f - f * (255.0f - (float)v)); };
    return juce::Colour(up(c.getRed()), up(c.getGreen()), up(c.getBlue()), c.getAlpha());
}
} // namespace classictest
