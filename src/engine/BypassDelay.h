#pragma once

#include <juce_dsp/juce_dsp.h>

namespace vexa
{
/** Delays audio by a fixed number of samples, so that a bypassed signal stays aligned with the
    latency the plug-in reports. Fed with every block, so its output is right the moment bypass starts.

    Thread contract: prepare() allocates (outside the audio callback); the rest runs on the audio thread. */
class BypassDelay
{
public:
    void prepare(int numChannels, int delaySamples);

    /** Remembers the block's samples without changing the block. */
    void push(const juce::dsp::AudioBlock<float>& block) { run(block, false); }

    /** Replaces the block by the input delayed by the prepared number of samples. */
    void process(juce::dsp::AudioBlock<float>& block) { run(block, true); }

    int getDelay() const { return delay; }

private:
    void run(const juce::dsp::AudioBlock<float>& block, bool replace);

    juce::AudioBuffer<float> ring;
    int delay = 0;
    int writePosition = 0;
};
} // namespace vexa
