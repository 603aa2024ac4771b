// The cost of one 30 Hz frame of the editor's animated components on the software renderer, as the
// share of one core that 30 such frames a second take:
//
//   build/test/bench/components/components_bench --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true
//
// The components sit at their sizes in the editor: the output panel's input/output meters
// (190 x 280), the clipper's transfer-curve graph (280 x 280) and the waveform graph (820 x 272)
// with full histories. A frame runs each component's timer callback, as the editor's 30 Hz timers
// do, and paints what a window would: each component that asked for a repaint, clipped to the
// regions it (or a child) asked for. In alternation in the same loop a floor is timed: one image fill of each
// component's area. Counters: "core_percent" for the frame, "floor_core_percent" for the
// floor, "ratio_vs_floor", and "repaints" (components repainted per frame).
#include "components/SaturatorGraph.h"
#include "components/StereoLevelMeters.h"
#include "components/WaveformGraph.h"
#include "lookandfeel/ClassicTheme.h"
#include "support/RepaintRegions.h"
#include "support/WaveformHistories.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

/** One animated component of the editor: what its timer does each frame, and an image to paint into. */
struct Animated
{
    Animated(juce::Component& c, std::function<void()> poll) : component(c), timerCallbacks(std::move(poll))
    {
        component.setVisible(true); // a hidden component drops its repaint requests
        component.setCachedComponentImage(watch);
        frame = juce::Image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
        floor = juce::Image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    }

    ~Animated() { component.setCachedComponentImage(nullptr); }

    juce::Component& component;
    std::function<void()> timerCallbacks;
    testsupport::RepaintRegions* watch = new testsupport::RepaintRegions(component); // owned by the component
    juce::Image frame, floor;
};

/** The editor's three animated components on the processor-side data they read. */
struct Editor
{
    Editor()
    {
        meterChannels.input.prepare(48000.0);
        meterChannels.output.prepare(48000.0);
        meters.setLookAndFeel(&theme);
        meters.setSize(190, 280); // the output panel's content area

        clipper.setParameter(0, -9.0f);
        clipper.setParameter(1, 4.5f);
        transferCurve.saturator = &clipper;
        transferCurve.setLookAndFeel(&theme);
        transferCurve.setSize(280, 280);

        traces.addTrace(vexa::VexaLibLookAndFeel::themeWarningColourId, 0, 0.0f);
        traces.addTrace(vexa::VexaLibLookAndFeel::themePrimaryColourId, 0, 0.0f);
        traces.addTrace(vexa::VexaLibLookAndFeel::textColourId, 1, 100.0f);
        traces.prepare(176400.0);
        waveform.setLookAndFeel(&theme);
        waveform.setSize(820, 272);
        testsupport::fillClippedTone(traces, 400);
    }

    ~Editor()
    {
        for (juce::Component* c :
             {(juce::Component*)&meters, (juce::Component*)&transferCurve, (juce::Component*)&waveform})
            c->setLookAndFeel(nullptr);
    }

    /** Levels that move every frame, as with music playing. */
    void moveMeters(int step)
    {
        const auto level = 0.3 + 0.2 * std::sin(0.1 * step);
        for (auto* channel : {&meterChannels.input.left, &meterChannels.input.right,
                              &meterChannels.output.left, &meterChannels.output.right})
        {
            channel->peak.store(level);
            channel->heldPeak.store(level * 1.1);
            channel->maxPeak.store(level * 1.1 + 1.0e-3 * step);
            channel->sumSquares.store((float)(level * level * 0.5) * (float)channel->getWindowLength());
        }
    }

    void moveClipperLevel(int step) { clipper.level = 0.3f + 0.1f * std::sin(0.1f * (float)step); }

    /** What the audio writes in a frame: five seconds across 790 cells are about 5 cells per frame. */
    void moveTraces()
    {
        const juce::ScopedLock sl(traces.lock);
        for (int t = 0; t < traces.traces.size(); ++t)
        {
            auto& trace = traces.traces.getReference(t);
            for (int k = 0; k < 5; ++k)
            {
                trace.writeIndex = (trace.writeIndex + 1) % trace.history.size();
                trace.history.set(trace.writeIndex, testsupport::clippedToneLevel(t, trace.writeIndex));
            }
        }
    }

    void pollMeters()
    {
        for (auto* stereo : {&meters.inputMeters, &meters.outputMeters})
        {
            stereo->leftMeter.timerCallback();
            stereo->rightMeter.timerCallback();
            for (auto* readout : {&stereo->peakLeft, &stereo->peakRight, &stereo->rmsLeft, &stereo->rmsRight})
                readout->timerCallback();
        }
    }

