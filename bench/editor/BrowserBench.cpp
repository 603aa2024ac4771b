// The cost of showing the preset browser over 1,000 user presets: making it visible (tree, table
// rows and category badges rebuilt from the preset manager) and its first paint into an image on
// the software renderer, at the editor's browser area (820 x 632).
//
//   build/test/bench/editor/browser_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// The shipped factory presets are installed beside them, as ./build.sh does. BM_ShowBrowser shows
// the browser as it opens (the factory folder selected); BM_ShowBrowserUserFolder also selects the
// user folder, so that all 1,000 rows are listed and the visible ones painted. Counters: "show_ms"
// and "paint_ms", the two parts of the time. Runs with HOME pointing at a temporary folder holding
// the presets.
#include "core/ProductInfo.h"
#include "editor/PresetBrowser.h"
#include "lookandfeel/ClassicTheme.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int presetCount = 1000;

/** 1,000 user presets in ten folders, each with two of twelve categories and a description. */
void writeUserPresets()
{
    const char* categories[] = {"Bass",   "Lead",   "Pad",  "Keys", "Drums", "Vocal",
                                "Guitar", "Master", "Warm", "Hard", "Soft",  "Glue"};
    for (int i = 0; i < presetCount; ++i)
    {
        const auto file = juce::File(kestrune::userPresetFolderPath())
                              .getChildFile("Folder " + juce::String(i % 10))
                              .getChildFile("Preset " + juce::String(i).paddedLeft('0', 4) + ".kpre");
        file.getParentDirectory().createDirectory();
        file.replaceWithText(
            juce::String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<drovaquen version=\"1.1.0\" ") +
            "author=\"Bench\" categories=\"" + categories[i % 12] + "," + categories[(i / 12) % 12] +
            "\" description=\"A preset of the benchmark.\"/>\n");
    }
}

struct Browser
{
    Browser()
    {
        area.setLookAndFeel(&theme);
        area.setSize(820, 632);
        area.addChildComponent(browser);
        browser.setBounds(area.getLocalBounds());
    }

    ~Browser()
    {
        area.removeChildComponent(&browser);
        area.setLookAndFeel(nullptr);
    }

    vexa::ClassicTheme theme;
    BrinzelAudioProcessor processor;
    juce::Component area;
    kestrune::PresetBrowser browser{&processor.presetManager};
};

void showBrowser(benchmark::State& state, bool selectUserFolder)
{
    static const bool presetsWritten = []
    {
        writeUserPresets();
        const juce::File shipped(DROVAQUEN_FACTORY_PRESETS_DIR);
        return shipped.copyDirectoryTo(juce::File(kestrune::factoryPresetFolderPath()));
    }();
    juce::ignoreUnused(presetsWritten);

    Browser b;
    if (b.processor.presetManager.presets.size() < presetCount)
    {
        state.SkipWithError("the presets were not listed");
        return;
    }

    double showSeconds = 0.0, paintSeconds = 0.0;
    for (auto _ : state)
    {
        b.browser.setVisible(false);

        const auto start = Clock::now();
        b.browser.setVisible(true);
        if (selectUserFolder)
            b.browser.folderTree.rootItem->getSubItem(1)->setSelected(true, true);
        const auto shown = Clock::now();
        juce::Image image(juce::Image::ARGB, 820, 632, true, juce::SoftwareImageType());
        {
            juce::Graphics g(image);
            b.area.paintEntireComponent(g, true);
        }
        const auto painted = Clock::now();

        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
        showSeconds += std::chrono::duration<double>(shown - start).count();
        paintSeconds += std::chrono::duration<double>(painted - shown).count();
        state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
    }

    if (selectUserFolder && b.browser.presetTable.visibleRows.size() != presetCount)
        state.SkipWithError("the user folder's presets were not all listed");

    const auto iterations = (double)state.iterations();
    state.counters["show_ms"] = 1000.0 * showSeconds / iterations;
    state.counters["paint_ms"] = 1000.0 * paintSeconds / iterations;
}
void BM_ShowBrowser(benchmark::State& state)
{
    showBrowser(state, false);
}
BENCHMARK(BM_ShowBrowser)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ShowBrowserUserFolder(benchmark::State& state)
{
    showBrowser(state, true);
}
BENCHMARK(BM_ShowBrowserUserFolder)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
