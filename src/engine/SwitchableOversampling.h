#pragma once

#include <juce_dsp/juce_dsp.h>

namespace vexa
{
/** Five oversamplers (1x, 2x, 4x, 8x, 16x), all built and prepared, one of them selected.

    Thread contract: every operation takes `lock`; rebuild/prepare run outside the audio callback
    (they allocate), processSamplesUp/Down run on the audio thread and do not allocate. */
class SwitchableOversampling
{
public:
    static constexpr int numOversamplers = 5;

    void rebuild(int numChannels);
    void setSelectedIndex(int index);
    void prepare(int maximumBlockSize);

    /** Latency of the selected oversampler in base-rate samples, the same before and after prepare();
        0 before the first rebuild. */
    float getLatencyInSamples() const;
    /** The factor of the selected oversampler (1, 2, 4, 8 or 16). */
    int getOversamplingFactor() const;

    /** Returns the oversampler's own buffer; empty until prepare() has run. */
    juce::dsp::AudioBlock<float> processSamplesUp(const juce::dsp::AudioBlock<float>& block);
    void processSamplesDown(juce::dsp::AudioBlock<float>& block);

private:
    juce::dsp::Oversampling<float>* selected() const;

    juce::OwnedArray<juce::dsp::Oversampling<float>> oversamplers;
    int selectedIndex = 2;
    bool ready = false;
    juce::CriticalSection lock;
};
} // namespace vexa