    vexa::ClassicTheme theme;
    vexa::temp::InputOutputMeters::Processor meterChannels;
    vexa::temp::InputOutputMeters meters{&meterChannels, vexa::temp::InputOutputMeters::Options{}};
    vexa::SoftClipper clipper;
    vexa::SaturatorGraph transferCurve;
    vexa::WaveformGraph::Processor traces;
    vexa::WaveformGraph waveform{traces};
};

/** Times frames of the given components against the floor and reports the counters. */
void runFrames(benchmark::State& state, std::vector<Animated*> parts, const std::function<void(int)>& move)
{
    // A first frame makes the grids' cached images, as after the first paint of an open editor.
    for (auto* part : parts)
    {
        juce::Graphics g(part->frame);
        part->component.paintEntireComponent(g, false);
    }

    double frameSeconds = 0.0, floorSeconds = 0.0;
    int step = 0, repaints = 0;
    for (auto _ : state)
    {
        move(++step);
        const auto start = Clock::now();
        for (auto* part : parts)
        {
            part->watch->region.clear();
            part->timerCallbacks();
            if (!part->watch->region.isEmpty())
            {
                part->watch->paintInto(part->frame);
                ++repaints;
            }
        }
        const auto middle = Clock::now();
        for (auto* part : parts)
        {
            juce::Graphics g(part->floor);
            g.fillAll(juce::Colour(0xff202020 + (juce::uint32)(step & 15)));
        }
        const auto end = Clock::now();

        const auto frameTime = std::chrono::duration<double>(middle - start).count();
        frameSeconds += frameTime;
        floorSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(frameTime);
        for (auto* part : parts)
            benchmark::DoNotOptimize(part->frame.getPixelAt(10, 10));
    }

    const auto frames = (double)state.iterations();
    state.counters["core_percent"] = frames > 0 ? 30.0 * 100.0 * frameSeconds / frames : 0.0;
    state.counters["floor_core_percent"] = frames > 0 ? 30.0 * 100.0 * floorSeconds / frames : 0.0;
    state.counters["ratio_vs_floor"] = floorSeconds > 0.0 ? frameSeconds / floorSeconds : 0.0;
    state.counters["repaints"] = frames > 0 ? repaints / frames : 0.0;
}

struct Parts
{
    explicit Parts(Editor& e)
        : meters(e.meters, [&e] { e.pollMeters(); }),
          transferCurve(e.transferCurve, [&e] { e.transferCurve.timerCallback(); }),
          waveform(e.waveform, [&e] { e.waveform.timerCallback(); })
    {
    }

    Animated meters, transferCurve, waveform;
};

void OutputPanelMeters(benchmark::State& state)
{
    Editor editor;
    Parts parts(editor);
    runFrames(state, {&parts.meters}, [&](int step) { editor.moveMeters(step); });
}

void TransferCurveGraph(benchmark::State& state)
{
    Editor editor;
    Parts parts(editor);
    runFrames(state, {&parts.transferCurve}, [&](int step) { editor.moveClipperLevel(step); });
}

void WaveformGraphFullHistories(benchmark::State& state)
{
    Editor editor;
    Parts parts(editor);
    runFrames(state, {&parts.waveform}, [&](int) { editor.moveTraces(); });
}

void AllTogether(benchmark::State& state)
{
    Editor editor;
    Parts parts(editor);
    runFrames(state, {&parts.meters, &parts.transferCurve, &parts.waveform},
              [&](int step)
              {
                  editor.moveMeters(step);
                  editor.moveClipperLevel(step);
                  editor.moveTraces();
              });
}

// Meters whose levels stay put and both graphs disabled (the clipper switched off) while their data
// moves on: the timers poll, nothing repaints.
void SteadyAndDisabled(benchmark::State& state)
{
    Editor editor;
    editor.moveMeters(1);
    editor.pollMeters();
    Parts parts(editor);
    editor.transferCurve.setEnabled(false);
    editor.waveform.setEnabled(false);
    runFrames(state, {&parts.meters, &parts.transferCurve, &parts.waveform},
              [&](int step)
              {
                  editor.moveClipperLevel(step);
                  editor.moveTraces();
              });
}
} // namespace

BENCHMARK(OutputPanelMeters)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(TransferCurveGraph)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(WaveformGraphFullHistories)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(AllTogether)->UseManualTime()->Unit(benchmark::kMicrosecond);
// Its frames take microseconds while its floor takes as long as the others: a fixed count keeps the run
// short.
BENCHMARK(SteadyAndDisabled)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
