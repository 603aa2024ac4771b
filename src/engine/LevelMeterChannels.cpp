/*
 * Measures one channel's peak, held peak and windowed sum of squares on the audio thread. The
 * per-sample state lives in a Follower that process copies, steps sample by sample and publishes
 * to relaxed atomics once per block. processPair does the same for two channels in one loop. The
 * stereo wrapper sends mono blocks to both channels and stereo blocks to one each. prepare must
 * run before process, since an empty ring makes process return at once.
 */
#include "LevelMeterChannels.h"

#include <cmath>

namespace vexa::temp
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
}

void LevelMeterProcessor::prepare(double sampleRate)
{
    Follower f;
    // Each sample scales the excess over the input by this factor, so after 0.3 × sampleRate
    // samples the excess has fallen to 1/e of its starting value.
    f.peakCoefficient = (float)std::exp(-1.0 / (0.3 * sampleRate)); // 300 ms release
    f.holdCoefficient = f.peakCoefficient;
    f.holdSamples = (int)sampleRate; // one second
    // At 48000 Hz this gives 14400 samples; the jmax keeps at least one sample at very low rates.
    f.windowLength = juce::jmax(1, (int)(sampleRate * (double)0.3f));
    f.resumInterval = juce::jmax(1, (int)sampleRate);
    // Replacing the whole follower also resets the envelopes, counters and ring index to zero,
    // which matches the zeroed ring below.
    follower = f;

    windowLength.store(f.windowLength, relaxed);
    ring.resize(f.windowLength);
    ring.fill(0.0f);

    sumSquares.store(0.0f, relaxed);
    maxSumSquares.store(0.0f, relaxed);
    for (auto* field : {&peak, &rms, &heldPeak, &maxPeak, &maxRms})
        field->store(0.0, relaxed);
}

inline void LevelMeterProcessor::Follower::step(float x, float* squares)
{
    // Held peak: held for holdSamples from the raising sample, then released toward |x|.
    const float a = std::abs(x);
    if (a > holdValue)
    {
        // A new maximum restarts the hold, with the counter at 1 counting this sample itself.
        holdValue = a;
        holdCounter = 1;
    }
    else if (holdCounter < holdSamples)
        ++holdCounter;
    else
        holdValue = holdValue > a ? a + (holdValue - a) * holdCoefficient : a;

    // Window sum with a periodic exact re-summation against rounding drift.
    const float s = x * x;
    // squares[ringIndex] holds the oldest square in the window, so subtracting it and adding the
    // new one slides the window by one sample.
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
    peakEnvelope = peakEnvelope > a ? a + (peakEnvelope - a) * peakCoefficient : a;
    // The block maxima track the smoothed envelope and the window sum, not raw sample values.
    blockMaxPeak = std::max(blockMaxPeak, peakEnvelope);
    blockMaxSum = std::max(blockMaxSum, runningSumSquares);
}

void LevelMeterProcessor::publish(const Follower& f)
{
    follower = f;
    // Published once per block: readers tolerate values a block old. The block's own maxima are merged
    // in, so a reset by the editor restarts from this block's values at worst, never from older ones.
    heldPeak.store((double)f.holdValue, relaxed);
    sumSquares.store(f.runningSumSquares, relaxed);
    peak.store((double)f.peakEnvelope, relaxed);
    // Published maxima only rise here; only resetMaxima lowers them.
    if ((double)f.blockMaxPeak > maxPeak.load(relaxed))
        maxPeak.store((double)f.blockMaxPeak, relaxed);
    if (f.blockMaxSum > maxSumSquares.load(relaxed))
        maxSumSquares.store(f.blockMaxSum, relaxed);
}

void LevelMeterProcessor::process(const juce::dsp::AudioBlock<float>& block)
{
    // Only channel 0 is measured.
    if (block.getNumChannels() == 0 || block.getNumSamples() == 0 || ring.isEmpty())
        return;

    // A local copy, so the loop keeps its state in registers.
    auto f = follower;
    f.blockMaxPeak = f.blockMaxSum = 0.0f;
    const float* samples = block.getChannelPointer(0);
    float* squares = ring.getRawDataPointer();
    for (size_t i = 0; i < block.getNumSamples(); ++i)
        f.step(samples[i], squares);
    publish(f);
}

void LevelMeterProcessor::processPair(LevelMeterProcessor& first, const float* firstSamples,
                                      LevelMeterProcessor& second, const float* secondSamples,
                                      size_t numSamples)
{
    // Either channel left unprepared skips both.
    if (numSamples == 0 || first.ring.isEmpty() || second.ring.isEmpty())
        return;

    auto a = first.follower;
    auto b = second.follower;
    a.blockMaxPeak = a.blockMaxSum = b.blockMaxPeak = b.blockMaxSum = 0.0f;
    float* squaresA = first.ring.getRawDataPointer();
    float* squaresB = second.ring.getRawDataPointer();
    for (size_t i = 0; i < numSamples; ++i)
    {
        a.step(firstSamples[i], squaresA);
        b.step(secondSamples[i], squaresB);
    }
    first.publish(a);
    second.publish(b);
}

void LevelMeterProcessor::resetMaxima()
{
    // Only the maxima are cleared; the peak, held peak and sums continue from their current
    // values.
    maxPeak.store(0.0, relaxed);
    maxSumSquares.store(0.0f, relaxed);
}

//==============================================================================
void StereoLevelMeterProcessor::prepare(double sampleRate)
{
    left.prepare(sampleRate);
    right.prepare(sampleRate);
}

void StereoLevelMeterProcessor::process(const juce::dsp::AudioBlock<float>& block)
{
    const auto numChannels = block.getNumChannels();
    if (numChannels == 1)
    {
        // The same mono samples feed both channels, each through its own follower.
        left.process(block);
        right.process(block);
    }
    else if (numChannels == 2)
    {
        LevelMeterProcessor::processPair(left, block.getChannelPointer(0), right, block.getChannelPointer(1),
                                         block.getNumSamples());
    }
}

void StereoLevelMeterProcessor::resetMaxima()
{
    left.resetMaxima();
    right.resetMaxima();
}

void InputOutputMeterProcessor::resetMaxima()
{
    input.resetMaxima();
    output.resetMaxima();
}
} // namespace vexa::temp
