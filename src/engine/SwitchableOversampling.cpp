#include "SwitchableOversampling.h"

namespace vexa
{
void SwitchableOversampling::rebuild(int numChannels)
{
    const juce::ScopedLock sl(lock);
    oversamplers.clear();
    ready = false;

    for (int k = 0; k < numOversamplers; ++k)
    {
        auto* oversampler = oversamplers.add(new juce::dsp::Oversampling<float>(
            (size_t)juce::jmax(0, numChannels), (size_t)k,
            juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true));
        // The latency is rounded up to whole samples only once the oversampler has been made ready;
        // ready for one sample, it reports the latency it will have at any block size (nothing is
        // processed before prepare()).
        oversampler->initProcessing(1);
    }
}

void SwitchableOversampling::setSelectedIndex(int index)
{
    const juce::ScopedLock sl(lock);
    selectedIndex = index;
}

void SwitchableOversampling::prepare(int maximumBlockSize)
{
    const juce::ScopedLock sl(lock);
    for (auto* oversampler : oversamplers)
        oversampler->initProcessing((size_t)juce::jmax(1, maximumBlockSize));
    ready = !oversamplers.isEmpty();
}

juce::dsp::Oversampling<float>* SwitchableOversampling::selected() const
{
    return oversamplers[selectedIndex];
}

float SwitchableOversampling::getLatencyInSamples() const
{
    const juce::ScopedLock sl(lock);
    auto* oversampler = selected();
    return oversampler != nullptr ? oversampler->getLatencyInSamples() : 0.0f;
}

int SwitchableOversampling::getOversamplingFactor() const
{
    const juce::ScopedLock sl(lock);
    auto* oversampler = selected();
    return oversampler != nullptr ? (int)oversampler->getOversamplingFactor() : 1;
}

juce::dsp::AudioBlock<float>
SwitchableOversampling::processSamplesUp(const juce::dsp::AudioBlock<float>& block)
{
    const juce::ScopedLock sl(lock);
    auto* oversampler = selected();
    // JUCE asserts (and would read past its buffers) when an unprepared oversampler is used.
    if (!ready || oversampler == nullptr || oversampler->numChannels != block.getNumChannels())
        return {};
    return oversampler->processSamplesUp(block);
}

void SwitchableOversampling::processSamplesDown(juce::dsp::AudioBlock<float>& block)
{
    const juce::ScopedLock sl(lock);
    auto* oversampler = selected();
    if (!ready || oversampler == nullptr || oversampler->numChannels != block.getNumChannels())
        return;
    oversampler->processSamplesDown(block);
}
} // namespace vexa
