/*
 * Checks the icon button and its parameter-bound variant: how the icon is tinted for each toggle
 * and enabled state, when the tinted copy is rebuilt, where the extra padding comes from, and how
 * mouse buttons act in a real window. The offscreen cases paint a button with the test icon next
 * to one built with no icon and compare pixels, so the background cancels out and only the icon's
 * tint is checked. The window fixture needs an X display and sends mouse input through its peer.
 * The parameter cases read the processor's "enable" value back after each press.
 */
#include "ComponentTestSupport.h"
#include "components/IconButton.h"
#include "lookandfeel/ClassicTheme.h"
#include "lookandfeel/LookAndFeelTestSupport.h"
#include "lookandfeel/NightTheme.h"
#include "plugin/PluginProcessor.h"
#include "support/ProcessorReadings.h"
#include "resources/VexaBinary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace
{
using vexa::VexaLibLookAndFeel;

// Icon columns, 20 x 20: opaque black, black at half alpha, red.
const char* const testIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20">
<rect x="0" y="0" width="10" height="20" fill="#000000"/>
<rect x="10" y="0" width="5" height="20" fill="#000000" fill-opacity="0.5"/>
<rect x="15" y="0" width="5" height="20" fill="#ff0000"/>
</svg>)";

// Button pixels (30 x 30, padding 5) inside each column.
const juce::Point<int> blackPixel{9, 15}, halfBlackPixel{17, 15}, redPixel{22, 15};

// A null svg passes length 0, which gives a button with the same background and no icon; it is the
// reference image in most comparisons.
std::unique_ptr<vexa::IconButton> makeButton(const char* svg = testIcon)
{
    auto button = std::make_unique<vexa::IconButton>(svg, svg != nullptr ? std::strlen(svg) : 0);
    button->setSize(30, 30);
    return button;
}

// The parameter cases compare this with 1 and 0, the on and off values of "enable".
float enableValue(BrinzelAudioProcessor& processor)
{
    return testsupport::parameterValue(processor, "enable");
}

} // namespace

// For each library look and feel and each of four states, the opaque column must become the
// state's colour over the background, the half-alpha column that colour at half alpha, and the red
// column must stay exactly red.
TEST(IconButton, IconTakesTheColourOfItsStateAndKeepsItsAlphaAndOtherColours)
{
    struct Case
    {
        const char* name;
        bool on, selfDisabled, parentDisabled;
        int colourId;
    };
    const Case cases[] = {
        {"off", false, false, false, VexaLibLookAndFeel::textColourId},
        {"on", true, false, false, VexaLibLookAndFeel::highlightedTextColourId},
        {"off, disabled", false, true, false, VexaLibLookAndFeel::disabledTextColourId},
        {"on, parent disabled", true, false, true, VexaLibLookAndFeel::disabledTextColourId},
    };

    // Only library look-and-feel cases run, since the colour ids checked are the library's; the
    // toolkit fallback colours are checked in the extra-padding case.
    for (const auto& theme : comptest::lookAndFeelCases())
        for (const auto& c : cases)
        {
            if (!theme.isLibrary)
                continue;
            SCOPED_TRACE(theme.name + ", " + c.name);
            const auto lookAndFeel = theme.make();
            juce::Component parent;
            parent.setSize(30, 30);
            auto button = makeButton();
            auto bare = makeButton(nullptr); // the same background without an icon
            for (auto* b : {button.get(), bare.get()})
            {
                parent.addAndMakeVisible(b);
                b->setToggleState(c.on, juce::dontSendNotification);
                b->setEnabled(!c.selfDisabled);
            }
            // The look and feel and the enabled flag are set on the parent, so the last case, with
            // only the parent disabled, shows that the button takes the disabled colour from its
            // ancestor.
            parent.setLookAndFeel(lookAndFeel.get());
            parent.setEnabled(!c.parentDisabled);

            // No colour is set on the button here, so the expected tint is read straight from the
            // look and feel.
            const auto colour = lookAndFeel->findColour(c.colourId);
            const auto image = comptest::snapshot(*button);
            const auto background = comptest::snapshot(*bare);

            EXPECT_TRUE(
                lnftest::nearlySame(image.getPixelAt(blackPixel.x, blackPixel.y),
                                    background.getPixelAt(blackPixel.x, blackPixel.y).overlaidWith(colour)));
            // A pixel at half alpha is expected to keep that alpha and take the state colour, laid
            // over the same pixel of the bare button.
            const auto half = background.getPixelAt(halfBlackPixel.x, halfBlackPixel.y)
                                  .overlaidWith(colour.withAlpha(0.5f));
            EXPECT_TRUE(lnftest::nearlySame(image.getPixelAt(halfBlackPixel.x, halfBlackPixel.y), half))
                << image.getPixelAt(halfBlackPixel.x, halfBlackPixel.y).toString() << " vs "
                << half.toString();
            // Exact equality: colours other than black are left as they are, not tinted.
            EXPECT_EQ(image.getPixelAt(redPixel.x, redPixel.y), juce::Colour(0xffff0000));
            // The padding stays background.
            EXPECT_EQ(image.getPixelAt(3, 15), background.getPixelAt(3, 15));

            // Cleared before the look and feel from theme.make() is destroyed at the end of the
            // iteration.
            parent.setLookAndFeel(nullptr);
        }
}

