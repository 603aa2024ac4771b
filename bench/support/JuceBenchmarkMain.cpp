// The main of the benchmarks that paint: JUCE's GUI stays initialised while they run, and HOME is a
// temporary folder throughout, so nothing a benchmark writes reaches the real configuration folder.
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main(int argc, char** argv)
{
    const testsupport::TemporaryHome home("drovaquen-bench-home");
    if (!home.wasMade())
        return 2;

    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
