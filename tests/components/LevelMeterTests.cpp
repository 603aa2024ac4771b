/*
 * Tests the level meter, its numeric readout and its tick scale against a hand-filled Processor
 * channel. Each test stores raw values in the channel's fields and calls timerCallback so the
 * meter samples them. It then renders the component and checks pixels or text. The expected
 * positions follow one mapping: level to decibels to a skewed proportion of the meter's length,
 * with RMS drawn 3 dB above its value. Timers are ticked by hand, so each test decides when the
 * meter reads the channel.
 */
#include "GraphTestSupport.h"
#include "components/LevelMeter.h"
#include "lookandfeel/ClassicTheme.h"
#include "lookandfeel/NightTheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace
{
using vexa::temp::LevelMeter;
using vexa::temp::LevelMeterPeakValue;
using vexa::temp::LevelMeterTicks;

// Non-finite inputs, used throughout to check that the scale, the meter and the readouts show them
// as the floor or as empty bars.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

// Readout text expected when a level has no finite value above the floor: a minus sign followed by
// the character with this code.
const juce::String minusInfinity = "-" + juce::String::charToString((juce::juce_wchar)0x221E);

using graphtest::render;

// Switches only the RMS bar and the held-peak line and leaves every other option at its default,
// so pixel checks see fewer overlapping layers.
LevelMeter::Options barsOnly(bool showRms, bool showPeakHold)
{
    LevelMeter::Options options;
    options.showRms = showRms;
    options.showPeakHold = showPeakHold;
    return options;
}

/** A channel at 48 kHz, a meter 10 by 200 on it, under the Classic theme. */
struct MeterFixture : testing::Test
{
    // The channel must be prepared before getWindowLength is read. Tests store mean square times
    // window in sumSquares to get a chosen RMS, because the meter divides by that window.
    MeterFixture()
    {
        channel.prepare(48000.0);
        window = (float)channel.getWindowLength();
    }

    ~MeterFixture() override
    {
        // Detaches the theme from the meter while both still exist; makeMeter may never have run,
        // hence the null check.
        if (meter != nullptr)
            meter->setLookAndFeel(nullptr);
    }

    // Replaces any earlier meter, so a loop can build a fresh meter per case on the same channel.
    LevelMeter& makeMeter(LevelMeter::Options options, int w = 10, int h = 200)
    {
        meter = std::make_unique<LevelMeter>(&channel, options);
        meter->setLookAndFeel(&lookAndFeel);
        meter->setSize(w, h);
        return *meter;
    }

    juce::Colour colour(int id) const { return lookAndFeel.findColour(id); }

    vexa::ClassicTheme lookAndFeel;
    LevelMeter::Processor channel;
    float window = 0.0f;
    std::unique_ptr<LevelMeter> meter;
};

/** A level field whose load lets the "audio thread" write before the caller acts on what it read. */
struct RacingField
{
    // Returns the value it read, but runs writeAfterLoad first. A caller acting on that read then
    // finds the field already changed, as if another thread had written in between.
    double load(std::memory_order) const
    {
        const auto seen = value;
        if (writeAfterLoad)
            writeAfterLoad();
        return seen;
    }
    void store(double v, std::memory_order) { value = v; }
    // Because the compare is bitwise, a stored NaN matches an expected NaN even though NaN == NaN
    // is false, so a NaN field can still be swapped out.
    bool compare_exchange_strong(double& expected, double desired, std::memory_order)
    {
        if (std::memcmp(&value, &expected, sizeof value) == 0) // bitwise, as std::atomic compares
        {
            value = desired;
            return true;
        }
        // On failure the caller's expected value is refreshed with what is stored, as with the
        // atomic interface.
        expected = value;
        return false;
    }

    double value = 0.0;
    std::function<void()> writeAfterLoad;
};
} // namespace

