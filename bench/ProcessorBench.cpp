// The processor's cost against the oversampling it is built around, measured in the same run.
//
//   build/test/bench/processor_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
//
// Runs with HOME pointing at a temporary folder, so the user presets made for the construction
// benchmark never touch the real configuration folder.
#include "engine/PluginProcessor.h"
#include "engine/ProductInfo.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void fillWithMusicLikeSignal(juce::AudioBuffer<float>& buffer, int blockIndex)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double n = blockIndex * blockSize + i;
            buffer.setSample(ch, i, (float)(0.9 * std::sin(0.013 * n) + 0.4 * std::sin(0.31 * n + ch)));
        }
}

// The cost floor: one 4x half-band equiripple FIR oversampler, up and down on the same buffer.
void OversamplingOnly(benchmark::State& state)
{
    juce::dsp::Oversampling<float> oversampling(2, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                true, true);
    oversampling.initProcessing(blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    int blockIndex = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        fillWithMusicLikeSignal(buffer, blockIndex++);
        state.ResumeTiming();

        juce::dsp::AudioBlock<float> block(buffer);
        oversampling.processSamplesUp(block);
        oversampling.processSamplesDown(block);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
}

void ProcessorWithClipper(benchmark::State& state)
{
    BrinzelAudioProcessor processor;
    auto* threshold = processor.valueTreeState.getParameter("threshold");
    threshold->setValueNotifyingHost(threshold->convertTo0to1(-9.0f));
    auto* shape = processor.valueTreeState.getParameter("shape");
    shape->setValueNotifyingHost(0.5f);
    processor.prepareToPlay(sampleRate, blockSize);
    for (int t = 0; t < 3; ++t) // as with the editor open
        processor.waveformProcessor.setTraceWidth(t, 600);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    int blockIndex = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        fillWithMusicLikeSignal(buffer, blockIndex++);
        state.ResumeTiming();

        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
}

void makeUserPresets(int count)
{
    const juce::File folder(kestrune::userPresetFolderPath());
    folder.deleteRecursively();
    folder.createDirectory();
    BrinzelAudioProcessor source;
    auto xml = source.valueTreeState.copyState().createXml();
    for (int i = 0; i < count; ++i)
    {
        xml->setAttribute("author", "Bench");
        xml->setAttribute("categories", i % 2 == 0 ? "Loud" : "Subtle");
        folder.getChildFile("Preset " + juce::String(i).paddedLeft('0', 4) + ".kpre").replaceWithText(xml->toString());
    }
}

void ProcessorConstruction(benchmark::State& state)
{
    makeUserPresets((int)state.range(0));
    for (auto _ : state)
    {
        BrinzelAudioProcessor processor;
        benchmark::DoNotOptimize(&processor);
    }
    state.counters["user_presets"] = (double)state.range(0);
}

BENCHMARK(OversamplingOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProcessorWithClipper)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProcessorConstruction)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

// Prints the ratio of processor to oversampling for every pair of medians (or single runs).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
        {
            const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool isSingle = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!isMedian && !isSingle)
                continue;
            const auto name = run.run_name.function_name;
            if (name == "OversamplingOnly")
                floor = run.GetAdjustedRealTime();
            else if (name == "ProcessorWithClipper")
                processor = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        benchmark::ConsoleReporter::Finalize();
        if (floor > 0.0 && processor > 0.0)
            std::cout << "\nprocessor / oversampling ratio (median): " << processor / floor << std::endl;
    }

private:
    double floor = 0.0, processor = 0.0;
};
} // namespace

int main(int argc, char** argv)
{
    std::string home = "/tmp/drovaquen-bench-home-XXXXXX";
    if (mkdtemp(home.data()) == nullptr)
        return 2;
    setenv("HOME", home.c_str(), 1);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
    }
    juce::File(home).deleteRecursively();
    return result;
}
