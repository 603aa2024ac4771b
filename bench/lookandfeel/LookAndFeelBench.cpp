// The cost of painting a representative set of controls with the themes, as a ratio against the
// same paint with JUCE's own LookAndFeel_V4 in the same run:
//
//   build/bench/lookandfeel/lookandfeel_bench --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true
//
// Each benchmark reports "ratio_vs_V4": its paint time divided by the reference paint time, both
// timed in alternation inside the same loop so that machine noise hits both alike. "Steady" paints
// with JUCE's typeface cache warm, as an editor repaints; "ColdTypefaces" empties that cache before
// every paint, so that each paint has JUCE ask the default look and feel for its typefaces again.
#include "components/Panel.h"
#include "lookandfeel/ClassicTheme.h"
#include "lookandfeel/NightTheme.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <memory>

namespace
{
/** A panel-like surface with the usual controls of the editor on it. */
class ControlSet : public juce::Component
{
public:
    ControlSet()
    {
        for (auto* c :
             std::initializer_list<juce::Component*>{&threshold, &shape, &gain, &save, &bypass, &link, &title,
                                                     &value, &scale, &author, &scrollBar})
            addAndMakeVisible(c);

        for (auto* knob : {&threshold, &shape})
        {
            knob->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
            knob->setTextBoxStyle(juce::Slider::TextBoxBelow, false, 70, 16);
        }
        threshold.setRange(-18.0, 0.0, 0.1);
        threshold.setValue(-9.0, juce::dontSendNotification);
        shape.setRange(0.0, 1.0, 0.01);
        shape.setValue(0.4, juce::dontSendNotification);
        gain.setSliderStyle(juce::Slider::LinearHorizontal);
        gain.setRange(-12.0, 12.0);
        gain.setValue(3.0, juce::dontSendNotification);

        save.setButtonText("Save");
        bypass.setButtonText("Bypass");
        bypass.setToggleState(true, juce::dontSendNotification);
        link.setButtonText("Link");
        link.setToggleState(true, juce::dontSendNotification);
        title.setText("Clipper", juce::dontSendNotification);
        title.setFont(juce::Font(16.0f));
        value.setText("-9.0 dB", juce::dontSendNotification);
        value.setFont(juce::Font(10.0f));
        scale.addItemList({"50%", "75%", "100%", "150%", "200%"}, 1);
        scale.setSelectedId(3, juce::dontSendNotification);
        author.setText("Preset author");
        scrollBar.setRangeLimits(0.0, 100.0);
        scrollBar.setCurrentRange(10.0, 30.0);

        setSize(420, 300);
    }

    void paint(juce::Graphics& g) override
    {
        // The library's panel body, or JUCE's window background for the reference.
        if (auto* panel = dynamic_cast<vexa::Panel::LookAndFeelMethods*>(&getLookAndFeel()))
            panel->drawPanelBackground(g, getLocalBounds(), *this);
        else
            g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
    }

    void resized() override
    {
        threshold.setBounds(20, 60, 90, 110);
        shape.setBounds(120, 60, 90, 110);
        gain.setBounds(20, 180, 190, 24);
        save.setBounds(230, 60, 80, 22);
        bypass.setBounds(320, 60, 80, 22);
        link.setBounds(230, 90, 80, 22);
        title.setBounds(20, 10, 200, 30);
        value.setBounds(230, 120, 80, 16);
        scale.setBounds(230, 145, 100, 22);
        author.setBounds(230, 175, 170, 22);
        scrollBar.setBounds(400, 200, 10, 90);
    }

    juce::Slider threshold, shape, gain;
    juce::TextButton save, bypass;
    juce::ToggleButton link;
    juce::Label title, value;
    juce::ComboBox scale;
    juce::TextEditor author;
    juce::ScrollBar scrollBar{true};
};

/** Paints the control set with one look and feel installed as the desktop default. */
class Painter
{
public:
    explicit Painter(juce::LookAndFeel& lookAndFeelToUse) : lookAndFeel(lookAndFeelToUse) {}

