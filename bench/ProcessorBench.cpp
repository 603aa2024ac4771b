// The processor's cost against the oversampling it is built around, measured in the same run.
//
//   build/test/bench/processor_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
//
// ProcessorOverOversampling times both block by block in alternation and prints the median ratio.
// Runs with HOME pointing at a temporary folder, so the user presets made for the construction
// benchmark never touch the real configuration folder.
#include "plugin/PluginProcessor.h"
#include "core/ProductInfo.h"
#include "support/JuceBenchmarkMain.h"
#include "support/UserPresets.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cmath>
#include <iostream>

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
struct OversamplingFloor
{
    OversamplingFloor() { oversampling.initProcessing(blockSize); }

    void process(juce::AudioBuffer<float>& buffer)
    {
        juce::dsp::AudioBlock<float> block(buffer);
        oversampling.processSamplesUp(block);
        oversampling.processSamplesDown(block);
    }

    juce::dsp::Oversampling<float> oversampling{
        2, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true};
};

// The whole processor with the clipper on (threshold -9 dB, shape 50 %), traces sized as with the
// editor open.
struct ClippingProcessor
{
    ClippingProcessor()
    {
        auto* threshold = processor.valueTreeState.getParameter("threshold");
        threshold->setValueNotifyingHost(threshold->convertTo0to1(-9.0f));
        processor.valueTreeState.getParameter("shape")->setValueNotifyingHost(0.5f);
        processor.prepareToPlay(sampleRate, blockSize);
        for (int t = 0; t < 3; ++t)
            processor.waveformProcessor.setTraceWidth(t, 600);
    }

    void process(juce::AudioBuffer<float>& buffer) { processor.processBlock(buffer, midi); }

    BrinzelAudioProcessor processor;
    juce::MidiBuffer midi;
};

template <typename Subject> void timeBlocks(benchmark::State& state)
{
    Subject subject;
    juce::AudioBuffer<float> buffer(2, blockSize);
    int blockIndex = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        fillWithMusicLikeSignal(buffer, blockIndex++);
        state.ResumeTiming();

        subject.process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
}

void OversamplingOnly(benchmark::State& state)
{
    timeBlocks<OversamplingFloor>(state);
}

void ProcessorWithClipper(benchmark::State& state)
{
    timeBlocks<ClippingProcessor>(state);
}

// Both on the same signal, block by block in alternation, so that whatever the machine does meanwhile
// hits both alike; the counter "ratio" is the processor's time over the floor's.
void ProcessorOverOversampling(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    OversamplingFloor floor;
    ClippingProcessor processor;
    juce::AudioBuffer<float> floorBuffer(2, blockSize), processorBuffer(2, blockSize);
    double floorSeconds = 0.0, processorSeconds = 0.0;
    int blockIndex = 0;

    for (auto _ : state)
    {
        fillWithMusicLikeSignal(floorBuffer, blockIndex);
        fillWithMusicLikeSignal(processorBuffer, blockIndex++);

        const auto start = Clock::now();
        floor.process(floorBuffer);
        const auto middle = Clock::now();
        processor.process(processorBuffer);
        const auto end = Clock::now();

        benchmark::DoNotOptimize(floorBuffer.getReadPointer(0));
        benchmark::DoNotOptimize(processorBuffer.getReadPointer(0));
        floorSeconds += std::chrono::duration<double>(middle - start).count();
        processorSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }

    state.counters["ratio"] = processorSeconds / floorSeconds;
}

void ProcessorConstruction(benchmark::State& state)
{
    benchsupport::makeUserPresets((int)state.range(0));
    for (auto _ : state)
    {
        BrinzelAudioProcessor processor;
        benchmark::DoNotOptimize(&processor);
    }
    state.counters["user_presets"] = (double)state.range(0);
}

BENCHMARK(OversamplingOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProcessorWithClipper)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProcessorOverOversampling)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ProcessorConstruction)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

// Prints the median of the alternating run's ratio at the end, where it is easy to find.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
        {
            if (run.run_name.function_name != "ProcessorOverOversampling")
                continue;
            const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool isSingle = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (isMedian || isSingle)
                if (auto found = run.counters.find("ratio"); found != run.counters.end())
                    ratio = found->second.value;
        }
    }

    void Finalize() override
    {
        benchmark::ConsoleReporter::Finalize();
        if (ratio > 0.0)
            std::cout << "\nprocessor / oversampling ratio (median): " << ratio << std::endl;
    }

private:
    double ratio = 0.0;
};
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return runBenchmarksWithJuce(argc, argv, &reporter);
}
