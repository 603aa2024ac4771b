/*
 * Tests for the stereo level meters: how StereoLevelMeters stacks its readouts above two meters,
 * how InputOutputMeters lays out both pairs with labels and a tick scale, and what they draw and
 * reset. ChannelsFixture supplies four prepared channel processors whose maxima start non-zero, so
 * a reset shows as zero. Tests store values into a channel's atomics, then call the meters' and
 * readouts' timerCallback directly to pull those values in before measuring or snapshotting.
 * ScaledEditorMeters nests the meters in a transformed editor inside a window, so pixel checks see
 * the same rounding a host window at a fractional scale would give.
 */
#include "GraphTestSupport.h"
#include "components/StereoLevelMeters.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using vexa::temp::InputOutputMeters;
using vexa::temp::LevelMeter;
using vexa::temp::StereoLevelMeters;

// The exact text a readout shows after a reset while its input is silent, compared in the
// click-through reset test.
const juce::String minusInfinity = "-" + juce::String::charToString((juce::juce_wchar)0x221E);

/** The processor's four channels at 48 kHz, each with a maximum to reset. */
struct ChannelsFixture : testing::Test
{
    ChannelsFixture()
    {
        // Both stereo processors are prepared at the same rate so every channel has a window
        // length for the sum-of-squares values the gap test stores.
        channels.input.prepare(48000.0);
        channels.output.prepare(48000.0);
        for (auto* channel : all())
        {
            // Non-zero maxima: a reset must bring each of them to exactly 0.0, which the
            // click-through test checks.
            channel->maxPeak.store(0.5);
            channel->maxSumSquares.store(100.0f);
        }
    }

    std::vector<LevelMeter::Processor*> all()
    {
        // Pointers into the fixture's own processor, ordered input left, input right, output left,
        // output right; they stay valid for the fixture's lifetime.
        return {&channels.input.left, &channels.input.right, &channels.output.left, &channels.output.right};
    }

    InputOutputMeters::Processor channels;
};

/** The output panel's meters where the editor has them, in an editor scaled as the GUI scale and the
    host's display scale do, drawn as its window would draw them. */
struct ScaledEditorMeters
{
    ScaledEditorMeters(InputOutputMeters::Processor& channels, float scale)
        : meters(&channels, InputOutputMeters::Options{})
    {
        // The window holds the editor's 820 x 700 after its scale transform, e.g. 615 x 525 at
        // 0.75 and 1025 x 875 at 1.25.
        window.setSize(juce::roundToInt(820.0f * scale), juce::roundToInt(700.0f * scale));
        editor.setLookAndFeel(&lookAndFeel);
        // The editor keeps its unscaled bounds; only the transform on the next line changes its
        // size in the window's pixels.
        editor.setBounds(0, 0, 820, 700);
        editor.setTransform(juce::AffineTransform::scale(scale));
        window.addAndMakeVisible(editor);
        editor.addAndMakeVisible(meters);
        meters.setBounds(610, 370, 190, 280); // the output panel at (590, 310), the meters at (20, 60) in it
    }

    // Runs before any member is destroyed, so the editor never points at the theme after it has
    // gone.
    ~ScaledEditorMeters() { editor.setLookAndFeel(nullptr); }

    // Snapshotting the window rather than the meters applies the editor's transform, so the image
    // is in window pixels.
    juce::Image draw() { return comptest::snapshot(window); }

    /** An area of a component, in the window's pixels. */
    juce::Rectangle<float> inWindow(const juce::Component& component, juce::Rectangle<float> area) const
    {
        // Maps through every transform between the component and the window, giving fractional
        // edges at scales such as 0.75.
        return window.getLocalArea(&component, area);
    }

    std::vector<StereoLevelMeters*> pairs() { return {&meters.inputMeters, &meters.outputMeters}; }
    std::vector<LevelMeter*> allMeters()
    {
        return {&meters.inputMeters.leftMeter, &meters.inputMeters.rightMeter, &meters.outputMeters.leftMeter,
                &meters.outputMeters.rightMeter};
    }

    vexa::ClassicTheme lookAndFeel;
    juce::Component window, editor;
    // Declared last, so it is built after the window and editor it is added to and destroyed
    // before them.
    InputOutputMeters meters;
};

/** How far a pixel's colour lies from `from` towards `to`, 0 to 1, in the channel where the two differ most.
 */
