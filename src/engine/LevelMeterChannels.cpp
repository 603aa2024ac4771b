#include "LevelMeterChannels.h"

#include <cmath>

namespace vexa::temp
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
}

void LevelMeterChannel::prepare(double sampleRate)
{
    peakEnvelope = 0.0f;
    peakCoefficient = (float)std::exp(-1.0 / (0.3 * sampleRate)); // 300 ms release
    holdValue = 0.0f;
    holdCoefficient = peakCoefficient;
    holdSamples = (int)sampleRate; // one second
    holdCounter = 0;
    windowLength = juce::jmax(1, (int)(sampleRate * (double)0.3f));
    ring.resize(windowLength);
    ring.fill(0.0f);
    resumInterval = juce::jmax(1, (int)sampleRate);
    runningSumSquares = 0.0f;
    ringIndex = 0;
    resumCounter = 0;

    sumSquares.store(0.0f, relaxed);
    maxSumSquares.store(0.0f, relaxed);
    for (auto* field : {&peak, &rms, &heldPeak, &maxPeak, &maxRms})
        field->store(0.0, relaxed);
}

void LevelMeterChannel::process(const juce::dsp::AudioBlock<float>& block)
{
    if (block.getNumChannels() == 0 || block.getNumSamples() == 0)
        return;
    processChannel(block.getChannelPointer(0), block.getNumSamples());
}

void LevelMeterChannel::processChannel(const float* samples, size_t numSamples)
{
    if (ring.isEmpty()) // not prepared yet
        return;

    float* squares = ring.getRawDataPointer();
    // The block's own maxima, merged at the end, so that a reset during the block is not undone.
    double maxPeakValue = 0.0;
    float maxSum = 0.0f;

    for (size_t i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];

        // Held peak: held for holdSamples from the raising sample, then released toward |x|.
        float a = std::abs(x);
        if (a > holdValue)
        {
            holdValue = a;
            holdCounter = 1;
        }
        else if (holdCounter < holdSamples)
            ++holdCounter;
        else
            holdValue = holdValue > a ? a + (holdValue - a) * holdCoefficient : a;

        // Window sum with a periodic exact re-summation against rounding drift.
        const float s = x * x;
        runningSumSquares = runningSumSquares + s - squares[ringIndex];
        squares[ringIndex] = s;
        if (++ringIndex >= windowLength)
            ringIndex = 0;
        if (++resumCounter >= resumInterval)
        {
            float sum = 0.0f;
            for (int k = 0; k < windowLength; ++k)
                sum += squares[k];
            runningSumSquares = sum;
            resumCounter = 0;
        }

        // Peak: instant attack, exponential release.
        a = std::abs(x);
        if (peakEnvelope > a)
            a = a + (peakEnvelope - a) * peakCoefficient;
        peakEnvelope = a;
        maxPeakValue = juce::jmax(maxPeakValue, (double)a);
        maxSum = juce::jmax(maxSum, runningSumSquares);
    }

    // Published once per block: readers tolerate values a block old.
    heldPeak.store((double)holdValue, relaxed);
    sumSquares.store(runningSumSquares, relaxed);
    peak.store((double)peakEnvelope, relaxed);
    if (maxPeakValue > maxPeak.load(relaxed))
        maxPeak.store(maxPeakValue, relaxed);
    if (maxSum > maxSumSquares.load(relaxed))
        maxSumSquares.store(maxSum, relaxed);
}

void LevelMeterChannel::resetMaxima()
{
    maxPeak.store(0.0, relaxed);
    maxSumSquares.store(0.0f, relaxed);
}

//==============================================================================
void StereoLevelMeterChannels::prepare(double sampleRate)
{
    left.prepare(sampleRate);
    right.prepare(sampleRate);
}

void StereoLevelMeterChannels::process(const juce::dsp::AudioBlock<float>& block)
{
    const auto numChannels = block.getNumChannels();
    if (numChannels == 1)
    {
        left.process(block);
        right.process(block);
    }
    else if (numChannels == 2)
    {
        left.process(block.getSingleChannelBlock(0));
        right.process(block.getSingleChannelBlock(1));
    }
}

void StereoLevelMeterChannels::resetMaxima()
{
    left.resetMaxima();
    right.resetMaxima();
}

void InputOutputMeterChannels::resetMaxima()
{
    input.resetMaxima();
    output.resetMaxima();
}
} // namespace vexa::temp