// Three ways a button ends up painting only its background: an SVG that does not parse, a width
// with no room for the icon, and showIconOnlyWhenOn while off.
TEST(IconButton, ButtonsWithoutAnIconOrRoomForItDrawTheirBackgroundOnly)
{
    vexa::ClassicTheme theme;
    for (const bool on : {false, true})
    {
        SCOPED_TRACE(on ? "on" : "off");
        // This text does not parse as SVG, so hasIcon is false and getRecolourCount must stay 0:
        // no tinted copy is made for a button without an icon.
        auto unparsable = makeButton("not an icon");
        auto bare = makeButton(nullptr);
        EXPECT_FALSE(unparsable->hasIcon());
        for (auto* b : {unparsable.get(), bare.get()})
        {
            b->setLookAndFeel(&theme);
            b->setToggleState(on, juce::dontSendNotification);
        }
        EXPECT_TRUE(lnftest::sameImage(comptest::snapshot(*unparsable), comptest::snapshot(*bare)));
        EXPECT_EQ(unparsable->getRecolourCount(), 0);

        // Narrower than twice the padding: the icon box has no width.
        auto narrow = makeButton();
        auto narrowBare = makeButton(nullptr);
        for (auto* b : {narrow.get(), narrowBare.get()})
        {
            b->setLookAndFeel(&theme);
            b->setToggleState(on, juce::dontSendNotification);
            // Width 9 with padding 5 on each side leaves 9 - 10 = -1, so the icon box is empty and
            // the image must equal the bare button's.
            b->setSize(9, 30);
        }
        EXPECT_TRUE(lnftest::sameImage(comptest::snapshot(*narrow), comptest::snapshot(*narrowBare)));

        // Shown only while on.
        auto onlyWhenOn = makeButton();
        onlyWhenOn->setLookAndFeel(&theme);
        onlyWhenOn->showIconOnlyWhenOn = true;
        onlyWhenOn->setToggleState(on, juce::dontSendNotification);
        // The images match only while off; while on the icon shows and differs from the bare
        // button.
        EXPECT_EQ(lnftest::sameImage(comptest::snapshot(*onlyWhenOn), comptest::snapshot(*bare)), !on);

        // Each button's look and feel is reset before the buttons are destroyed at the end of the
        // iteration.
        for (auto* b : {unparsable.get(), bare.get(), narrow.get(), narrowBare.get(), onlyWhenOn.get()})
            b->setLookAndFeel(nullptr);
    }
}

