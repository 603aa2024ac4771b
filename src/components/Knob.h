#pragma once

#include "components/Label.h"
#include "components/ParameterAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vexa::params
{
/** A slider that also reads a comma as the decimal separator in typed values. */
class CommaValueSlider : public juce::Slider
{
public:
    double getValueFromText(const juce::String& text) override;
};

/** The control for one float parameter of a parameter state: a slider without a text box, a name label
    and a value label that edits the value on a single click. */
class Knob : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum Layout
    {
        rotary = 0,
        row = 1,
        stacked = 2
    };

    Knob(juce::String name, juce::String parameterId, juce::AudioProcessorValueTreeState& state,
         Layout layout);
    ~Knob() override;

    void resized() override;

    /** Passes the colours set on the knob on to the slider and both labels. */
    void colourChanged() override;

    /** Shows the text over the slider and both labels; the knob's own tooltip stays empty. */
    void setTooltip(const juce::String& newTooltip) override;

    vexa::Label nameLabel;
    vexa::Label valueLabel;
    CommaValueSlider slider;
    const Layout layout;
    std::unique_ptr<SliderAttachment> attachment;

private:
    void showSliderValue();
    void valueTyped();

    // Set while a value reached the slider during typing in the value label: the label then shows it
    // once the editor closes.
    bool valueChangedWhileEditing = false;

    // The bound parameter, owned by the parameter state that outlives the knob; null when unbound.
    juce::RangedAudioParameter* const parameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob)
};
} // namespace vexa::params