float shareOf(juce::Colour pixel, juce::Colour from, juce::Colour to)
{
    // Only red, green and blue are compared; alpha is ignored.
    const auto channels = [](juce::Colour c) {
        return std::array<int, 3>{c.getRed(), c.getGreen(), c.getBlue()};
    };
    const auto p = channels(pixel), a = channels(from), b = channels(to);
    size_t widest = 0;
    // Picks the channel with the largest difference so rounding in a channel that barely changes
    // cannot dominate the share.
    for (size_t i = 1; i < 3; ++i)
        if (std::abs(b[i] - a[i]) > std::abs(b[widest] - a[widest]))
            widest = i;
    // Example: from (0, 100, 200) to (0, 50, 0) uses blue, the widest difference; a pixel with
    // blue 100 gives (100 - 200) / (0 - 200) = 0.5. The two colours must differ in at least one
    // channel.
    return (float)(p[widest] - a[widest]) / (float)(b[widest] - a[widest]);
}

// Mixed fractional and whole scales; each scale builds a fresh ScaledEditorMeters.
constexpr float fractionalScales[] = {0.75f, 1.25f, 1.0f, 2.0f};
} // namespace

TEST_F(ChannelsFixture, StereoColumnsStackReadoutsGapAndMeter)
{
    struct Case
    {
        bool peak, rms;
        int meterTop;
    };
    // Each readout row is 15 high and a row of readouts leaves a further 8 before the meter: both
    // rows give 15 + 15 + 8 = 38, one row gives 23, none gives 0.
    for (const auto c :
         {Case{true, true, 38}, Case{true, false, 23}, Case{false, true, 23}, Case{false, false, 0}})
    {
        StereoLevelMeters meters(&channels.input, StereoLevelMeters::Options{c.peak, c.rms});
        meters.setSize(61, 200);
        // At width 61 each meter is 30 wide, with the single column at x = 30 left as the gap
        // before the right meter at 31.
        EXPECT_EQ(meters.leftMeter.getBounds(), juce::Rectangle<int>(0, c.meterTop, 30, 200 - c.meterTop));
        EXPECT_EQ(meters.rightMeter.getBounds(), juce::Rectangle<int>(31, c.meterTop, 30, 200 - c.meterTop));
        EXPECT_EQ(meters.peakLeft.getParentComponent() != nullptr, c.peak);
        EXPECT_EQ(meters.rmsRight.getParentComponent() != nullptr, c.rms);
        if (c.peak && c.rms)
        {
            EXPECT_EQ(meters.peakLeft.getBounds(), juce::Rectangle<int>(0, 0, 30, 15));
            EXPECT_EQ(meters.rmsLeft.getBounds(), juce::Rectangle<int>(0, 15, 30, 15));
            EXPECT_EQ(meters.peakRight.getBounds(), juce::Rectangle<int>(31, 0, 30, 15));
        }
    }
}

TEST_F(ChannelsFixture, EditorOptionsDrawMetersOnThePanelColourInsideTheBackground)
{
    vexa::ClassicTheme lookAndFeel;
    StereoLevelMeters meters(&channels.output, StereoLevelMeters::Options{});
    meters.setLookAndFeel(&lookAndFeel);
    meters.setSize(61, 200);
    const auto image = comptest::snapshot(meters);
    // Column 30 is the one-pixel gap between the meters, so the background shows there; column 5
    // lies inside the silent left meter, drawn in the panel colour.
    EXPECT_EQ(image.getPixelAt(30, 100),
              lookAndFeel.findColour(vexa::VexaLibLookAndFeel::backgroundColourId));
    EXPECT_EQ(image.getPixelAt(5, 100), lookAndFeel.findColour(vexa::VexaLibLookAndFeel::panelColourId));
    EXPECT_EQ(meters.peakLeft.findColour(juce::Label::textColourId),
              lookAndFeel.findColour(vexa::VexaLibLookAndFeel::highlightedTextColourId));
    // Only the peak readouts get an explicit text colour; the RMS readouts keep whatever their
    // look and feel supplies.
    EXPECT_FALSE(meters.rmsLeft.isColourSpecified(juce::Label::textColourId));
    meters.setLookAndFeel(nullptr);

    // Added to an owner that already has the look and feel: the peak readouts are highlighted too.
    juce::Component owner;
    owner.setLookAndFeel(&lookAndFeel);
    StereoLevelMeters added(&channels.input, StereoLevelMeters::Options{});
    // The meters get the theme by inheritance from their parent here, not by a direct
    // setLookAndFeel call.
    owner.addAndMakeVisible(added);
    EXPECT_EQ(added.peakRight.findColour(juce::Label::textColourId),
              lookAndFeel.findColour(vexa::VexaLibLookAndFeel::highlightedTextColourId));
    owner.removeChildComponent(&added);
    owner.setLookAndFeel(nullptr);
}

