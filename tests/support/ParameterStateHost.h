/*
 * A minimal AudioProcessor that only holds an AudioProcessorValueTreeState built from a given
 * layout, so parameter code can be tested without the plug-in. It registers as its own listener
 * and counts parameter change gestures in two public counters that tests read after acting on
 * `state`. Audio, programs and state saving do nothing.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
/** The least a parameter state needs around it: a processor that does nothing but hold the state and
    count the change gestures of its parameters. */
class ParameterStateHost : public juce::AudioProcessor, private juce::AudioProcessorListener
{
public:
    // No undo manager is given. The layout is moved into the state, which adds its parameters to
    // this processor.
    explicit ParameterStateHost(juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : state(*this, nullptr, "state", std::move(layout))
    {
        // Registered only once `state` exists, and removed in the destructor so no callback
        // reaches a host being destroyed.
        addListener(this);
    }

    ~ParameterStateHost() override { removeListener(this); }

    const juce::String getName() const override { return "parameters"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    // Both start at zero and count gestures of any parameter, with no per-index split, so a
    // balanced test ends with equal counts.
    int gesturesBegun = 0, gesturesEnded = 0;
    juce::AudioProcessorValueTreeState state;

private:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*,
                               const juce::AudioProcessorListener::ChangeDetails&) override
    {
    }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++gesturesBegun; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++gesturesEnded; }
};
} // namespace testsupport
