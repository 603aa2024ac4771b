// The parameter knob: layouts, typed values through the label's real editor, host changes while
// typing, and drags through a real window.
#include "ComponentTestSupport.h"

#include "components/Knob.h"
#include "support/ParameterStateHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace
{
/** One float parameter "gain" (-18 to 0 dB) whose text-to-value reads "nan" and "inf" as such, as a
    careless parameter would. */
class OneParameterProcessor : public testsupport::ParameterStateHost
{
public:
    // Gives the one-parameter layout to ParameterStateHost; the state and the gesturesBegun and
    // gesturesEnded counters used below come from there.
    OneParameterProcessor() : testsupport::ParameterStateHost(makeLayout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        // Range -18 to 0 dB, default -6. The text function prints one decimal and " dB", so -12.5
        // shows "-12.5 dB". The parse uses strtod, so text after the number such as " dB" is
        // ignored, and "nan", "inf" and "-inf" come through as non-finite floats.
        return {std::make_unique<juce::AudioParameterFloat>(
            juce::ParameterID{"gain", 1}, "Gain", juce::NormalisableRange<float>(-18.0f, 0.0f), -6.0f,
            juce::AudioParameterFloatAttributes()
                .withStringFromValueFunction([](float v, int) { return juce::String(v, 1) + " dB"; })
                .withValueFromStringFunction(
                    [](const juce::String& t)
                    { return static_cast<float>(std::strtod(t.toRawUTF8(), nullptr)); }))};
    }

    // Dereferenced without a check; the layout always holds "gain".
    juce::RangedAudioParameter& gain() { return *state.getParameter("gain"); }
    // Turns the normalised value back into dB; the default, normalised 2/3, gives -18 + 2/3 x 18 =
    // -6.
    float gainValue() { return gain().convertFrom0to1(gain().getValue()); }
};

using Layout = vexa::params::Knob::Layout;

/** The knob on its own: its value label's editor is typed into with no change message, as a focused
    editor gets (an editor without keyboard focus closes at its first change message, and a window on
    a display shared with other tests cannot keep the focus). */
struct KnobFixture : testing::Test
{
    juce::TextEditor& openEditor()
    {
        // Opened directly rather than by a click, so no keyboard focus is involved.
        knob.valueLabel.showEditor();
        auto* editor = knob.valueLabel.getCurrentTextEditor();
        // Throws rather than asserting so the helper can return a reference; the test framework
        // reports the exception as a failure.
        if (editor == nullptr)
            throw std::runtime_error("no editor");
        return *editor;
    }

    /** Types into the value label the way a user does: a click opens the editor, Return closes it. */
    void type(const juce::String& text)
    {
        // false sends no change message, so the editor stays open until hideEditor(false) commits
        // the text as Return would.
        openEditor().setText(text, false);
        knob.valueLabel.hideEditor(false);
    }

    void setFromHost(float dB)
    {
        // Sets through the normalised value as a host would, then pumps so the slider and label
        // can follow.
        processor.gain().setValueNotifyingHost(processor.gain().convertTo0to1(dB));
        comptest::pump();
    }

    OneParameterProcessor processor;
    vexa::params::Knob knob{"Gain", "gain", processor.state, Layout::rotary};
};
} // namespace

