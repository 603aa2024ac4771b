#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// Test signals and their measures, one channel of samples.
namespace testsupport
{
/** A sine starting at phase zero on sample `firstSample`. */
inline std::vector<float> sine(int numSamples, double rate, double frequency, double amplitude,
                               int firstSample = 0)
{
    std::vector<float> samples((size_t)numSamples);
    for (int i = 0; i < numSamples; ++i)
        samples[(size_t)i] = (float)(amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * frequency *
                                                          (firstSample + i) / rate));
    return samples;
}

/** Uniform white noise in [-amplitude, amplitude], the same for the same seed. */
inline std::vector<float> noise(int numSamples, unsigned seed, float amplitude)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> samples((size_t)numSamples);
    for (auto& s : samples)
        s = dist(rng);
    return samples;
}

/** The largest magnitude from sample `start` on. */
inline float peakFrom(const std::vector<float>& samples, size_t start)
{
    float peak = 0.0f;
    for (size_t i = start; i < samples.size(); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}
} // namespace testsupport
