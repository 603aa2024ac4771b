#pragma once

#include "components/WaveformGraph.h"

#include <cmath>

namespace testsupport
{
/** The level in dB of a cell of the plug-in's three traces for a tone whose envelope swells and
    wobbles: the input (trace 0), the signal after a clipper that holds it at -12 dB (trace 1) and the
    final output 1 dB lower (trace 2). */
inline float clippedToneLevel(int trace, int cell)
{
    const float envelope =
        -20.0f + 14.0f * std::sin((float)cell * 0.02f) + 4.0f * std::sin((float)cell * 0.37f);
    return trace == 0 ? envelope + 6.0f : juce::jmin(envelope, -12.0f) - (trace == 2 ? 1.0f : 0.0f);
}

/** Fills every cell of the first three traces with clippedToneLevel, all written up to `writeIndex`. */
inline void fillClippedTone(vexa::WaveformGraph::Processor& traces, int writeIndex)
{
    const juce::ScopedLock sl(traces.lock);
    for (int t = 0; t < juce::jmin(3, traces.traces.size()); ++t)
    {
        auto& trace = traces.traces.getReference(t);
        for (int j = 0; j < trace.history.size(); ++j)
            trace.history.set(j, clippedToneLevel(t, j));
        trace.writeIndex = writeIndex;
    }
}
} // namespace testsupport
