/*
 * Turns audio blocks into rolling histories of peak level in dB, one cell per pixel column, for a
 * waveform graph to draw. addTrace() registers a trace and prepare() sets its sample rate and a
 * 5-second window. setTraceWidth() gives it its cells, and pushBlock() writes nothing until it
 * has. updateCellTiming() derives the samples per cell and the decay rate from those values. Each
 * cell stores the peak magnitude of the first two channels over its samples, held back by a
 * release when decayMs is positive, and the history is a ring written at writeIndex.
 */
#include "WaveformTraces.h"

#include "Saturator.h"

#include <cmath>
#include <limits>

namespace vexa
{
namespace
{
float peakMagnitude(const float* samples, size_t numSamples)
{
    const auto range = juce::FloatVectorOperations::findMinAndMax(samples, (int)numSamples);
    // The larger of -min and max is the peak absolute value, whatever the signs.
    return std::max(-range.getStart(), range.getEnd());
}
} // namespace

void WaveformTraceProcessor::addTrace(int colourId, int kind, float decayMs)
{
    WaveformTrace trace;
    trace.colour = juce::Colours::transparentBlack;
    trace.colourId = colourId;
    trace.kind = kind;
    trace.decayMs = decayMs;
    trace.hasDecay = decayMs > 0.0f;
    traces.add(trace);
}

void WaveformTraceProcessor::updateCellTiming(WaveformTrace& trace)
{
    if (trace.width <= 0)
        return;
    // For example, 5 s at 48000 Hz over 480 cells gives 500 samples per cell; before prepare()
    // windowSeconds is 0, so this is 0.
    trace.samplesPerPixel = (int)((double)trace.windowSeconds * trace.sampleRate / trace.width);
    // With 96 cells per second and decayMs 1000, the coefficient is 0.01^(1/96), so after decayMs
    // the excess above new peaks has fallen to 1%.
    if (trace.hasDecay && trace.samplesPerPixel > 0)
        trace.decayCoefficient = (float)std::pow(
            0.01, 1.0 / ((double)trace.decayMs * 0.001 * (trace.sampleRate / trace.samplesPerPixel)));
}

void WaveformTraceProcessor::prepare(double sampleRate)
{
    const juce::ScopedLock sl(lock);
    for (auto& trace : traces)
    {
        trace.sampleRate = sampleRate;
        trace.windowSeconds = 5.0f;
        updateCellTiming(trace);
    }
}

void WaveformTraceProcessor::setTraceWidth(int traceIndex, int cells)
{
    cells = juce::jmax(0, cells);

    // A new history is made outside the lock: the audio thread waits on it, and allocating may take long.
    juce::Array<float> freshHistory;
    freshHistory.insertMultiple(0, -std::numeric_limits<float>::infinity(), cells);

    const juce::ScopedLock sl(lock);
    if (!juce::isPositiveAndBelow(traceIndex, traces.size()))
        return;

    auto& trace = traces.getReference(traceIndex);
    // An unchanged size keeps the running history; the unused fresh array is then freed after the
    // lock is released, as is a swapped-out old history.
    if (trace.width != cells || trace.history.size() != cells)
    {
        trace.history.swapWith(freshHistory);
        trace.writeIndex = 0;
        trace.sampleCount = 0;
        trace.blockPeak = 0.0f;
        trace.smoothed = 0.0f;
    }
    trace.width = cells;
    updateCellTiming(trace);
}

void WaveformTraceProcessor::pushBlock(int traceIndex, const juce::dsp::AudioBlock<float>& block)
{
    const juce::ScopedLock sl(lock);
    if (!juce::isPositiveAndBelow(traceIndex, traces.size()) || block.getNumChannels() == 0)
        return;

    auto& trace = traces.getReference(traceIndex);
    const int cells = trace.history.size();
    if (trace.width == 0 || cells == 0)
        return;

    const float* left = block.getChannelPointer(0);
    const float* right = block.getNumChannels() > 1 ? block.getChannelPointer(1) : nullptr;
    float* history = trace.history.getRawDataPointer();
    const size_t numSamples = block.getNumSamples();

    // Whole runs up to the end of the current cell at a time, so the peak search vectorises.
    for (size_t i = 0; i < numSamples;)
    {
        // The floor of 1 keeps the loop moving when samplesPerPixel is 0 (every sample closes a
        // cell) or when prepare() has shrunk it below sampleCount.
        const auto untilCellEnds = (size_t)juce::jmax(1, trace.samplesPerPixel - trace.sampleCount);
        const auto run = juce::jmin(untilCellEnds, numSamples - i);
        float m = peakMagnitude(left + i, run);
        if (right != nullptr)
            m = std::max(m, peakMagnitude(right + i, run));
        if (m > trace.blockPeak)
            trace.blockPeak = m;
        trace.sampleCount += (int)run;
        i += run;

        if (trace.sampleCount < trace.samplesPerPixel)
            continue;

        float v = trace.blockPeak;
        if (trace.hasDecay)
        {
            // A release only: a lower peak pulls the smoothed value down by the coefficient, e.g.
            // smoothed 1.0, peak 0.5, coefficient 0.95 gives 0.975; a higher peak is taken at
            // once.
            if (trace.smoothed > v)
                v = v + (trace.smoothed - v) * trace.decayCoefficient;
            trace.smoothed = v;
        }

        // A silent cell stores -100 dB.
        history[trace.writeIndex] = gainToDecibels(v);
        trace.sampleCount = 0;
        trace.blockPeak = 0.0f;
        if (++trace.writeIndex >= cells)
            trace.writeIndex = 0;
    }
}
} // namespace vexa
