// The cost of the output panel's meters at the editor's 30 Hz poll, as a share of one core, next to
// a floor measured in the same loop (one image fill of the same area):
//
//   build/test/bench/components/meters_bench --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true
//
// One frame: every meter polls a channel whose levels moved and the whole input/output meter is
// painted on the software renderer (an upper bound: the window repaints only what changed).
// "core_share" is the frame time times 30 per second; "floor_share" the same for the fill.
#include "components/StereoLevelMeters.h"
#include "lookandfeel/ClassicTheme.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <chrono>
#include <cmath>

namespace
{
using Clock = std::chrono::steady_clock;

void InputOutputMetersFrame(benchmark::State& state)
{
    vexa::ClassicTheme lookAndFeel;
    vexa::temp::InputOutputMeters::Processor channels;
    channels.input.prepare(48000.0);
    channels.output.prepare(48000.0);
    vexa::temp::InputOutputMeters meters(&channels, vexa::temp::InputOutputMeters::Options{});
    meters.setLookAndFeel(&lookAndFeel);
    meters.setSize(200, 400);

    juce::Image frame(juce::Image::ARGB, 200, 400, true, juce::SoftwareImageType());
    juce::Image floorImage(juce::Image::ARGB, 200, 400, true, juce::SoftwareImageType());
    const std::array<vexa::temp::LevelMeter::Processor*, 4> all{
        &channels.input.left, &channels.input.right, &channels.output.left, &channels.output.right};

    double frameSeconds = 0.0, floorSeconds = 0.0;
    int step = 0;
    for (auto _ : state)
    {
        // Levels that move every frame, as with music playing.
        const auto level = 0.3 + 0.2 * std::sin(0.1 * ++step);
        for (auto* channel : all)
        {
            channel->peak.store(level);
            channel->heldPeak.store(level * 1.1);
            channel->maxPeak.store(level * 1.1);
            channel->sumSquares.store((float)(level * level * 0.5) * (float)channel->getWindowLength());
        }

        const auto start = Clock::now();
        for (auto* stereo : {&meters.inputMeters, &meters.outputMeters})
        {
            stereo->leftMeter.timerCallback();
            stereo->rightMeter.timerCallback();
            for (auto* readout : {&stereo->peakLeft, &stereo->peakRight, &stereo->rmsLeft, &stereo->rmsRight})
                readout->timerCallback();
        }
        {
            juce::Graphics g(frame);
            meters.paintEntireComponent(g, true);
        }
        const auto middle = Clock::now();
        floorImage.clear(floorImage.getBounds(), juce::Colour(0xff202020 + (uint32_t)(step & 15)));
        const auto end = Clock::now();

        const auto frameTime = std::chrono::duration<double>(middle - start).count();
        frameSeconds += frameTime;
        floorSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(frameTime);
        benchmark::DoNotOptimize(frame.getPixelAt(100, 200));
    }

    const auto frames = (double)state.iterations();
    state.counters["core_share"] = frames > 0 ? 30.0 * frameSeconds / frames : 0.0;
    state.counters["floor_share"] = frames > 0 ? 30.0 * floorSeconds / frames : 0.0;
    state.counters["ratio_vs_floor"] = floorSeconds > 0.0 ? frameSeconds / floorSeconds : 0.0;
    meters.setLookAndFeel(nullptr);
}
} // namespace

BENCHMARK(InputOutputMetersFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
