// The cost of one 30 Hz frame of the editor's graphs on the software renderer, as the share of one
// core that 30 such frames a second take:
//
//   build/bench/components/components_bench --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true
//
// Each benchmark paints the component as its timer's repaint does (the cached grid image plus what
// is drawn over it) and, in alternation in the same loop, a floor: one fill of an image of the same
// area. Counters: "core_percent" for the component, "floor_core_percent" for the floor, and
// "ratio_vs_floor".
#include "components/SaturatorGraph.h"
#include "components/WaveformGraph.h"
#include "lookandfeel/ClassicTheme.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cmath>

namespace
{
double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void frameAgainstFloor(benchmark::State& state, juce::Component& component)
{
    juce::Image frame(juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                      juce::SoftwareImageType());
    juce::Image floor(juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                      juce::SoftwareImageType());
    const auto paintFrame = [&]
    {
        juce::Graphics g(frame);
        component.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(frame.getPixelAt(10, 10));
    };
    const auto fillFloor = [&]
    {
        juce::Graphics g(floor);
        g.fillAll(juce::Colours::darkgrey);
        benchmark::DoNotOptimize(floor.getPixelAt(10, 10));
    };
    paintFrame(); // the grid's cached image, as after the first paint of an open editor

    double frameSeconds = 0.0, floorSeconds = 0.0;
    for (auto _ : state)
    {
        const double t = secondsOf(paintFrame);
        floorSeconds += secondsOf(fillFloor);
        frameSeconds += t;
        state.SetIterationTime(t);
    }
    const double frames = (double)state.iterations();
    state.counters["core_percent"] = frameSeconds / frames * 30.0 * 100.0;
    state.counters["floor_core_percent"] = floorSeconds / frames * 30.0 * 100.0;
    state.counters["ratio_vs_floor"] = floorSeconds > 0.0 ? frameSeconds / floorSeconds : 0.0;
}

// The editor's clipper graph: 280 x 280, a level in the shaded range, the curve not changing.
void TransferCurveGraph(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    vexa::ClassicTheme theme;
    vexa::SoftClipper clipper;
    clipper.setParameter(0, -12.0f);
    clipper.setParameter(1, 6.0f);
    clipper.level = 0.3f;
    vexa::SaturatorGraph graph;
    graph.saturator = &clipper;
    graph.setLookAndFeel(&theme);
    graph.setSize(280, 280);
    frameAgainstFloor(state, graph);
    graph.setLookAndFeel(nullptr);
}

// The editor's waveform graph: 820 x 272, the plug-in's three traces with every cell holding a level.
void WaveformGraphFullHistories(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    vexa::ClassicTheme theme;
    vexa::WaveformGraph::Processor traces;
    traces.addTrace(vexa::VexaLibLookAndFeel::themeWarningColourId, 0, 0.0f);
    traces.addTrace(vexa::VexaLibLookAndFeel::themePrimaryColourId, 0, 0.0f);
    traces.addTrace(vexa::VexaLibLookAndFeel::textColourId, 1, 100.0f);
    traces.prepare(176400.0);
    vexa::WaveformGraph graph(traces);
    graph.setLookAndFeel(&theme);
    graph.setSize(820, 272);
    for (int t = 0; t < traces.traces.size(); ++t)
    {
        auto& trace = traces.traces.getReference(t);
        for (int j = 0; j < trace.history.size(); ++j)
            trace.history.set(j, -18.0f + 12.0f * std::sin((float)j * 0.05f) - 3.0f * (float)t);
        trace.writeIndex = 400;
    }
    frameAgainstFloor(state, graph);
    graph.setLookAndFeel(nullptr);
}

BENCHMARK(TransferCurveGraph)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(WaveformGraphFullHistories)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