// The expected proportions fit ((dB + 60) / 60) squared, clamped to 0..1. For example, -6 dB gives
// (54/60)^2 = 0.81 and -20 dB gives (40/60)^2 = 0.444; above 0 dB clamps to 1, while NaN and
// anything below -60 give 0.
TEST(DecibelScale, SkewedFromMinus60ToZero)
{
    vexa::temp::DecibelMeterBase scale;
    struct Case
    {
        float decibels, expected;
    };
    for (const auto c : {Case{0.0f, 1.0f}, Case{-6.0f, 0.81f}, Case{-20.0f, 0.4444444f}, Case{-60.0f, 0.0f},
                         Case{-100.0f, 0.0f}, Case{6.0f, 1.0f}, Case{std::nanf(""), 0.0f}})
        EXPECT_NEAR(scale.proportionOf(c.decibels), c.expected, 1e-6f) << c.decibels;

    // levelToDecibels floors at -100 dB: zero, 1e-7 (-140 dB), NaN and infinity all give the
    // floor, while 0.5 gives 20 log10 0.5.
    EXPECT_EQ(vexa::temp::levelToDecibels(0.0), -100.0f);
    EXPECT_EQ(vexa::temp::levelToDecibels(1.0e-7), -100.0f);
    EXPECT_EQ(vexa::temp::levelToDecibels(notANumber), -100.0f);
    EXPECT_EQ(vexa::temp::levelToDecibels(infinite), -100.0f);
    EXPECT_NEAR(vexa::temp::levelToDecibels(0.5), -6.0206f, 1e-4f);
}

TEST_F(MeterFixture, LevelBoundsForEachOrientation)
{
    struct Case
    {
        int w, h;
        bool inverted, isRms;
        float level;
        juce::Rectangle<int> expected;
    };
    // Heights are the proportion times 200, truncated. A level of 0.5 is -6.02 dB, proportion
    // 0.809 and 161.9 px, so the bar is 161 high from y 39. The RMS case sits 3 dB higher: -3.02
    // dB gives 0.902, so 180 px. Inverted bars hang from the top or end at the right edge, and an
    // inverted level of 0 fills the meter.
    const Case cases[] = {
        {10, 200, false, false, 1.0f, {0, 0, 10, 200}},
        {10, 200, false, false, 0.5f, {0, 39, 10, 161}},
        {10, 200, false, false, 0.1f, {0, 112, 10, 88}},
        {10, 200, false, false, 0.001f, {0, 200, 10, 0}},
        {10, 200, false, true, 0.5f, {0, 20, 10, 180}},
        {10, 200, true, false, 0.5f, {0, 0, 10, 39}},
        {10, 200, true, true, 0.5f, {0, 0, 10, 39}},
        {200, 10, false, false, 0.5f, {0, 0, 161, 10}},
        {200, 10, true, false, 0.5f, {162, 0, 38, 10}},
        {200, 10, true, false, 0.0f, {0, 0, 200, 10}},
        {10, 200, false, false, (float)notANumber, {0, 200, 10, 0}},
        {10, 200, false, true, (float)infinite, {0, 200, 10, 0}},
    };
    // A new meter per case, since the size decides how the bar lies and inverted is an option.
    for (const auto& c : cases)
    {
        LevelMeter::Options options;
        options.inverted = c.inverted;
        auto& m = makeMeter(options, c.w, c.h);
        EXPECT_EQ(m.getLevelBounds(c.isRms, c.level), c.expected)
            << c.w << "x" << c.h << " inverted " << c.inverted << " rms " << c.isRms << " level " << c.level;
    }
}

TEST_F(MeterFixture, PeakBarTopFollowsTheLevel)
{
    auto& m = makeMeter(barsOnly(false, false));
    const auto background = colour(vexa::VexaLibLookAndFeel::backgroundColourId);
    const auto bar = colour(LevelMeter::barColourId);

    struct Case
    {
        double peak;
        int top; // 200: no bar
    };
    // Each case gives the first bar row. The pixel above it must be background and the bottom row
    // bar, unless top is 200. -70 dB is below the -60 dB floor, so it draws nothing, like 0, NaN
    // and infinity.
    for (const auto c : {Case{1.0, 0}, Case{0.5, 39}, Case{0.1, 112}, Case{std::pow(10.0, -70.0 / 20.0), 200},
                         Case{0.0, 200}, Case{notANumber, 200}, Case{infinite, 200}})
    {
        channel.peak.store(c.peak);
        // The meter reads the channel only on a tick, so each stored peak takes effect here.
        m.timerCallback();
        const auto image = render(m);
        if (c.top > 0)
        {
            EXPECT_EQ(image.getPixelAt(5, c.top - 1), background) << c.peak;
        }
        if (c.top < 200)
        {
            EXPECT_EQ(image.getPixelAt(5, c.top), bar) << c.peak;
        }
        EXPECT_EQ(image.getPixelAt(5, 199), c.top < 200 ? bar : background) << c.peak;
    }
}

