#pragma once

#include "components/ParameterAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace vexa
{
/** A square button showing one SVG icon whose black parts take the text colour of its state, over the
    look and feel's ordinary button background. Clicks fire at the press; only the left button
    presses it, a right-button press calls onRightClick and nothing else.

    Thread contract: message thread only. */
class IconButton : public juce::Button
{
public:
    /** Data that does not parse leaves the button without an icon: it then draws its background only. */
    IconButton(const void* svgData, size_t svgSize);
    ~IconButton() override;

    /** Replaces the icon (same rules as the constructor). */
    void setIcon(const void* svgData, size_t svgSize);
    bool hasIcon() const noexcept { return icon != nullptr; }

    /** How many recoloured copies of the icon have been made so far. */
    int getRecolourCount() const noexcept { return recolourCount; }

    bool showIconOnlyWhenOn = false;
    std::function<void(const juce::MouseEvent&)> onRightClick;
    int padding = 5;
    int extraPadding = 0;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;
    void colourChanged() override;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    enum Shade
    {
        normal,
        highlightedShade,
        disabled,
        numShades
    };

    struct Recoloured
    {
        juce::Colour colour;
        std::unique_ptr<juce::Drawable> drawable;
    };

    juce::Colour findShadeColour(Shade shade) const;
    const juce::Drawable& recolouredIcon(Shade shade);
    void forgetRecolouredIcons();

    std::unique_ptr<juce::Drawable> icon;
    std::array<Recoloured, numShades> recoloured;
    int recolourCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IconButton)
};

namespace params
{
/** An icon button bound to a bool parameter: it toggles at the press and follows the parameter both
    ways. A parameter id the state does not hold leaves the button off, and clicking it toggles
    nothing. The state must outlive the button. */
class IconButton : public vexa::IconButton
{
public:
    IconButton(const void* svgData, size_t svgSize, const juce::String& parameterId,
               juce::AudioProcessorValueTreeState& state);
    ~IconButton() override;

    std::unique_ptr<ButtonAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IconButton)
};
} // namespace params
} // namespace vexa
