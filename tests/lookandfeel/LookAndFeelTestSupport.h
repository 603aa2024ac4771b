#pragma once

#include "lookandfeel/VexaLibLookAndFeel.h"
#include "support/RecordingLogger.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <vector>

namespace lnftest
{
/** Collects every log line written while it is alive. */
using LogCapture = testsupport::RecordingLogger;

/** A look and feel built from a document given as text. */
class DocumentLookAndFeel : public vexa::VexaLibLookAndFeel
{
public:
    explicit DocumentLookAndFeel(const juce::String& document)
        : vexa::VexaLibLookAndFeel(static_cast<vexa::Theme>(7), document)
    {
    }
};

/** A component of a fixed size that draws nothing itself. */
struct Box : juce::Component
{
    Box(int w, int h) { setSize(w, h); }
};

inline juce::Image blankImage(int w, int h, juce::Colour background = juce::Colours::black)
{
    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    image.clear(image.getBounds(), background);
    return image;
}

/** Equal within one unit per channel. */
inline bool nearlySame(juce::Colour a, juce::Colour b)
{
    const auto close = [](int x, int y) { return std::abs(x - y) <= 1; };
    return close(a.getRed(), b.getRed()) && close(a.getGreen(), b.getGreen()) &&
           close(a.getBlue(), b.getBlue()) && close(a.getAlpha(), b.getAlpha());
}

inline bool sameImage(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

/** Records the rectangles filled through it, each with the colour it was filled in. */
class RecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Fill
    {
        juce::Rectangle<int> area;
        juce::Colour colour;
    };

    explicit RecordingContext(const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer(image) {}

    void setFill(const juce::FillType& fill) override
    {
        currentColour = fill.colour;
        juce::LowLevelGraphicsSoftwareRenderer::setFill(fill);
    }

    void fillRect(const juce::Rectangle<int>& area, bool replaceExistingContents) override
    {
        fills.push_back({area, currentColour});
        juce::LowLevelGraphicsSoftwareRenderer::fillRect(area, replaceExistingContents);
    }

    std::vector<Fill> fills;

private:
    juce::Colour currentColour;
};
} // namespace lnftest
