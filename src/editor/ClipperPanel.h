#pragma once

#include "components/IconButton.h"
#include "components/Knob.h"
#include "components/Panel.h"
#include "components/SaturatorGraph.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

/** The soft clipper's section: its transfer-curve graph, four knobs and the power and link buttons in
    the header. With the clipper off everything but the power button is disabled; with link on the
    output gain knob is, since the processor then derives the output gain from the threshold.
    Thread contract: message thread only (the attachments bring host changes over). */
class ClipperPanel : public vexa::Panel
{
public:
    ClipperPanel(juce::AudioProcessorValueTreeState& state, vexa::Saturator* saturator);
    ~ClipperPanel() override;

    void resizeContent() override;

    /** Sets the controls' enablement from the two switch buttons, which follow their parameters. */
    void applyEnablingRule();

    juce::AudioProcessorValueTreeState& state;
    vexa::SaturatorGraph graph;
    vexa::params::Knob preGainKnob;
    vexa::params::Knob postGainKnob;
    vexa::params::Knob thresholdKnob;
    vexa::params::Knob softnessKnob;
    vexa::IconButton powerButton;
    std::unique_ptr<vexa::params::ButtonAttachment> powerAttachment;
    vexa::IconButton linkButton;
    std::unique_ptr<vexa::params::ButtonAttachment> linkAttachment;

private:
    void setUpSwitch(vexa::IconButton& button, std::unique_ptr<vexa::params::ButtonAttachment>& attachment,
                     const juce::String& parameterId, const juce::String& tooltip);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClipperPanel)
};