    double paintSeconds(bool coldTypefaces)
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel(&lookAndFeel);
        controls.sendLookAndFeelChange();
        juce::Typeface::clearTypefaceCache();
        if (!coldTypefaces)
            paintOnce(); // warm the typeface cache for this look and feel

        const auto start = std::chrono::steady_clock::now();
        if (coldTypefaces)
            juce::Typeface::clearTypefaceCache();
        paintOnce();
        const auto end = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(end - start).count();
    }

private:
    void paintOnce()
    {
        juce::Graphics g(image);
        controls.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelAt(100, 100));
    }

    juce::LookAndFeel& lookAndFeel;
    ControlSet controls;
    juce::Image image{juce::Image::ARGB, 420, 300, true, juce::SoftwareImageType()};
};

template <typename Theme> void paintAgainstV4(benchmark::State& state, bool coldTypefaces)
{
    Theme theme;
    juce::LookAndFeel_V4 reference;
    Painter themed(theme), plain(reference);

    double themedSeconds = 0.0, referenceSeconds = 0.0;
    for (auto _ : state)
    {
        const auto t = themed.paintSeconds(coldTypefaces);
        const auto r = plain.paintSeconds(coldTypefaces);
        themedSeconds += t;
        referenceSeconds += r;
        state.SetIterationTime(t);
    }
    juce::Desktop::getInstance().setDefaultLookAndFeel(nullptr);
    juce::Typeface::clearTypefaceCache();

    state.counters["ratio_vs_V4"] = referenceSeconds > 0.0 ? themedSeconds / referenceSeconds : 0.0;
}

void ClassicSteady(benchmark::State& state)
{
    paintAgainstV4<vexa::ClassicTheme>(state, false);
}
void NightSteady(benchmark::State& state)
{
    paintAgainstV4<vexa::NightTheme>(state, false);
}
void ClassicColdTypefaces(benchmark::State& state)
{
    paintAgainstV4<vexa::ClassicTheme>(state, true);
}
void NightColdTypefaces(benchmark::State& state)
{
    paintAgainstV4<vexa::NightTheme>(state, true);
}

// Asking the look and feel for a typeface, as JUCE does for every font it has not resolved yet.
void TypefaceLookup(benchmark::State& state)
{
    vexa::ClassicTheme theme;
    juce::LookAndFeel_V4 reference;
    const juce::Font font("Nunito", "Regular", 17.0f);
    const juce::Font referenceFont(17.0f);

    double themedSeconds = 0.0, referenceSeconds = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(theme.getTypefaceForFont(font));
        const auto t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(reference.getTypefaceForFont(referenceFont));
        referenceSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        themedSeconds += t;
        state.SetIterationTime(t);
    }
    state.counters["ratio_vs_V4"] = referenceSeconds > 0.0 ? themedSeconds / referenceSeconds : 0.0;
}

// The tick JUCE draws in every ticked toggle button and menu item.
void TickShape(benchmark::State& state)
{
    vexa::ClassicTheme theme;
    juce::LookAndFeel_V4 reference;

    double themedSeconds = 0.0, referenceSeconds = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(theme.getTickShape(12.0f));
        const auto t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(reference.getTickShape(12.0f));
        referenceSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        themedSeconds += t;
        state.SetIterationTime(t);
    }
    state.counters["ratio_vs_V4"] = referenceSeconds > 0.0 ? themedSeconds / referenceSeconds : 0.0;
}

BENCHMARK(ClassicSteady)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(NightSteady)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ClassicColdTypefaces)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(NightColdTypefaces)->UseManualTime()->Unit(benchmark::kMicrosecond);
// A fixed count: with the themed call timed alone, the untimed reference call would otherwise run
// millions of times.
BENCHMARK(TypefaceLookup)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TickShape)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);
} // namespace