TEST_F(MeterFixture, FullScaleSineFillsTheMeterWithTheRmsBarOnTop)
{
    auto& m = makeMeter(LevelMeter::Options{});
    channel.peak.store(1.0);
    channel.heldPeak.store(1.0);
    // Mean square 0.5, as for a full-scale sine, gives RMS 0.707 (-3 dB). Drawn 3 dB higher it
    // reaches 0 dB, so the RMS bar starts within a pixel of the top, just under the held-peak
    // line.
    channel.sumSquares.store(0.5f * window);
    m.timerCallback();
    const auto image = render(m);

    EXPECT_EQ(image.getPixelAt(5, 0), colour(LevelMeter::peakHoldColourId)); // held-peak line at the top
    EXPECT_EQ(image.getPixelAt(5, 1), colour(LevelMeter::barColourId));      // RMS bar within a pixel
    EXPECT_EQ(image.getPixelAt(5, 150), colour(LevelMeter::barColourId));
}

TEST_F(MeterFixture, OverFullScaleEverythingTurnsToTheWarningColour)
{
    auto& m = makeMeter(LevelMeter::Options{});
    // A peak above 1.0 turns every layer to the over colour, not only the part above full scale.
    // That includes the RMS bar at y 150, whose level is 0.5.
    channel.peak.store(1.2);
    channel.heldPeak.store(1.2);
    channel.sumSquares.store(0.25f * window); // RMS 0.5
    m.timerCallback();
    const auto image = render(m);

    const auto over = colour(LevelMeter::overColourId);
    EXPECT_EQ(image.getPixelAt(5, 0), over);   // held-peak line
    EXPECT_EQ(image.getPixelAt(5, 10), over);  // peak bar above the RMS bar
    EXPECT_EQ(image.getPixelAt(5, 150), over); // RMS bar
}

TEST_F(MeterFixture, PeakBarIsDarkerBesideAnRmsBarAndTheRmsBarNeverRisesAboveIt)
{
    auto& m = makeMeter(barsOnly(true, false));
    const auto bar = colour(LevelMeter::barColourId);

    // Peak 0.5 has its top at y 39, far above the RMS bar drawn at -17 dB. Row 39 therefore shows
    // the peak bar in its darker shade, and the bottom row shows the RMS bar in the plain bar
    // colour.
    channel.peak.store(0.5);
    channel.sumSquares.store(0.01f * window); // RMS 0.1, drawn at -17 dB
    m.timerCallback();
    auto image = render(m);
    EXPECT_EQ(image.getPixelAt(5, 39), bar.darker(0.4f));
    EXPECT_EQ(image.getPixelAt(5, 199), bar);

    channel.peak.store(0.1); // RMS drawn 3 dB higher than the peak bar: clipped to it
    channel.sumSquares.store(0.01f * window);
    m.timerCallback();
    image = render(m);
    // The peak bar's top at -20 dB is y 112. The RMS bar would start higher but stops there, so
    // row 111 stays background and row 112 has the plain bar colour.
    EXPECT_EQ(image.getPixelAt(5, 111), colour(vexa::VexaLibLookAndFeel::backgroundColourId));
    EXPECT_EQ(image.getPixelAt(5, 112), bar);
}

TEST_F(MeterFixture, TimerWritesRmsAndClearsSmallAndNonFiniteValues)
{
    auto& m = makeMeter(LevelMeter::Options{});
    // RMS is the square root of sumSquares over the window, so 0.25 gives 0.5 and 0.36 gives 0.6.
    // The tick writes both back into the channel and into the meter's own fields.
    channel.sumSquares.store(0.25f * window);
    channel.maxSumSquares.store(0.36f * window);
    // 5e-5 lies below the 1e-4 floor and heldPeak is NaN, so both are zeroed in the channel, while
    // maxPeak 0.8 passes through unchanged.
    channel.peak.store(5.0e-5);
    channel.heldPeak.store(notANumber);
    channel.maxPeak.store(0.8);
    m.timerCallback();

    EXPECT_NEAR(channel.rms.load(), 0.5, 1e-6);
    EXPECT_NEAR(channel.maxRms.load(), 0.6, 1e-6);
    EXPECT_EQ(channel.peak.load(), 0.0);
    EXPECT_EQ(channel.heldPeak.load(), 0.0);
    EXPECT_EQ(channel.maxPeak.load(), 0.8);
    EXPECT_NEAR(m.rms, 0.5, 1e-6);
    EXPECT_NEAR(m.maxRms, 0.6, 1e-6);
    EXPECT_EQ(m.maxPeak, 0.8);

    // Silence: everything below 1e-4 is cleared in the channel, the bars are empty.
    channel.sumSquares.store(1.0e-9f * window);
    // A mean square of 1e-9 gives RMS of about 3.2e-5, under the floor like maxPeak 9e-5, so the
    // tick clears them all.
    channel.maxSumSquares.store(1.0e-9f * window);
    channel.maxPeak.store(9.0e-5);
    m.timerCallback();
    EXPECT_EQ(channel.rms.load(), 0.0);
    EXPECT_EQ(channel.maxRms.load(), 0.0);
    EXPECT_EQ(channel.maxPeak.load(), 0.0);
    const auto image = render(m);
    EXPECT_EQ(image.getPixelAt(5, 199), colour(vexa::VexaLibLookAndFeel::backgroundColourId));

    // Levels that are not numbers (NaN audio upstream) show as the floor.
    channel.peak.store(infinite);
    channel.maxPeak.store(infinite);
    channel.sumSquares.store(std::numeric_limits<float>::quiet_NaN());
    m.timerCallback();
    EXPECT_EQ(m.peak, 0.0);
    EXPECT_EQ(m.maxPeak, 0.0);
    EXPECT_EQ(m.rms, 0.0);
}

