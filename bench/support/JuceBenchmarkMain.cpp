// The main of the benchmarks that paint: JUCE's GUI stays initialised while they run, with HOME
// pointing at a temporary folder, so that presets or settings they make never touch the real home.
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
