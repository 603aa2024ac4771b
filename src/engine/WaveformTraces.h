#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

namespace vexa
{
/** One level history in dB, one cell per pixel column of the graph that shows it. */
struct WaveformTrace
{
    juce::Colour colour;
    int colourId = 0;
    int kind = 0; // 0 filled columns, 1 line
    juce::Array<float> history;
    int writeIndex = 0;
    int samplesPerPixel = 0;
    int sampleCount = 0;
    float blockPeak = 0.0f;
    float smoothed = 0.0f;
    float decayCoefficient = 0.0f;
    float decayMs = 0.0f;
    bool hasDecay = false;
    double sampleRate = 0.0;
    float windowSeconds = 0.0f;
    int width = 0;
};

/** The traces behind a waveform graph.

    Thread contract: pushBlock() runs on the audio thread, prepare() on the host's UI thread, the graph
    sizes and copies traces on the message thread; all of it under `lock`, except addTrace(), which is
    only called while the owner is being constructed. */
class WaveformTraceProcessor
{
public:
    void addTrace(int colourId, int kind, float decayMs);
    void prepare(double sampleRate);
    void pushBlock(int traceIndex, const juce::dsp::AudioBlock<float>& block);

    /** Sizes a trace to `cells` columns (the graph's side); a changed width restarts the history. */
    void setTraceWidth(int traceIndex, int cells);

    juce::Array<WaveformTrace> traces;
    juce::CriticalSection lock;

private:
    static void updateCellTiming(WaveformTrace& trace);
};
} // namespace vexa