TEST_F(ChannelsFixture, InputOutputLayout)
{
    InputOutputMeters meters(&channels, InputOutputMeters::Options{});
    meters.setSize(200, 400);

    // At 200 x 400: a 10-pixel margin, pairs 62 wide at x = 10 and x = 200 - 10 - 62 = 128, and
    // 345 high, ending at 355.
    EXPECT_EQ(meters.inputMeters.getBounds(), juce::Rectangle<int>(10, 10, 62, 345));
    EXPECT_EQ(meters.outputMeters.getBounds(), juce::Rectangle<int>(128, 10, 62, 345));
    // Channel labels split a pair's 62 pixels into two 31-pixel halves at y = 360; the In and Out
    // labels follow at 375, ending at 390 with the 10-pixel margin below.
    EXPECT_EQ(meters.inLeftLabel.getBounds(), juce::Rectangle<int>(10, 360, 31, 15));
    EXPECT_EQ(meters.inRightLabel.getBounds(), juce::Rectangle<int>(41, 360, 31, 15));
    EXPECT_EQ(meters.outLeftLabel.getBounds(), juce::Rectangle<int>(128, 360, 31, 15));
    EXPECT_EQ(meters.outRightLabel.getBounds(), juce::Rectangle<int>(159, 360, 31, 15));
    EXPECT_EQ(meters.inLabel.getBounds(), juce::Rectangle<int>(10, 375, 62, 15));
    EXPECT_EQ(meters.outLabel.getBounds(), juce::Rectangle<int>(128, 375, 62, 15));

    // The scale starts 10 pixels above the input's right meter and ends 10 below it.
    const auto meter =
        meters.getLocalArea(&meters.inputMeters.rightMeter, meters.inputMeters.rightMeter.getLocalBounds());
    EXPECT_EQ(meters.ticks.getBounds(),
              juce::Rectangle<int>(meter.getRight() + 5, meter.getY() - 10, 45, meter.getHeight() + 20));
    // The Peak and RMS captions line up with the two readout rows at 10 and 25, starting at the
    // tick scale's left edge.
    EXPECT_EQ(meters.peakCaption.getBounds(), juce::Rectangle<int>(meters.ticks.getX(), 10, 45, 15));
    EXPECT_EQ(meters.rmsCaption.getBounds(), juce::Rectangle<int>(meters.ticks.getX(), 25, 45, 15));

    EXPECT_EQ(meters.inLabel.getText(), "In");
    EXPECT_EQ(meters.outRightLabel.getText(), "R");
    EXPECT_EQ(meters.outputMeters.rightMeter.getTooltip(),
              "Meter R: The right channel's levels at the output");
}

TEST_F(ChannelsFixture, WithoutChannelLabelsOrRoomTheMetersAdapt)
{
    InputOutputMeters::Options options;
    options.showChannelLabels = false;
    InputOutputMeters meters(&channels, options);
    meters.setSize(200, 400);
    // Without channel labels the meters gain that row and the In/Out label row: 355 + 30 = 385,
    // and the In label gets an empty rectangle.
    EXPECT_EQ(meters.inputMeters.getBottom(), 385);
    EXPECT_EQ(meters.inLabel.getBounds(), juce::Rectangle<int>());

    // 60 x 30 leaves no room after margins, so the pairs shrink to zero width; the snapshot below
    // draws those empty pieces.
    meters.setSize(60, 30); // too small: widths and heights become 0
    EXPECT_EQ(meters.inputMeters.getWidth(), 0);
    EXPECT_EQ(meters.outputMeters.getWidth(), 0);
    comptest::snapshot(meters);
}

TEST(InputOutputMetersNullProcessor, MetersStayEmptyAndAResetSkipsThem)
{
    // With no processor every meter's source is null; the timer tick and the readout clicks that
    // follow run with nothing to read or reset.
    InputOutputMeters meters(nullptr, InputOutputMeters::Options{});
    meters.setSize(200, 400);
    EXPECT_EQ(meters.inputMeters.leftMeter.source, nullptr);
    EXPECT_EQ(meters.outputMeters.rightMeter.source, nullptr);
    meters.outputMeters.rightMeter.timerCallback();
    meters.inputMeters.peakLeft.onClick();
    comptest::snapshot(meters);

    StereoLevelMeters stereo(nullptr, StereoLevelMeters::Options{});
    stereo.rmsRight.onClick();
    EXPECT_EQ(stereo.rightMeter.source, nullptr);
}

