#include "Saturator.h"

#include <cmath>

namespace vexa
{
void Saturator::prepare(const juce::dsp::ProcessSpec& spec)
{
    prepareInternal(spec);
    bumpVersion();
}

void Saturator::prepareInternal(const juce::dsp::ProcessSpec& spec)
{
    updateParameters();
    level.store(0.0f, std::memory_order_relaxed);
    releaseCoefficient = (float)std::pow(0.01, 1.0 / ((double)releaseMs * spec.sampleRate * 0.001));
}

void Saturator::process(const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    if (numChannels > 0)
    {
        // Instant attack, exponential release; only the first two channels feed the level.
        const float* left = block.getChannelPointer(0);
        const float* right = numChannels > 1 ? block.getChannelPointer(1) : nullptr;
        float envelope = level.load(std::memory_order_relaxed);

        for (size_t i = 0; i < numSamples; ++i)
        {
            float m = std::abs(left[i]);
            if (right != nullptr)
                m = std::max(m, std::abs(right[i]));
            envelope = m >= envelope ? m : m + (envelope - m) * releaseCoefficient;
        }

        level.store(envelope, std::memory_order_relaxed);
    }

    processBlock(context);
}

void Saturator::bumpVersion()
{
    const int v = version.load(std::memory_order_relaxed);
    version.store(v == 1000 ? 0 : v + 1, std::memory_order_relaxed);
}

//==============================================================================
void SoftClipper::setParameter(int index, float value)
{
    if (index == 0)
        thresholdDb.store(value, std::memory_order_relaxed);
    else if (index == 1)
        softnessDb.store(value, std::memory_order_relaxed);

    updateParameters();
}

void SoftClipper::updateParameters()
{
    const float t = thresholdDb.load(std::memory_order_relaxed);
    const float w = softnessDb.load(std::memory_order_relaxed);
    const float low = t - w;
    const float high = t + w;
    kneeLowDb.store(low, std::memory_order_relaxed);
    kneeHighDb.store(high, std::memory_order_relaxed);

    // Below -100 dB the law clamps the level, so the linear shortcuts would not be exact there.
    kneeLowGain.store(low > -100.0f ? (float)std::pow(10.0, low / 20.0) : 0.0f, std::memory_order_relaxed);
    kneeHighGain.store(high > -100.0f ? (float)std::pow(10.0, high / 20.0) : 0.0f, std::memory_order_relaxed);
    thresholdGain.store(decibelsToGain(t), std::memory_order_relaxed);
}

float SoftClipper::processSample(float x) const
{
    const float t = thresholdDb.load(std::memory_order_relaxed);
    const float w = softnessDb.load(std::memory_order_relaxed);
    const float low = kneeLowDb.load(std::memory_order_relaxed);
    const float high = kneeHighDb.load(std::memory_order_relaxed);

    const float magnitude = std::abs(x);
    float c = -100.0f;
    if (magnitude > 0.0f)
    {
        c = (float)(20.0 * std::log10((double)magnitude));
        if (!(c > -100.0f))
            c = -100.0f;
    }

    float g;
    if (c <= low)
        g = 0.0f;
    else if (c < high)
    {
        const float k = (c - t + w) / w;
        g = -w * k * k * 0.25f;
    }
    else
        g = t - c;

    if (!(g > -100.0f))
        return 0.0f;
    return g == 0.0f ? x : x * std::pow(10.0f, g * 0.05f);
}

void SoftClipper::processBlock(const juce::dsp::ProcessContextReplacing<float>& context)
{
    const float lowGain = kneeLowGain.load(std::memory_order_relaxed);
    const float highGain = kneeHighGain.load(std::memory_order_relaxed);
    const float ceiling = thresholdGain.load(std::memory_order_relaxed);
    const bool shortcutsExact = lowGain > 0.0f && highGain > 0.0f;

    applyToBlock(context, [&](float x) {
        if (shortcutsExact)
        {
            const float magnitude = std::abs(x);
            if (magnitude < lowGain)
                return x; // below the knee: gain 0 dB
            if (magnitude > highGain)
                return std::copysign(ceiling, x); // above the knee: level held at T
        }
        return processSample(x);
    });
}

//==============================================================================
void HardClipper::setParameter(int index, float value)
{
    if (index == 0)
        ceiling.store(decibelsToGain(value), std::memory_order_relaxed);
}

float HardClipper::processSample(float x) const
{
    const float c = ceiling.load(std::memory_order_relaxed);
    return x < -c ? -c : std::min(x, c);
}

void HardClipper::processBlock(const juce::dsp::ProcessContextReplacing<float>& context)
{
    const float c = ceiling.load(std::memory_order_relaxed);
    applyToBlock(context, [c](float x) { return x < -c ? -c : std::min(x, c); });
}
} // namespace vexa