// getRecolourCount counts the tinted copies made so far; every change below expects it to rise by
// exactly one, and repeated paints by none.
TEST(IconButton, RecolouredIconsAreMadeWhenColoursLookAndFeelOrIconChangeNotOnEveryPaint)
{
    vexa::ClassicTheme classic;
    vexa::NightTheme night;
    auto button = makeButton();
    button->setLookAndFeel(&classic);

    // Two paints in the same state make one copy: the second paint reuses it.
    comptest::snapshot(*button);
    comptest::snapshot(*button);
    EXPECT_EQ(button->getRecolourCount(), 1);

    // Each state's copy is kept.
    button->setToggleState(true, juce::dontSendNotification);
    // The on state makes a second copy; back off, the kept off copy is reused, so the count stays
    // 2 rather than 3.
    comptest::snapshot(*button);
    button->setToggleState(false, juce::dontSendNotification);
    comptest::snapshot(*button);
    EXPECT_EQ(button->getRecolourCount(), 2);

    // A colour set on the button shows at the next paint.
    button->setColour(VexaLibLookAndFeel::textColourId, juce::Colours::blue);
    // A colour set directly on the button is picked up: count 3, and the opaque column is exactly
    // blue.
    auto image = comptest::snapshot(*button);
    EXPECT_EQ(button->getRecolourCount(), 3);
    EXPECT_EQ(image.getPixelAt(blackPixel.x, blackPixel.y), juce::Colours::blue);
    // Removed so that the night theme's own text colour is what the next check sees.
    button->removeColour(VexaLibLookAndFeel::textColourId);

    // A new look and feel makes count 4, and the opaque column takes the night theme's text
    // colour.
    button->setLookAndFeel(&night);
    image = comptest::snapshot(*button);
    EXPECT_EQ(button->getRecolourCount(), 4);
    EXPECT_EQ(image.getPixelAt(blackPixel.x, blackPixel.y),
              night.findColour(VexaLibLookAndFeel::textColourId));

    // A new icon needs one more copy; the two paints after it still leave the count at 5.
    button->setIcon(VexaBinary::poweroff_svg, (size_t)VexaBinary::poweroff_svgSize);
    comptest::snapshot(*button);
    comptest::snapshot(*button);
    EXPECT_EQ(button->getRecolourCount(), 5);

    button->setLookAndFeel(nullptr);
}

// extraPadding follows the library look and feel's iconButtonExtraPadding. Under a non-library
// look and feel it comes from the default look and feel when that is a library one, and otherwise
// falls to 0.
TEST(IconButton, ExtraPaddingComesFromTheLibraryLookAndFeelOrFallsBackWithoutOne)
{
    struct Padded : vexa::ClassicTheme
    {
        // A Classic theme that differs only in the padding metric.
        Padded() { iconButtonExtraPadding = 4; }
    } padded;
    juce::LookAndFeel_V4 plain;

    auto button = makeButton();
    button->setLookAndFeel(&padded);
    EXPECT_EQ(button->extraPadding, 4);
    // Padding 5 + 4: the icon's first column moves from x 5 to x 9, the padding stays background.
    auto bare = makeButton(nullptr);
    bare->setLookAndFeel(&padded);
    // With padding 5 + 4 the icon's first column starts at x 9, so x 7, inside the icon at padding
    // 5, must now match the bare button.
    EXPECT_EQ(comptest::snapshot(*button).getPixelAt(7, 15), comptest::snapshot(*bare).getPixelAt(7, 15));
    bare->setLookAndFeel(nullptr);

    // JUCE's own look and feel on the button: the metric of a library default, else the plain one.
    juce::LookAndFeel::setDefaultLookAndFeel(&padded);
    // The plain look and feel is on the button while the padded theme is the default, so the 4
    // comes from the default.
    button->setLookAndFeel(&plain);
    EXPECT_EQ(button->extraPadding, 4);
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    // The look-and-feel change is sent by hand so the button reads its metric again; with no
    // library default it is 0.
    button->sendLookAndFeelChange();
    EXPECT_EQ(button->extraPadding, 0);

    // Without the library's colours the icon takes the toolkit's text-button colours.
    for (const bool on : {false, true})
    {
        SCOPED_TRACE(on ? "on" : "off");
        button->setToggleState(on, juce::dontSendNotification);
        const auto image = comptest::snapshot(*button);
        // The plain look and feel has no library colour ids, so the expected tint is the
        // text-button on or off colour, chosen by the toggle state.
        const auto expected =
            plain.findColour(on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
        EXPECT_TRUE(lnftest::nearlySame(image.getPixelAt(blackPixel.x, blackPixel.y), expected));
    }
    // A disabled paint under the plain look and feel is only run, with no pixel checked.
    button->setEnabled(false);
    comptest::snapshot(*button);
    button->setLookAndFeel(nullptr);
}

/** A window on the test display with the Classic theme, whose mouse input goes through its peer. */
struct IconButtonWindow : testing::Test
{
    void SetUp() override
    {
        if (!window.ready())
            GTEST_SKIP() << "needs an X display (the test script starts Xvfb)";
        // Set on the content, so each button shown in it inherits the Classic theme.
        window.content.setLookAndFeel(&theme);
    }

    void TearDown() override
    {
        if (!window.ready())
            return;
        // Moves the pointer outside the window so no hover is left over for the next case.
        window.mouse({-5, -5});
        window.content.removeAllChildren();
        window.content.setLookAndFeel(nullptr);
    }

    void show(juce::Button& button)
    {
        // Puts the 30 x 30 button at 10 to 40 on both axes, so inside (25, 25) is its centre.
        button.setBounds(10, 10, 30, 30);
        window.content.addAndMakeVisible(button);
    }

    const juce::Point<int> inside{25, 25};
    vexa::ClassicTheme theme;
    comptest::PeerWindow window{{60, 60, 100, 100}};
};

TEST_F(IconButtonWindow, RightButtonCallsItsCallbackAndNeverPressesOrClicks)
{
    auto button = makeButton();
    button->setClickingTogglesState(true);
    show(*button);
    int clicks = 0, rightClicks = 0;
    button->onClick = [&] { ++clicks; };

    // A plain move first gives buttonOver, the state every right-button step below must keep.
    window.mouse(inside);
    ASSERT_EQ(button->getState(), juce::Button::buttonOver);

    // Without a callback, then with one.
    for (const bool withCallback : {false, true})
    {
        SCOPED_TRACE(withCallback ? "with callback" : "without callback");
        // The first pass has no onRightClick, so a right press must neither press nor click; the
        // second pass adds the callback.
        if (withCallback)
            button->onRightClick = [&](const juce::MouseEvent& event)
            {
                ++rightClicks;
                EXPECT_TRUE(event.mods.isRightButtonDown());
            };
        // A right press, a right drag by (3, 2) and a release each leave the state at buttonOver,
        // with no click and no toggle.
        window.mouse(inside, comptest::rightButton);
        EXPECT_EQ(button->getState(), juce::Button::buttonOver);
        window.mouse(inside + juce::Point<int>(3, 2), comptest::rightButton);
        EXPECT_EQ(button->getState(), juce::Button::buttonOver);
        window.mouse(inside + juce::Point<int>(3, 2));
        EXPECT_EQ(button->getState(), juce::Button::buttonOver);
        EXPECT_EQ(clicks, 0);
        EXPECT_FALSE(button->getToggleState());
    }
    // Only the right press of the second pass calls back; the drag with the right button held does
    // not call it again.
    EXPECT_EQ(rightClicks, 1);

    // The left button clicks at the press.
    window.mouse(inside, comptest::leftButton);
    // The left press clicks at once: click count 1, toggled on and buttonDown before any release;
    // the release after it adds no second click.
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->getToggleState());
    EXPECT_EQ(button->getState(), juce::Button::buttonDown);
    window.mouse(inside);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(rightClicks, 1);
}

