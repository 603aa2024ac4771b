#pragma once

#include <juce_dsp/juce_dsp.h>
#include <atomic>

namespace vexa
{
/** A JUCE DSP processor with a generic indexed-parameter interface. */
class AudioEffect : public juce::dsp::ProcessorBase
{
public:
    virtual void setParameter(int index, float value) = 0;
};

/** A clipper with a peak level envelope and a change counter for whoever draws it.

    Thread contract: the audio thread runs process(); the owner writes parameters under its own lock;
    a graph on the message thread calls processSample() and reads level/version at any time. Every
    shared field is an atomic, so those unlocked accesses are well-defined. A change stores its fields
    first and then bumps the version (release); a reader reads the version first (acquire), so the
    fields it reads next are at least as new as that version. */
class Saturator : public AudioEffect
{
public:
    void prepare(const juce::dsp::ProcessSpec& spec) override;
    void process(const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override {}

    virtual void prepareInternal(const juce::dsp::ProcessSpec& spec);
    virtual float processSample(float x) const = 0;
    virtual void updateParameters() = 0;
    virtual void processBlock(const juce::dsp::ProcessContextReplacing<float>& context) = 0;

    /** version = version == 1000 ? 0 : version + 1; call it after storing what changed. */
    void bumpVersion();

    float getLevel() const { return level.load(std::memory_order_relaxed); }
    int getVersion() const { return version.load(std::memory_order_acquire); }

    std::atomic<int> lastDrawnVersion{0};
    std::atomic<int> version{-1};
    std::atomic<float> level{0.0f};
    float releaseCoefficient = 0.0f;
    float releaseMs = 2000.0f;

protected:
    template <typename Law>
    static void applyToBlock(const juce::dsp::ProcessContextReplacing<float>& context, Law law)
    {
        auto& block = context.getOutputBlock();
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        {
            auto* samples = block.getChannelPointer(ch);
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                samples[i] = law(samples[i]);
        }
    }
};

/** Soft-knee limiter in the dB domain: threshold T, knee half-width W (the knee spans T-W .. T+W). */
class SoftClipper : public Saturator
{
public:
    void setParameter(int index, float value) override;
    float processSample(float x) const override;
    void updateParameters() override;
    void processBlock(const juce::dsp::ProcessContextReplacing<float>& context) override;

    void setThresholdDb(float t) { thresholdDb.store(t, std::memory_order_relaxed); }
    void setSoftnessDb(float w) { softnessDb.store(w, std::memory_order_relaxed); }
    float getThresholdDb() const { return thresholdDb.load(std::memory_order_relaxed); }
    float getSoftnessDb() const { return softnessDb.load(std::memory_order_relaxed); }
    float getKneeLowDb() const { return kneeLowDb.load(std::memory_order_relaxed); }
    float getKneeHighDb() const { return kneeHighDb.load(std::memory_order_relaxed); }

private:
    std::atomic<float> thresholdDb{0.0f};
    std::atomic<float> softnessDb{0.0f};
    std::atomic<float> kneeLowDb{0.0f};
    std::atomic<float> kneeHighDb{0.0f};

    // Linear magnitudes of the knee bounds and the threshold, so that the block loop needs no
    // logarithm outside the knee: below it the gain is exactly 1, above it the output is +/- T.
    std::atomic<float> kneeLowGain{1.0f};
    std::atomic<float> kneeHighGain{1.0f};
    std::atomic<float> thresholdGain{1.0f};
};

/** Symmetric clamp to +/- ceiling (linear). */
class HardClipper : public Saturator
{
public:
    void setParameter(int index, float value) override;
    float processSample(float x) const override;
    void updateParameters() override {}
    void processBlock(const juce::dsp::ProcessContextReplacing<float>& context) override;

    /** Stores the ceiling, then publishes a new version for it, as setParameter does. */
    void setCeiling(float linearGain);
    float getCeiling() const { return ceiling.load(std::memory_order_relaxed); }

private:
    std::atomic<float> ceiling{0.0f};
};

/** dB = 20 log10(gain) in single precision, -100 at or below -100 dB and for a gain that is not positive
    (NaN included). */
inline float gainToDecibels(float gain)
{
    const float dB = gain > 0.0f ? 20.0f * std::log10(gain) : -100.0f;
    return dB > -100.0f ? dB : -100.0f;
}

/** gain = 10^(dB/20) in single precision, exactly 0 at or below -100 dB. */
inline float decibelsToGain(float dB)
{
    return dB > -100.0f ? std::pow(10.0f, dB * 0.05f) : 0.0f;
}
} // namespace vexa