TEST_F(ChannelsFixture, TicksFollowTheMeterAtAGuiScaleOfThreeQuarters)
{
    // An editor scaled by 0.75, as the GUI scale setting does, placed at an odd offset.
    juce::Component editor;
    editor.setTransform(juce::AffineTransform::scale(0.75f));
    editor.setBounds(0, 0, 820, 700);
    InputOutputMeters meters(&channels, InputOutputMeters::Options{});
    editor.addAndMakeVisible(meters);
    // The offset and the 0.75 scale make the meters' window positions fractional, so rounding can
    // pull the ticks and the meter apart.
    editor.setTopLeftPosition(7, 13);

    // Odd positions and sizes, so the scaled edges round differently from case to case.
    for (const auto& bounds :
         {juce::Rectangle<int>(551, 87, 241, 427), juce::Rectangle<int>(553, 85, 247, 431),
          juce::Rectangle<int>(13, 7, 199, 401)})
    {
        meters.setBounds(bounds);
        const auto meter = meters.getLocalArea(&meters.inputMeters.rightMeter,
                                               meters.inputMeters.rightMeter.getLocalBounds());
        // The scale must keep its 10-pixel overhang above and below the meter and its 5-pixel gap
        // to the right, in the meters' own coordinates.
        EXPECT_EQ(meters.ticks.getY() + 10, meter.getY()) << bounds.toString();
        EXPECT_EQ(meters.ticks.getHeight(), meter.getHeight() + 20) << bounds.toString();
        EXPECT_EQ(meters.ticks.getX(), meter.getRight() + 5) << bounds.toString();
    }
}

TEST_F(ChannelsFixture, SilentMetersInAScaledEditorDrawOnlyTheirBackground)
{
    // A disabled meter draws its background and nothing else: a silent one must look the same.
    for (const auto scale : fractionalScales)
    {
        SCOPED_TRACE(scale);
        ScaledEditorMeters scaled(channels, scale);
        for (auto* meter : scaled.allMeters())
            meter->timerCallback();
        const auto silent = scaled.draw();
        for (auto* meter : scaled.allMeters())
            meter->setEnabled(false);
        const auto background = scaled.draw();

        for (auto* meter : scaled.allMeters())
        {
            const auto area =
                scaled.inWindow(*meter, meter->getLocalBounds().toFloat()).getSmallestIntegerContainer();
            EXPECT_TRUE(graphtest::sameImages(silent.getClippedImage(area), background.getClippedImage(area)))
                << meter->getTooltip();
        }
    }
}

TEST_F(ChannelsFixture, TheGapBetweenLeftAndRightShowsAtEveryScale)
{
    const vexa::ClassicTheme lookAndFeel;
    const auto panel = lookAndFeel.findColour(vexa::VexaLibLookAndFeel::panelColourId);
    const auto background = lookAndFeel.findColour(vexa::VexaLibLookAndFeel::backgroundColourId);
    const auto bar = lookAndFeel.findColour(LevelMeter::barColourId);

    struct Case
    {
        const char* name;
        double peak;
        float heightShare; // where along the meter's height the gap is measured
        juce::Colour meterColour;
    };
    // Silent meters show the panel colour beside the gap; at peak 1.0 a full bar does, so its gap
    // is sampled near the bottom at 0.9 of the height, where the bar is sure to be.
    for (const auto c : {Case{"silent", 0.0, 0.5f, panel}, Case{"under a bar", 1.0, 0.9f, bar}})
    {
        for (auto* channel : all())
        {
            channel->peak.store(c.peak);
            // The sum of squares a steady signal at the peak level gives over one window.
            channel->sumSquares.store((float)(c.peak * c.peak) * (float)channel->getWindowLength());
        }
        for (const auto scale : fractionalScales)
        {
            ScaledEditorMeters scaled(channels, scale);
            for (auto* meter : scaled.allMeters())
                meter->timerCallback();
            const auto image = scaled.draw();

            for (auto* pair : scaled.pairs())
            {
                SCOPED_TRACE(juce::String(c.name) + " at " + juce::String(scale) + ", " +
                             pair->leftMeter.getTooltip());
                // The gap in the window's pixels: as much background shows across it as it is wide.
                const auto& left = pair->leftMeter;
                const auto gap = scaled.inWindow(
                    *pair, juce::Rectangle<int>(left.getRight(), left.getY(),
                                                pair->rightMeter.getX() - left.getRight(), left.getHeight())
                               .toFloat());
                // One window row across the gap, at the chosen share of its height.
                const auto y = (int)(gap.getY() + gap.getHeight() * c.heightShare);
                float shown = 0.0f;
                for (auto x = (int)std::floor(gap.getX()); (float)x < gap.getRight(); ++x)
                    shown += shareOf(image.getPixelAt(x, y), c.meterColour, background);
                // The summed shares must equal the gap's width: at 0.75 a gap 0.75 pixels wide can
                // straddle two pixels that show 0.25 and 0.5 of the background.
                EXPECT_NEAR(shown, gap.getWidth(), 0.05f);
                // The one-pixel gap in meter coordinates spans exactly the scale in window pixels.
                EXPECT_NEAR(gap.getWidth(), scale, 1.0e-4f);
            }
        }
    }
}