TEST_F(IconButtonWindow, ParameterButtonFollowsTheParameterAndSetsItAtThePress)
{
    BrinzelAudioProcessor processor;
    vexa::params::IconButton button(VexaBinary::poweroff_svg, (size_t)VexaBinary::poweroff_svgSize, "enable",
                                    processor.valueTreeState);
    // The "enable" parameter starts at 1, so the button starts toggled on.
    EXPECT_TRUE(button.getToggleState());
    show(button);

    window.mouse(inside);
    // A right press leaves the parameter at 1.
    window.mouse(inside, comptest::rightButton);
    window.mouse(inside);
    EXPECT_EQ(enableValue(processor), 1.0f);

    window.mouse(inside, comptest::leftButton);
    EXPECT_EQ(enableValue(processor), 0.0f); // at the press, before the release
    EXPECT_FALSE(button.getToggleState());
    window.mouse(inside);
    // The release after the left press leaves the parameter at 0.
    EXPECT_EQ(enableValue(processor), 0.0f);

    // The parameter moves the button.
    processor.valueTreeState.getParameter("enable")->setValueNotifyingHost(1.0f);
    // Pumps messages so the host-side change reaches the button before its toggle state is read.
    comptest::pump(50);
    EXPECT_TRUE(button.getToggleState());
}

// With an id the state lacks, the button starts off, has no attachment, stays off after a click
// and leaves "enable" at 1.
TEST(ParameterIconButton, AnIdTheStateLacksLeavesTheButtonOffAndInert)
{
    BrinzelAudioProcessor processor;
    vexa::params::IconButton button(VexaBinary::link_svg, (size_t)VexaBinary::link_svgSize, "missing",
                                    processor.valueTreeState);
    EXPECT_FALSE(button.getToggleState());
    EXPECT_EQ(button.attachment, nullptr);

    button.triggerClick();
    comptest::pump();
    EXPECT_FALSE(button.getToggleState());
    EXPECT_EQ(enableValue(processor), 1.0f);
}
