// Text drawn into the components' small fixed boxes (knob labels, meter captions, scale and axis
// labels) fits those boxes whole in both themes at scales 1 and 2: its ink keeps clear of every box
// edge and is as wide and as high as the same text drawn without a box.
//
// Each theme is installed as the desktop's default look and feel while drawing, as the editor does:
// JUCE asks the default look and feel for the typeface of a font, and only a library theme maps the
// theme font names to the embedded faces. Under any other default the names fall back to a system
// face that is larger and wider at the same height, and these boxes cut it.
#include "ComponentTestSupport.h"
#include "components/Knob.h"
#include "components/LevelMeter.h"
#include "components/SaturatorGraph.h"
#include "components/StereoLevelMeters.h"
#include "support/ParameterStateHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
/** A text the test expects whole inside a box, both in the drawn component's coordinates. */
struct TextBox
{
    juce::String text;
    juce::Rectangle<int> box;
    juce::Font font;
    juce::Rectangle<int> notText{}; // something else drawn inside the box, left out of the ink
};

/** The theme as the desktop's default look and feel (and a fresh typeface cache) while it lives. */
class DesktopDefault
{
public:
    explicit DesktopDefault(juce::LookAndFeel& lookAndFeel)
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel(&lookAndFeel);
        juce::Typeface::clearTypefaceCache();
    }

    ~DesktopDefault()
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel(nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    DesktopDefault(const DesktopDefault&) = delete;
    DesktopDefault& operator=(const DesktopDefault&) = delete;
};

juce::Rectangle<int> scaled(juce::Rectangle<int> r, float scale)
{
    return {juce::roundToInt((float)r.getX() * scale), juce::roundToInt((float)r.getY() * scale),
            juce::roundToInt((float)r.getWidth() * scale), juce::roundToInt((float)r.getHeight() * scale)};
}

bool differs(juce::Colour a, juce::Colour b)
{
    const auto far = [](int x, int y) { return std::abs(x - y) > 32; };
    return far(a.getRed(), b.getRed()) || far(a.getGreen(), b.getGreen()) || far(a.getBlue(), b.getBlue());
}

/** The colour most pixels of the area have: the box's background, as text covers less of it. */
juce::Colour dominantColour(const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt(x, y).getARGB()];
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second)
            best = it;
    return juce::Colour(best->first);
}

/** The smallest rectangle holding every pixel of the area that differs from the background, leaving
    out the pixels of `skip`. */
juce::Rectangle<int> inkBounds(const juce::Image& image, juce::Rectangle<int> area, juce::Colour background,
                               juce::Rectangle<int> skip = {})
{
    juce::Rectangle<int> ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (!skip.contains(x, y) && differs(image.getPixelAt(x, y), background))
            {
                const juce::Rectangle<int> pixel(x, y, 1, 1);
                ink = ink.isEmpty() ? pixel : ink.getUnion(pixel);
            }
    return ink;
}

/** The ink of the text drawn on its own with room all round. */
juce::Rectangle<int> referenceInk(const TextBox& t, float scale)
{
    const auto width = juce::roundToInt((t.font.getStringWidthFloat(t.text) + 20.0f) * scale);
    const auto height = juce::roundToInt((t.font.getHeight() + 20.0f) * scale);
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    image.clear(image.getBounds(), juce::Colours::black);
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.setColour(juce::Colours::white);
        g.setFont(t.font);
        g.drawSingleLineText(t.text, 10, juce::roundToInt(10.0f + t.font.getAscent()));
    }
    return inkBounds(image, image.getBounds(), juce::Colours::black);
}

void expectWholeInBox(const juce::Image& image, float scale, const TextBox& t)
{
    SCOPED_TRACE(("\"" + t.text + "\" in " + t.box.toString()).toStdString());
    const auto box = scaled(t.box, scale);
    const auto ink = inkBounds(image, box, dominantColour(image, box), scaled(t.notText, scale));
    const auto reference = referenceInk(t, scale);
    ASSERT_FALSE(ink.isEmpty());
    ASSERT_FALSE(reference.isEmpty());

    // Text cut by its box has ink on the box's edge.
    EXPECT_GT(ink.getX(), box.getX());
    EXPECT_GT(ink.getY(), box.getY());
    EXPECT_LT(ink.getRight(), box.getRight());
    EXPECT_LT(ink.getBottom(), box.getBottom());

    // Text shortened to fit (ending glyphs dropped) is narrower than the whole text.
    // (Faint edge pixels of a glyph fall either side of the threshold at other sub-pixel positions.)
    EXPECT_NEAR(ink.getWidth(), reference.getWidth(), 2);
    EXPECT_NEAR(ink.getHeight(), reference.getHeight(), 2);
}

/** The text of a label in its box, in the component's coordinates, in the font its theme draws it in. */
TextBox labelBox(juce::Label& label, juce::Component& root)
{
    return {label.getText(), root.getLocalArea(label.getParentComponent(), label.getBounds()),
            label.getLookAndFeel().getLabelFont(label)};
}