TEST(LevelMeterReset, ValueWrittenByTheAudioThreadMeanwhileSurvives)
{
    RacingField field;
    // zeroIfBelowFloor loads 5e-5, then the simulated audio write sets 0.7 before the swap. The
    // swap compares against the loaded value and fails, so the new level stays.
    field.value = 5.0e-5;
    field.writeAfterLoad = [&field] { field.value = 0.7; };
    vexa::temp::zeroIfBelowFloor(field);
    EXPECT_EQ(field.value, 0.7);

    field.writeAfterLoad = nullptr;
    // With no racing write, values below the floor and NaN go to zero, while 1e-4 and above stay.
    // The NaN case relies on the bitwise compare.
    const std::pair<double, double> cases[] = {
        {5.0e-5, 0.0}, {notANumber, 0.0}, {1.0e-4, 1.0e-4}, {0.3, 0.3}};
    for (const auto& [before, after] : cases)
    {
        field.value = before;
        vexa::temp::zeroIfBelowFloor(field);
        EXPECT_EQ(field.value, after) << before;
    }
}

TEST(LevelMeterRepaint, OnlyAChangeOrDisablingRepaintsTheMeterInItsWindow)
{
    struct CountingMeter : LevelMeter
    {
        using LevelMeter::LevelMeter;
        // Counts paints so the test can tell whether a tick led to a repaint.
        void paint(juce::Graphics& g) override
        {
            ++paints;
            LevelMeter::paint(g);
        }
        int paints = 0;
    };

    LevelMeter::Processor channel;
    channel.prepare(48000.0);
    CountingMeter meter(&channel, LevelMeter::Options{});
    // With the meter's own timer stopped, only the hand-made ticks below sample the channel.
    meter.stopTimer(); // ticked by hand below
    meter.setBounds(50, 50, 10, 200);
    // On the desktop the meter has a real window, so repaint requests turn into paint calls only
    // while the message loop runs.
    meter.addToDesktop(0);
    meter.setVisible(true);
    // Ticks the given number of times, then runs the message loop for 150 ms so any requested
    // repaint lands in paints.
    const auto ticksThenPaints = [&meter](int ticks)
    {
        meter.paints = 0;
        for (int i = 0; i < ticks; ++i)
            meter.timerCallback();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(150);
        return meter.paints;
    };

    // The window's own first paints (mapping, exposure) come when a busy X server gets to them: count
    // only after they have come and stopped.
    const auto settle = [&meter]
    {
        auto* messages = juce::MessageManager::getInstance();
        // Waits up to 5 s for the first paint, then until 300 ms pass with no paint, giving up
        // after another 5 s.
        testsupport::pumpUntil([&meter] { return meter.paints != 0; }, 5000);
        for (int quiet = 0, waited = 0; quiet < 300 && waited < 5000; waited += 50)
        {
            meter.paints = 0;
            messages->runDispatchLoopUntil(50);
            quiet = meter.paints == 0 ? quiet + 50 : 0;
        }
    };

    channel.peak.store(0.5);
    settle();
    // The first tick after storing 0.5 changes the meter; the second settle absorbs that repaint
    // before steady ticks are counted.
    ticksThenPaints(1);
    settle();
    EXPECT_EQ(ticksThenPaints(3), 0); // steady levels
    channel.peak.store(0.4);
    EXPECT_GT(ticksThenPaints(1), 0);
    meter.paints = 0;
    // Disabling must repaint even with unchanged levels, since a disabled meter draws its bars
    // empty.
    meter.setEnabled(false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(150);
    EXPECT_GT(meter.paints, 0);
    meter.removeFromDesktop();
}

TEST(LevelMeterSource, NullSourceIsSkipped)
{
    // With a null channel, the tick and the paint run without reading it and the meter's levels
    // stay at zero.
    LevelMeter meter(nullptr, LevelMeter::Options{});
    meter.setSize(10, 100);
    meter.timerCallback();
    EXPECT_EQ(meter.peak, 0.0);
    EXPECT_EQ(meter.maxRms, 0.0);
    render(meter);
}

TEST_F(MeterFixture, ReadoutTextFromTheMeterMaxima)
{
    auto& m = makeMeter(LevelMeter::Options{});
    struct Case
    {
        int mode;
        double value;
        juce::String text;
    };
    // Texts are decibels to one decimal. 1.2 is 20 log10 1.2 = 1.58, shown as 1.6; 0.99999 shows
    // 0.0 with no sign; 1e-6 (-120 dB) clamps to -100. For RMS, 3 dB is added only above 0.01, so
    // 0.5 gives -6.02 + 3 = -3.0.
    const Case cases[] = {
        {0, 0.0, minusInfinity},
        {0, 1.0, "0.0"},
        {0, 0.99999, "0.0"},
        {0, 1.2, "1.6"},
        {0, std::pow(10.0, -70.0 / 20.0), "-70.0"},
        {0, 1.0e-6, "-100.0"},
        {0, notANumber, minusInfinity},
        {0, infinite, minusInfinity},
        {1, 0.005, "-46.0"}, // no +3 at or below 0.01
        {1, 0.5, "-3.0"},
        {1, 0.0, minusInfinity},
    };
    for (const auto& c : cases)
    {
        // Mode 0 reads the meter's maxPeak and mode 1 its maxRms. The value is written to the
        // meter directly, skipping the channel, and the readout's own tick formats it.
        LevelMeterPeakValue readout(&m, c.mode);
        (c.mode == 0 ? m.maxPeak : m.maxRms) = c.value;
        readout.timerCallback();
        EXPECT_EQ(readout.getText(), c.text) << c.mode << " " << c.value;
    }
}

TEST_F(MeterFixture, ReadoutWithoutMeterKeepsItsTextAndClickCallsBack)
{
    // The meter starts silent, so the first tick writes the infinity text.
    auto readout = std::make_unique<LevelMeterPeakValue>(&makeMeter(LevelMeter::Options{}), 0);
    readout->timerCallback();
    EXPECT_EQ(readout->getText(), minusInfinity);

    meter.reset(); // the readout's meter goes away
    // With no meter, a tick leaves whatever text was set instead of writing a value.
    readout->setText("kept", juce::dontSendNotification);
    readout->timerCallback();
    EXPECT_EQ(readout->getText(), "kept");

    int clicks = 0;
    readout->onClick = [&clicks] { ++clicks; };
    // A right-button press on the readout runs onClick once.
    readout->mouseDown(comptest::mouseEventAt(*readout, {}, comptest::rightButton));
    EXPECT_EQ(clicks, 1);
}

TEST_F(MeterFixture, DisabledParentEmptiesTheBarsAndDashesTheReadouts)
{
    juce::Component parent;
    parent.setSize(100, 300);
    auto& m = makeMeter(LevelMeter::Options{});
    parent.addAndMakeVisible(m);
    LevelMeterPeakValue readout(&m, 0);
    parent.addAndMakeVisible(readout);

    channel.peak.store(1.0);
    channel.maxPeak.store(1.0);
    m.timerCallback();
    // The parent is disabled after the meter's tick, so the levels are still high. The readout's
    // dash and the empty bar come from the disabled state alone.
    parent.setEnabled(false);
    readout.timerCallback();

    EXPECT_EQ(readout.getText(), "-");
    EXPECT_EQ(render(m).getPixelAt(5, 199), colour(vexa::VexaLibLookAndFeel::backgroundColourId));
}

TEST_F(MeterFixture, TicksLineUpWithTheScale)
{
    auto& m = makeMeter(LevelMeter::Options{}); // 200 high, or 200 wide for the horizontal style
    const juce::Array<int> marks{0, -3, -6, -9, -12, -18, -30, -60};
    // The tick component is 20 taller than the meter, so each expected row is 10 + (1 -
    // proportion) * 200. 0 dB lands at 10, -6 dB at 48, and -60 dB at 210. -3 dB gives proportion
    // (57/60)^2 = 0.9025 and row 29.5, checked at 30.
    const int offsets[] = {10, 30, 48, 66, 82, 112, 160, 210};
    const auto text = colour(vexa::VexaLibLookAndFeel::textColourId);

    struct Case
    {
        int style;
        bool left, right;
    };
    for (const auto c :
         {Case{LevelMeterTicks::marksRight, false, true}, Case{LevelMeterTicks::marksLeft, true, false},
          Case{LevelMeterTicks::marksBoth, true, true}})
    {
        LevelMeterTicks ticks(marks, &m, c.style);
        ticks.setLookAndFeel(&lookAndFeel);
        ticks.setSize(45, 220);
        const auto image = render(ticks);
        for (int i = 0; i < marks.size(); ++i)
        {
            const int y = offsets[i];
            // The labels lean away from the marks' side, so only that side's columns are checked.
            for (const auto& [x, marked] : {std::pair{1, c.left}, std::pair{43, c.right}})
            {
                if (!marked)
                    continue;
                // Each mark is a one-pixel line in the text colour, with transparent rows directly
                // above and below it.
                EXPECT_EQ(image.getPixelAt(x, y), text) << c.style << " " << marks[i];
                EXPECT_EQ(image.getPixelAt(x, y - 1).getAlpha(), 0) << c.style << " " << marks[i];
                EXPECT_EQ(image.getPixelAt(x, y + 1).getAlpha(), 0) << c.style << " " << marks[i];
            }
        }
        ticks.setLookAndFeel(nullptr);
    }

    // Laid flat, the scale runs from the right: x = 220 - offset, so 0 dB is at x 210 and -60 dB
    // at x 10.
    m.setSize(200, 10);
    LevelMeterTicks ticks(marks, &m, LevelMeterTicks::horizontal);
    ticks.setLookAndFeel(&lookAndFeel);
    ticks.setSize(220, 20);
    const auto image = render(ticks);
    for (int i = 0; i < marks.size(); ++i)
    {
        const int x = 220 - offsets[i];
        EXPECT_EQ(image.getPixelAt(x, 2), text) << marks[i];
        EXPECT_EQ(image.getPixelAt(x - 1, 2).getAlpha(), 0) << marks[i];
    }
    ticks.setLookAndFeel(nullptr);
}

TEST(LevelMeterLookAndFeels, EveryPieceDrawsWithEachLookAndFeel)
{
    vexa::ClassicTheme classic;
    vexa::NightTheme night;
    juce::LookAndFeel_V4 plain;

    // Two library themes and JUCE's stock look-and-feel, so each piece is also drawn under a
    // look-and-feel that is not one of the library's themes.
    for (juce::LookAndFeel* lf : std::initializer_list<juce::LookAndFeel*>{&classic, &night, &plain})
    {
        LevelMeter::Processor channel;
        channel.prepare(44100.0);
        channel.peak.store(0.5);
        channel.heldPeak.store(0.7);
        channel.maxPeak.store(0.7);
        channel.sumSquares.store(0.01f * (float)channel.getWindowLength());

        juce::Component parent;
        parent.setLookAndFeel(lf);
        parent.setSize(100, 240);
        LevelMeter meter(&channel, LevelMeter::Options{});
        LevelMeterPeakValue readout(&meter, 0);
        LevelMeterTicks ticks({0, -6, -60}, &meter, LevelMeterTicks::marksBoth);
        parent.addAndMakeVisible(meter);
        parent.addAndMakeVisible(readout);
        parent.addAndMakeVisible(ticks);
        meter.setBounds(0, 30, 10, 200);
        readout.setBounds(20, 0, 40, 15);
        ticks.setBounds(50, 20, 45, 220);

        meter.timerCallback();
        readout.timerCallback();
        // maxPeak 0.7 is 20 log10 0.7 = -3.098 dB, so the text is -3.1 under every look-and-feel.
        EXPECT_EQ(readout.getText(), "-3.1");

        const auto image = render(parent);
        // Row 229 is the meter's bottom row inside the parent. Row 31 is near its top, above the
        // peak bar whose top lies near y 30 + 39.
        EXPECT_NE(image.getPixelAt(5, 229), image.getPixelAt(5, 31)); // a bar over the background
        parent.setLookAndFeel(nullptr);
    }
}
