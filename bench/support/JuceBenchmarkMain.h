// The body of every benchmark program's main: JUCE's GUI stays initialised while the benchmarks run,
// and HOME is a temporary folder throughout, so nothing a benchmark writes reaches the real
// configuration folder.
#pragma once

#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Runs the benchmarks the arguments select, shown by `display` (the console's reporter when null). */
inline int runBenchmarksWithJuce(int argc, char** argv, benchmark::BenchmarkReporter* display = nullptr)
{
    const testsupport::TemporaryHome home("drovaquen-bench-home");
    if (!home.wasMade())
        return 2;

    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(display);
    benchmark::Shutdown();
    return 0;
}