TEST_F(KnobFixture, ShowsTheParameterAndFollowsTheHost)
{
    EXPECT_EQ(knob.nameLabel.getText(), "Gain");
    // The default -6 is shown through the parameter's own text function.
    EXPECT_EQ(knob.valueLabel.getText(), "-6.0 dB");
    EXPECT_EQ(knob.slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    // The knob shows its value in valueLabel, not in the slider's text box.
    EXPECT_EQ(knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);

    setFromHost(-12.5f);
    EXPECT_DOUBLE_EQ(knob.slider.getValue(), -12.5);
    EXPECT_EQ(knob.valueLabel.getText(), "-12.5 dB");
}

TEST_F(KnobFixture, TypedValuesSetTheParameterInOneGesture)
{
    struct Case
    {
        const char* typed;
        float expected;
        int gestures;
        const char* shown;
    };
    // Each case starts from the value the one before left: "-3.5" after "-3,5" changes nothing, so
    // no gesture; "nan", "inf" and "-inf" after the clamped "-40" keep -18 with no gesture; "4"
    // clamps to 0.
    const Case cases[] = {
        {"-3,5", -3.5f, 1, "-3.5 dB"},   {"-3.5", -3.5f, 0, "-3.5 dB"},  // the same value sets nothing
        {"-12", -12.0f, 1, "-12.0 dB"},  {"-40", -18.0f, 1, "-18.0 dB"}, // clamped to the range
        {"nan", -18.0f, 0, "-18.0 dB"},  {"inf", -18.0f, 0, "-18.0 dB"},
        {"-inf", -18.0f, 0, "-18.0 dB"}, {"4", 0.0f, 1, "0.0 dB"},
    };
    for (const auto& c : cases)
    {
        // The gestures counted per typed value, with begun equal to ended afterwards, show that
        // each commit opens and closes at most one gesture.
        const auto gesturesBefore = processor.gesturesBegun;
        type(c.typed);
        EXPECT_FLOAT_EQ(processor.gainValue(), c.expected) << c.typed;
        EXPECT_DOUBLE_EQ(knob.slider.getValue(), c.expected) << c.typed;
        EXPECT_EQ(processor.gesturesBegun - gesturesBefore, c.gestures) << c.typed;
        EXPECT_EQ(processor.gesturesBegun, processor.gesturesEnded) << c.typed;
        EXPECT_EQ(knob.valueLabel.getText(), c.shown) << c.typed;
        // Each commit must also close the editor.
        EXPECT_FALSE(knob.valueLabel.isBeingEdited());
    }
}

TEST_F(KnobFixture, HostChangesWhileTypingKeepTheEditorAndTheTyping)
{
    // Text typed but not yet committed.
    openEditor().setText("-9", false);

    // The host changes the value while the editor is open: the editor stays with "-9" and the
    // slider follows the host to -2.
    setFromHost(-2.0f);
    ASSERT_TRUE(knob.valueLabel.isBeingEdited());
    EXPECT_EQ(knob.valueLabel.getCurrentTextEditor()->getText(), "-9");
    EXPECT_DOUBLE_EQ(knob.slider.getValue(), -2.0);

    // Committing afterwards sets -9 over the host's -2.
    knob.valueLabel.hideEditor(false);
    comptest::pump();
    EXPECT_FLOAT_EQ(processor.gainValue(), -9.0f);
    EXPECT_EQ(knob.valueLabel.getText(), "-9.0 dB");
}

TEST_F(KnobFixture, AfterADiscardedEditTheLabelShowsWhatTheHostSetMeanwhile)
{
    openEditor().setText("-9", false);
    setFromHost(-2.0f);
    ASSERT_TRUE(knob.valueLabel.isBeingEdited());

    // Discarding drops the typed -9, and the label shows the -2 the host set meanwhile.
    knob.valueLabel.hideEditor(true); // Escape
    comptest::pump();
    EXPECT_FLOAT_EQ(processor.gainValue(), -2.0f);
    EXPECT_EQ(knob.valueLabel.getText(), "-2.0 dB");
}

TEST_F(KnobFixture, TooltipsAndColoursGoToTheParts)
{
    // The tooltip is handed to the slider and both labels, and none is kept on the knob itself.
    knob.setTooltip("Input gain");
    EXPECT_TRUE(knob.getTooltip().isEmpty());
    EXPECT_EQ(knob.slider.getTooltip(), "Input gain");
    EXPECT_EQ(knob.nameLabel.getTooltip(), "Input gain");
    EXPECT_EQ(knob.valueLabel.getTooltip(), "Input gain");

    // Colours set on the knob reach the slider and both labels through findColour.
    knob.setColour(juce::Slider::thumbColourId, juce::Colours::red);
    knob.setColour(juce::Label::textColourId, juce::Colours::green);
    EXPECT_EQ(knob.slider.findColour(juce::Slider::thumbColourId), juce::Colours::red);
    EXPECT_EQ(knob.nameLabel.findColour(juce::Label::textColourId), juce::Colours::green);
    EXPECT_EQ(knob.valueLabel.findColour(juce::Label::textColourId), juce::Colours::green);
}

TEST(Knob, AnUnknownParameterLeavesTheSliderUnbound)
{
    OneParameterProcessor processor;
    // With no "gain" binding, moving the slider to 0.5 leaves gain at -6, and the label shows the
    // slider's own text "0.500" rather than dB.
    vexa::params::Knob knob("Other", "missing", processor.state, Layout::rotary);
    knob.slider.setValue(0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(processor.gainValue(), -6.0f);
    EXPECT_EQ(knob.valueLabel.getText(), "0.500");
}

TEST(Knob, CommaValueSliderReadsACommaAsAPoint)
{
    vexa::params::CommaValueSlider slider;
    slider.setRange(-10.0, 10.0);
    // A comma and a point both parse as the decimal separator.
    EXPECT_DOUBLE_EQ(slider.getValueFromText("-3,25"), -3.25);
    EXPECT_DOUBLE_EQ(slider.getValueFromText("-3.25"), -3.25);
}

TEST(Knob, Layouts)
{
    struct Case
    {
        Layout layout;
        int w, h;
        juce::Rectangle<int> slider, name, value;
        bool valueVisible;
    };
    // Rotary: two 15-pixel labels under a 10-pixel gap, the slider a square of what is left,
    // centred, so 80 x 100 gives 60 at x 10 and 80 x 40 gives an empty slider at (40, 0). Row:
    // name 100, value 50, slider the rest. Stacked 60 x 30 hides the value; 61 x 31 shows it,
    // overlapping the name.
    const Case cases[] = {
        {Layout::rotary, 80, 100, {10, 0, 60, 60}, {0, 70, 80, 15}, {0, 85, 80, 15}, true},
        {Layout::rotary, 50, 100, {0, 0, 50, 50}, {0, 60, 50, 15}, {0, 75, 50, 15}, true},
        {Layout::rotary, 80, 40, {40, 0, 0, 0}, {0, 10, 80, 15}, {0, 25, 80, 15}, true},
        {Layout::row, 300, 20, {100, 0, 150, 20}, {0, 0, 100, 20}, {250, 0, 50, 20}, true},
        {Layout::stacked, 60, 30, {0, 15, 60, 15}, {0, 0, 60, 15}, {}, false},
        {Layout::stacked, 61, 31, {0, 15, 61, 15}, {0, 0, 41, 15}, {20, 0, 41, 15}, true},
    };
    // A fresh processor and knob for each case, so no layout carries over.
    for (const auto& c : cases)
    {
        OneParameterProcessor processor;
        vexa::params::Knob knob("Gain", "gain", processor.state, c.layout);
        knob.setSize(c.w, c.h);
        const auto what = juce::String((int)c.layout) + " " + juce::String(c.w) + "x" + juce::String(c.h);
        EXPECT_EQ(knob.slider.getBounds(), c.slider) << what;
        EXPECT_EQ(knob.nameLabel.getBounds(), c.name) << what;
        EXPECT_EQ(knob.valueLabel.isVisible(), c.valueVisible) << what;
        if (c.valueVisible)
        {
            EXPECT_EQ(knob.valueLabel.getBounds(), c.value) << what;
        }
    }

    // The name's justification first, then the value's.
    const std::pair<Layout, std::pair<juce::Justification, juce::Justification>> justifications[] = {
        {Layout::rotary, {juce::Justification::centred, juce::Justification::centred}},
        {Layout::row, {juce::Justification::right, juce::Justification::centred}},
        {Layout::stacked, {juce::Justification::left, juce::Justification::right}}};
    for (const auto& [layout, expected] : justifications)
    {
        OneParameterProcessor processor;
        vexa::params::Knob knob("Gain", "gain", processor.state, layout);
        EXPECT_EQ(knob.nameLabel.getJustificationType(), expected.first);
        EXPECT_EQ(knob.valueLabel.getJustificationType(), expected.second);
        EXPECT_EQ(knob.slider.getSliderStyle(), layout == Layout::rotary ? juce::Slider::RotaryVerticalDrag
                                                                         : juce::Slider::LinearHorizontal);
    }
}

TEST(Knob, ShortRotaryKnobsGiveTheSliderNothing)
{
    // Heights up to 40 leave no room past the two labels and the gap, so the slider must be 0 x 0,
    // never negative.
    for (int h : {0, 1, 20, 39, 40})
    {
        OneParameterProcessor processor;
        vexa::params::Knob knob("Gain", "gain", processor.state, Layout::rotary);
        knob.setSize(80, h);
        EXPECT_EQ(knob.slider.getWidth(), 0) << h;
        EXPECT_EQ(knob.slider.getHeight(), 0) << h;
    }
}

//==============================================================================
// Drawing and drags under each look and feel, in a real window on the test display.
struct KnobWindow : testing::TestWithParam<comptest::LookAndFeelCase>
{
    // The case's look and feel becomes the default before the knob is built and is also set on the
    // content; the pump lets the window show before SetUp checks it.
    KnobWindow()
    {
        lookAndFeel = GetParam().make();
        juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
        knob = std::make_unique<vexa::params::Knob>("Gain", "gain", processor.state, Layout::rotary);
        window.content.setLookAndFeel(lookAndFeel.get());
        window.content.addAndMakeVisible(*knob);
        knob->setBounds(20, 20, 80, 100);
        comptest::pump(50);
    }

    // The constructor has already built everything; skipping here only skips the body.
    void SetUp() override
    {
        if (!window.ready())
            GTEST_SKIP() << "no display";
    }

    // The knob goes first, then the look and feel is cleared on the content and as the default
    // while lookAndFeel still lives, since members are destroyed after this body.
    ~KnobWindow() override
    {
        knob.reset();
        window.content.setLookAndFeel(nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }

    /** A press, moves and a release through the window's peer, as the display would deliver them. */
    void drag(juce::Point<float> from, std::initializer_list<juce::Point<float>> moves,
              juce::ModifierKeys held)
    {
        auto* peer = window.content.getPeer();
        ASSERT_NE(peer, nullptr);
        // Times start a second ahead of the counter and rise 50 ms per event, so they always
        // increase.
        auto time = juce::Time::getMillisecondCounter() + 1000;
        const auto send = [&](juce::Point<float> at, juce::ModifierKeys mods)
        {
            // The global modifiers are set with each event, so code that reads them sees the same
            // buttons as the event.
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                   juce::MouseInputSource::defaultPressure, 0.0f, time += 50);
        };
        const auto down = held.withFlags(juce::ModifierKeys::leftButtonModifier);
        // A move with only the held keys, a press at the same point, each move with the left
        // button down, then a release at the last move, or at the start when there are no moves.
        send(from, held);
        send(from, down);
        for (auto at : moves)
            send(at, down);
        send(moves.size() > 0 ? *(moves.end() - 1) : from, held);
        comptest::pump();
    }

    // The slider's value as a proportion of its length, 0 to 1.
    double proportion() const { return knob->slider.valueToProportionOfLength(knob->slider.getValue()); }

    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    OneParameterProcessor processor;
    comptest::PeerWindow window{{100, 100, 120, 140}};
    std::unique_ptr<vexa::params::Knob> knob;
};

TEST_P(KnobWindow, DrawsWithoutCrashAndColoursTheValue)
{
    const auto image = comptest::snapshot(window.content);
    EXPECT_EQ(image.getWidth(), 120);
    if (GetParam().isLibrary)
    {
        EXPECT_EQ(knob->valueLabel.findColour(juce::Label::textColourId),
                  lookAndFeel->findColour(vexa::VexaLibLookAndFeel::highlightedTextColourId));
    }
    else
    {
        EXPECT_EQ(knob->valueLabel.findColour(juce::Label::textColourId),
                  lookAndFeel->findColour(juce::Label::textColourId));
    }
}

// Three upward moves total 50 pixels, and 50 / 250 = 0.2 of the length. The second drag, 25 down
// from the centre, takes 0.1 off, leaving start + 0.1, which is what 25 / 250 gives.
TEST_P(KnobWindow, PlainDragMovesByDistanceOver250Pixels)
{
    const auto start = proportion();
    const juce::Point<float> centre{60.0f, 50.0f};
    drag(centre, {centre.translated(0, -10), centre.translated(0, -30), centre.translated(0, -50)}, {});
    EXPECT_NEAR(proportion() - start, 50.0 / 250.0, 1e-6);
    // Range and parameter are both linear here, so the normalised value equals the proportion.
    EXPECT_NEAR(processor.gain().getValue(), proportion(), 1e-6);
    EXPECT_EQ(knob->valueLabel.getText(), knob->slider.getTextFromValue(knob->slider.getValue()));
    // One drag makes one gesture, begun and ended.
    EXPECT_EQ(processor.gesturesBegun, 1);
    EXPECT_EQ(processor.gesturesEnded, 1);

    drag(centre, {centre.translated(0, 25)}, {});
    EXPECT_NEAR(proportion() - start, 25.0 / 250.0, 1e-6);
}

TEST_P(KnobWindow, CtrlDragIsAVelocityDrag)
{
    // Each move adds 0.2 x sensitivity x (1 + sin(pi x (1.5 + min(0.5, offset + (speed - threshold) /
    // 200)))), with sensitivity 2, threshold 1 and offset 0.001.
    const auto step = [](double pixels) {
        return 0.4 *
               (1.0 + std::sin(juce::MathConstants<double>::pi * (1.5 + 0.001 + (pixels - 1.0) / 200.0)));
    };

    const auto start = proportion();
    const juce::Point<float> centre{60.0f, 50.0f};
    drag(centre, {centre.translated(0, -10), centre.translated(0, -30)}, juce::ModifierKeys::ctrlModifier);
    // The first move covers 10 pixels, the second 30 - 10 = 20.
    EXPECT_NEAR(proportion() - start, step(10.0) + step(20.0), 1e-6);
    EXPECT_NEAR(processor.gain().getValue(), proportion(), 1e-6);
}

// Each instance is named by its look-and-feel case's name.
INSTANTIATE_TEST_SUITE_P(LookAndFeels, KnobWindow, testing::ValuesIn(comptest::lookAndFeelCases()),
                         [](const auto& testInfo) { return testInfo.param.name; });
