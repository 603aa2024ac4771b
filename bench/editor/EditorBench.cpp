// Opening the plug-in editor, and the open editor's steady cost, on the software renderer:
//
//   build/test/bench/editor/editor_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Runs with HOME pointing at a temporary folder (the shared main).
// EditorOpening: the editor's construction and its first paint into an image, with 0 and 1,000 user
// presets (made in a temporary HOME) listed by the processor.
// EditorSteadySecond: one second of 30 Hz frames of the whole editor with audio running. Between two
// frames the processor runs a frame's worth of audio (1,600 samples at 48 kHz, not timed), so meters,
// graphs and traces move; a frame then runs the timer callback of every running timer among the
// editor's components, as the message loop does at 30 Hz, and paints the whole editor into an image
// (an upper bound). EditorSteadySecondDirtyRegions paints, as a window does, only the region the
// components asked to repaint ("dirty_area_percent": its mean share of the editor's area). In
// alternation in the same loop a floor is timed: one image fill of the editor's area per frame.
// Counters: "core_percent" (the share of one core the frames take), "floor_core_percent",
// "ratio_vs_floor".
#include "editor/PluginEditor.h"
#include "support/RepaintRegions.h"
#include "support/UserPresets.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int framesPerSecond = 30;
constexpr int samplesPerFrame = (int)sampleRate / framesPerSecond;

juce::Image editorImage()
{
    return juce::Image(juce::Image::ARGB, 820, 700, true, juce::SoftwareImageType());
}

void EditorOpening(benchmark::State& state)
{
    benchsupport::makeUserPresets((int)state.range(0));
    BrinzelAudioProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);
    auto image = editorImage();
    for (auto _ : state)
    {
        const auto start = Clock::now();
        {
            BrinzelAudioProcessorEditor editor(processor);
            juce::Graphics g(image);
            editor.paintEntireComponent(g, false);
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        }
        benchmark::DoNotOptimize(image.getPixelAt(400, 400));
    }
    state.counters["user_presets"] = (double)state.range(0);
    state.counters["presets_listed"] = (double)processor.presetManager.presets.size();
}

/** Audio that moves the meters and the traces and makes the clipper work. */
struct Audio
{
    explicit Audio(BrinzelAudioProcessor& p) : processor(p)
    {
        processor.prepareToPlay(sampleRate, blockSize);
    }

    void runFrame()
    {
        for (int done = 0; done < samplesPerFrame;)
        {
            const int n = juce::jmin(blockSize, samplesPerFrame - done);
            juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const double t = (double)(position + i);
                    view.setSample(ch, i,
                                   (float)(1.2 * std::sin(0.013 * t) * (0.6 + 0.4 * std::sin(0.00005 * t))));
                }
            processor.processBlock(view, midi);
            position += n;
            done += n;
        }
    }

    BrinzelAudioProcessor& processor;
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::MidiBuffer midi;
    juce::int64 position = 0;
};

void collectTimers(juce::Component& component, std::vector<juce::Timer*>& timers)
{
    if (auto* timer = dynamic_cast<juce::Timer*>(&component))
        timers.push_back(timer);
    for (auto* child : component.getChildren())
        collectTimers(*child, timers);
}

/** The frames of a second: wholeEditor paints all of it every frame; otherwise only the region the
    editor's components asked to repaint, as a window does. */
void runSteadySecond(benchmark::State& state, bool wholeEditor)
{
    benchsupport::makeUserPresets(0);
    BrinzelAudioProcessor processor;
    Audio audio(processor);
    BrinzelAudioProcessorEditor editor(processor);
    juce::Component window; // the host's window, where the editor's repaint requests end up
    window.setSize(editor.getWidth(), editor.getHeight());
    window.addAndMakeVisible(editor);
    window.setVisible(true);
    // Stands in for the host window's cached image only to collect the editor's repaint requests.
    auto* dirty = new testsupport::RepaintRegions(window); // owned by the window
    window.setCachedComponentImage(dirty);

    std::vector<juce::Timer*> timers;
    collectTimers(editor, timers);

    auto frame = editorImage(), floor = editorImage();
    {
        juce::Graphics g(frame); // the first paint makes the cached grids, as in an open window
        editor.paintEntireComponent(g, false);
    }

    double frameSeconds = 0.0, floorSeconds = 0.0, dirtyShare = 0.0;
    int step = 0;
    for (auto _ : state)
    {
        double secondFrames = 0.0;
        for (int f = 0; f < framesPerSecond; ++f)
        {
            audio.runFrame();
            ++step;
            dirty->region.clear();
            const auto start = Clock::now();
            for (auto* timer : timers)
                if (timer->isTimerRunning())
                    timer->timerCallback();
            if (wholeEditor || !dirty->region.isEmpty())
            {
                juce::Graphics g(frame);
                if (!wholeEditor)
                    g.reduceClipRegion(dirty->region);
                editor.paintEntireComponent(g, false);
            }
            const auto middle = Clock::now();
            {
                juce::Graphics g(floor);
                g.fillAll(juce::Colour(0xff202020 + (juce::uint32)(step & 15)));
            }
            const auto end = Clock::now();
            secondFrames += std::chrono::duration<double>(middle - start).count();
            floorSeconds += std::chrono::duration<double>(end - middle).count();
            double area = 0.0;
            for (const auto& r : dirty->region)
                area += (double)r.getWidth() * r.getHeight();
            dirtyShare += area / (820.0 * 700.0);
            benchmark::DoNotOptimize(frame.getPixelAt(10, 100));
            benchmark::DoNotOptimize(floor.getPixelAt(10, 100));
        }
        frameSeconds += secondFrames;
        state.SetIterationTime(secondFrames);
    }

    window.setCachedComponentImage(nullptr);
    window.removeChildComponent(&editor);

    const auto seconds = (double)state.iterations();
    state.counters["core_percent"] = seconds > 0 ? 100.0 * frameSeconds / seconds : 0.0;
    state.counters["floor_core_percent"] = seconds > 0 ? 100.0 * floorSeconds / seconds : 0.0;
    state.counters["ratio_vs_floor"] = floorSeconds > 0.0 ? frameSeconds / floorSeconds : 0.0;
    state.counters["dirty_area_percent"] =
        seconds > 0 ? (wholeEditor ? 100.0 : 100.0 * dirtyShare / (seconds * framesPerSecond)) : 0.0;
}

void EditorSteadySecond(benchmark::State& state)
{
    runSteadySecond(state, true);
}

void EditorSteadySecondDirtyRegions(benchmark::State& state)
{
    runSteadySecond(state, false);
}
} // namespace

BENCHMARK(EditorOpening)->Arg(0)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EditorSteadySecond)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EditorSteadySecondDirtyRegions)->UseManualTime()->Unit(benchmark::kMillisecond);