TEST_F(ChannelsFixture, ReadoutClickThroughTheWindowResetsEveryMaximum)
{
    InputOutputMeters meters(&channels, InputOutputMeters::Options{});
    meters.setBounds(100, 100, 200, 400);
    // A real desktop peer, so the click goes through the window's mouse handling down to the
    // readout rather than being called directly.
    meters.addToDesktop(0);
    meters.setVisible(true);
    auto* peer = meters.getPeer();
    ASSERT_NE(peer, nullptr);
    // Lets the message loop settle the new window before events are sent.
    comptest::pump(100);

    auto& readout = meters.outputMeters.rmsRight;
    const auto position = meters.getLocalPoint(&readout, readout.getLocalBounds().getCentre()).toFloat();
    const auto time = juce::Time::currentTimeMillis();
    // A press and, 20 ms later, a release at the centre of the output's right RMS readout form a
    // click.
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position,
                           juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, time);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, time + 20);
    comptest::pump(50);

    for (auto* channel : all())
    {
        // Clicking one readout clears the maxima of all four channels, input and output alike.
        EXPECT_EQ(channel->maxPeak.load(), 0.0);
        EXPECT_EQ(channel->maxSumSquares.load(), 0.0f);
    }

    // While the input is silent the readouts restart from minus infinity.
    for (auto* stereo : {&meters.inputMeters, &meters.outputMeters})
    {
        stereo->leftMeter.timerCallback();
        stereo->rightMeter.timerCallback();
        for (auto* value : {&stereo->peakLeft, &stereo->peakRight, &stereo->rmsLeft, &stereo->rmsRight})
        {
            value->timerCallback();
            // After a reset with no new signal, the peak and RMS readouts show the minus-infinity
            // text.
            EXPECT_EQ(value->getText(), minusInfinity);
        }
    }
    meters.removeFromDesktop();
}

TEST_F(ChannelsFixture, DisablingTheMetersDashesTheReadouts)
{
    InputOutputMeters meters(&channels, InputOutputMeters::Options{});
    meters.setSize(200, 400);
    meters.setEnabled(false);
    meters.outputMeters.peakLeft.timerCallback();
    // A disabled readout shows a dash instead of a level on its next timer tick.
    EXPECT_EQ(meters.outputMeters.peakLeft.getText(), "-");
}

TEST_F(ChannelsFixture, EachLookAndFeelDrawsTheMeters)
{
    for (const auto& lookAndFeelCase : comptest::lookAndFeelCases())
    {
        const auto lookAndFeel = lookAndFeelCase.make();
        InputOutputMeters meters(&channels, InputOutputMeters::Options{});
        meters.setLookAndFeel(lookAndFeel.get());
        meters.setSize(200, 400);
        // Half scale on one output channel draws a bar from the meter's bottom.
        channels.output.left.peak.store(0.5);
        meters.outputMeters.leftMeter.timerCallback();
        const auto image = comptest::snapshot(meters);
        const auto meter = meters.getLocalArea(&meters.outputMeters.leftMeter,
                                               meters.outputMeters.leftMeter.getLocalBounds());
        // The bottom row, under the bar, must differ from the top row, where only the background
        // shows.
        EXPECT_NE(image.getPixelAt(meter.getCentreX(), meter.getBottom() - 1),
                  image.getPixelAt(meter.getCentreX(), meter.getY()))
            << lookAndFeelCase.name; // a bar over the background
        meters.setLookAndFeel(nullptr);
    }
}
