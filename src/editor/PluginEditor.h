#pragma once

#include "editor/ClipperPanel.h"
#include "editor/KestruneEditor.h"

#include "components/StereoLevelMeters.h"
#include "components/WaveformGraph.h"
#include "plugin/PluginProcessor.h"

#include <atomic>

/** The "Output" panel: the input and output level meters. */
class OutputPanel : public vexa::Panel
{
public:
    explicit OutputPanel(vexa::temp::InputOutputMeters::Processor& metersProcessor);

    void resizeContent() override;

    vexa::temp::InputOutputMeters meters;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OutputPanel)
};

/** The plug-in's editor: the editor base with the waveform graph, the clipper panel and the output
    panel, all disabled while "enable" is off.
    Thread contract: message thread, except parameterChanged, which may run on the audio thread and
    only raises a flag that the editor's timer picks up. */
class BrinzelAudioProcessorEditor : public kestrune::KestruneEditor,
                                    public juce::AudioProcessorValueTreeState::Listener,
                                    private juce::Timer
{
public:
    explicit BrinzelAudioProcessorEditor(BrinzelAudioProcessor& processor);
    ~BrinzelAudioProcessorEditor() override;

    void updateContent() override;
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    /** Runs a pending update now (the timer does this within one tick). */
    void handlePendingUpdate();

    BrinzelAudioProcessor& processor;
    vexa::WaveformGraph waveformGraph;
    ClipperPanel clipperPanel;
    OutputPanel outputPanel;

    /** How often the timer looks for a pending update. */
    static constexpr int updatePollMilliseconds = 30;

private:
    void timerCallback() override;

    std::atomic<bool> updatePending{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BrinzelAudioProcessorEditor)
};
