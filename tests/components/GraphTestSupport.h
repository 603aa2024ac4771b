#pragma once

#include "ComponentTestSupport.h"
#include "lookandfeel/NightTheme.h"
#include "lookandfeel/classic/ClassicThemeTestSupport.h"
#include "support/PngFiles.h"
#include "support/RepaintRegions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace graphtest
{
/** The component and its children painted into a fresh transparent image at a scale. */
inline juce::Image render(juce::Component& component, float scale = 1.0f)
{
    return comptest::snapshot(component, scale, juce::Colours::transparentBlack);
}

/** Writes the image into the build folder's component-images folder, for looking at by eye. */
inline void keepForInspection(const juce::Image& image, const juce::String& name)
{
    testsupport::writePng(image, juce::File(DROVAQUEN_COMPONENT_IMAGES_DIR), name);
}

using classictest::pixelIs;

/** The first pixel where two images differ by more than one step in a channel, or nothing. The
    partial and the full paint reach a pixel by different arithmetic, which one compiler may round a
    step apart from another (floating-point contraction). */
inline ::testing::AssertionResult sameImages(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!pixelIs(a, x, y, b.getPixelAt(x, y), 1))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << "): " << a.getPixelAt(x, y).toDisplayString(true)
                       << " against " << b.getPixelAt(x, y).toDisplayString(true);
    return ::testing::AssertionSuccess();
}

using testsupport::RepaintRegions;

/** Calls back with each theme ("classic", "night") at scales 1 and 2, for the images to look at. */
inline void
forEachThemeAndScale(const std::function<void(juce::LookAndFeel&, const juce::String&, float)>& use)
{
    for (const auto& theme : comptest::themeCases())
    {
        const auto lookAndFeel = theme.make();
        for (const float scale : {1.0f, 2.0f})
            use(*lookAndFeel, juce::String(theme.name).toLowerCase(), scale);
    }
}

/** With JUCE's own look and feel the component paints without the theme: the probed pixel shows the
    plain window background. */
inline void expectPlainFallback(juce::Component& component, juce::Point<int> backgroundPixel)
{
    juce::LookAndFeel_V4 plain;
    component.setLookAndFeel(&plain);
    component.resized(); // some components take their colours only when laid out
    EXPECT_TRUE(pixelIs(render(component), backgroundPixel.x, backgroundPixel.y,
                        plain.findColour(juce::ResizableWindow::backgroundColourId)));
    component.setLookAndFeel(nullptr);
}
} // namespace graphtest