/** One float parameter, for knobs. */
class GainProcessor : public testsupport::ParameterStateHost
{
public:
    GainProcessor()
        : testsupport::ParameterStateHost(
              juce::AudioProcessorValueTreeState::ParameterLayout{std::make_unique<juce::AudioParameterFloat>(
                  juce::ParameterID{"gain", 1}, "Gain", juce::NormalisableRange<float>(-18.0f, 18.0f), 3.5f,
                  juce::AudioParameterFloatAttributes().withStringFromValueFunction(
                      [](float v, int) { return juce::String(v, 1) + " dB"; }))})
    {
    }
};

/** Draws the component at both scales under each theme and checks the boxes it names. */
template <typename Build> void checkUnderEachTheme(Build build)
{
    for (const auto& theme : comptest::themeCases())
    {
        SCOPED_TRACE(theme.name);
        auto lookAndFeel = theme.make();
        const DesktopDefault desktopDefault(*lookAndFeel);
        build(*lookAndFeel,
              [](juce::Component& component, const std::vector<TextBox>& boxes)
              {
                  for (const float scale : {1.0f, 2.0f})
                  {
                      SCOPED_TRACE("scale " + std::to_string(scale));
                      const auto image = comptest::snapshot(component, scale);
                      for (const auto& box : boxes)
                          expectWholeInBox(image, scale, box);
                  }
              });
    }
}
} // namespace

TEST(TextFit, KnobNameAndValueLabels)
{
    GainProcessor processor;
    checkUnderEachTheme(
        [&](vexa::VexaLibLookAndFeel& lookAndFeel, auto check)
        {
            // The clipper panel's knob names, and a value with a sign and a unit.
            for (const auto& name : {"Pre Gain", "Post Gain", "Threshold"})
            {
                vexa::params::Knob knob(name, "gain", processor.state, vexa::params::Knob::rotary);
                knob.setLookAndFeel(&lookAndFeel);
                knob.setBounds(0, 0, 80, 110);
                knob.slider.setValue(-9.0, juce::sendNotificationSync);
                check(knob, {labelBox(knob.nameLabel, knob), labelBox(knob.valueLabel, knob)});
                knob.setLookAndFeel(nullptr);
            }
        });
}

TEST(TextFit, InputOutputMeterCaptionsAndChannelLabels)
{
    checkUnderEachTheme(
        [](vexa::VexaLibLookAndFeel& lookAndFeel, auto check)
        {
            vexa::temp::InputOutputMeters meters(nullptr, {});
            meters.setLookAndFeel(&lookAndFeel);
            meters.setBounds(0, 0, 200, 400);
            std::vector<TextBox> boxes;
            for (auto* label :
                 {&meters.peakCaption, &meters.rmsCaption, &meters.inLabel, &meters.outLabel,
                  &meters.inLeftLabel, &meters.inRightLabel, &meters.outLeftLabel, &meters.outRightLabel})
                boxes.push_back(labelBox(*label, meters));
            check(meters, boxes);
            meters.setLookAndFeel(nullptr);
        });
}

TEST(TextFit, HorizontalMeterScaleLabels)
{
    checkUnderEachTheme(
        [](vexa::VexaLibLookAndFeel& lookAndFeel, auto check)
        {
            vexa::temp::LevelMeter::Processor channel;
            vexa::temp::LevelMeter meter(&channel, {});
            meter.setSize(200, 12);
            const juce::Array<int> marks{0, -6, -12, -30, -60};
            vexa::temp::LevelMeterTicks ticks(marks, &meter, vexa::temp::LevelMeterTicks::horizontal);
            ticks.setLookAndFeel(&lookAndFeel);
            ticks.setBounds(0, 0, 220, 15);

            std::vector<TextBox> boxes;
            for (const auto mark : marks)
            {
                const auto q = meter.proportionOf((float)mark);
                const int x = 220 - (juce::roundToInt(200.0f - q * 200.0f) + 10);
                boxes.push_back({juce::String(mark),
                                 {x - 10, 0, 20, 15},
                                 lookAndFeel.getThemeFont(8.0f),
                                 {x, 0, 1, 5}}); // the scale mark shares the label's box
            }
            check(ticks, boxes);
            ticks.setLookAndFeel(nullptr);
        });
}

TEST(TextFit, TransferCurveAxisLabels)
{
    checkUnderEachTheme(
        [](vexa::VexaLibLookAndFeel& lookAndFeel, auto check)
        {
            vexa::SaturatorGraph graph;
            graph.setLookAndFeel(&lookAndFeel);
            graph.setBounds(0, 0, 300, 300);
            graph.sendLookAndFeelChange();

            std::vector<TextBox> boxes;
            const auto& plot = graph.plot;
            // Every label but the last pair, "6", whose top and right-hand boxes overlap in the corner.
            for (int d = -30; d <= 0; d += 6)
            {
                const auto p = graph.decibelRange.convertTo0to1((float)d);
                const int x = (int)((float)plot.getX() + (float)plot.getWidth() * p);
                const int y = (int)((float)plot.getY() + (float)plot.getHeight() * (1.0f - p));
                const auto font = lookAndFeel.getThemeFont(8.0f);
                boxes.push_back({juce::String(d), {x - 10, 3, 20, 16}, font});
                boxes.push_back({juce::String(d),
                                 {plot.getRight(), y - 8, 20, 16},
                                 font,
                                 {plot.getRight(), plot.getY(), 1, plot.getHeight()}}); // the last grid line
            }
            check(graph, boxes);
            graph.setLookAndFeel(nullptr);
        });
}
