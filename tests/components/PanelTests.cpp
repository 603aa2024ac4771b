// The titled panel and the library label: layout, header clicks, and the pixels of background,
// separator and arrow under each look and feel.
#include "ComponentTestSupport.h"

#include "components/Label.h"
#include "components/Panel.h"
#include "lookandfeel/classic/ClassicThemeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
// Each test in the suite runs once per look-and-feel case. The panel fills a 240 by 160 parent,
// and its name gives the title that brings the separator.
struct PanelDrawing : testing::TestWithParam<comptest::LookAndFeelCase>
{
    PanelDrawing()
    {
        lookAndFeel = GetParam().make();
        parent.setLookAndFeel(lookAndFeel.get());
        parent.setSize(240, 160);
        parent.addAndMakeVisible(panel);
        panel.setBounds(0, 0, 240, 160);
        panel.setName("Output");
    }

    ~PanelDrawing() override { parent.setLookAndFeel(nullptr); }

    // Library look-and-feels set the panel's own colour ids, while the others fall back to JUCE's,
    // so each expected colour is looked up by the id that case uses.
    juce::Colour expected(int libraryId, int fallbackId) const
    {
        return panel.findColour(GetParam().isLibrary ? libraryId : fallbackId);
    }

    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    juce::Component parent;
    vexa::Panel panel;
};

/** How many pixels of the area are not the given background: where something is drawn over it. */
int inkIn(const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    // Pixels are compared exactly, so anti-aliased edges also count as ink.
    return classictest::countPixelsWhere(image, area,
                                         [&](juce::Colour pixel) { return pixel != background; });
}

/** The rows of the area, each as the sum of its pixels' distance from the background. */
std::vector<int> rowProfile(const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    std::vector<int> rows;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        int sum = 0;
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            // Sums the absolute RGB differences and ignores alpha, so a faint anti-aliased pixel
            // adds a little and a solid one a lot.
            sum += std::abs(p.getRed() - background.getRed()) +
                   std::abs(p.getGreen() - background.getGreen()) +
                   std::abs(p.getBlue() - background.getBlue());
        }
        rows.push_back(sum);
    }
    return rows;
}

// The arrow's box: 10 pixels square, 20 from the panel's right edge, centred on y 25 in the
// header.
const juce::Rectangle<int> arrowBox{240 - 20 - 10, 25 - 5, 10, 10};
} // namespace

TEST_P(PanelDrawing, BackgroundFrameAndSeparator)
{
    const auto image = comptest::snapshot(panel);

    // For library look-and-feels, face and frame use two separate ids; otherwise the frame is just
    // the face colour.
    const auto face = GetParam().isLibrary ? panel.findColour(0x8000020)
                                           : panel.findColour(juce::ResizableWindow::backgroundColourId);
    const auto frame = GetParam().isLibrary ? panel.findColour(0x8000021) : face;
    const auto separator = expected(vexa::VexaLibLookAndFeel::textColourId, juce::Label::textColourId);
    // If the separator were drawn in the face colour, the checks below could not tell it apart, so
    // they would prove nothing.
    ASSERT_NE(face, separator);

    EXPECT_EQ(image.getPixelAt(0, 0), frame);
    EXPECT_EQ(image.getPixelAt(239, 100), frame);
    EXPECT_EQ(image.getPixelAt(120, 100), face);

    // The separator is the row y 42 from x 20 to x 219.
    for (int x : {20, 120, 219})
        EXPECT_EQ(image.getPixelAt(x, 42), separator) << "x " << x;
    // One pixel past each end, and one row above and below, must be plain face, so the line is
    // exactly one row high and 200 wide.
    EXPECT_EQ(image.getPixelAt(19, 42), face);
    EXPECT_EQ(image.getPixelAt(220, 42), face);
    EXPECT_EQ(image.getPixelAt(120, 41), face);
    EXPECT_EQ(image.getPixelAt(120, 43), face);
}

TEST_P(PanelDrawing, DisablingThePanelOrAParentDrawsTheSeparatorDisabled)
{
    // For non-library look-and-feels the disabled separator is still the label text colour, so
    // only library look-and-feels show a different shade.
    const auto disabled = expected(vexa::VexaLibLookAndFeel::disabledTextColourId, juce::Label::textColourId);

    panel.setEnabled(false);
    EXPECT_EQ(comptest::snapshot(panel).getPixelAt(120, 42), disabled);

    panel.setEnabled(true);
    parent.setEnabled(false);
    EXPECT_EQ(comptest::snapshot(panel).getPixelAt(120, 42), disabled);
}

TEST_P(PanelDrawing, UnnamedPanelHasNoSeparator)
{
    panel.setName("");
    const auto image = comptest::snapshot(panel);
    // Without a name there is no title, and row 42 matches the face further down.
    EXPECT_EQ(image.getPixelAt(120, 42), image.getPixelAt(120, 100));
}

TEST_P(PanelDrawing, CollapsiblePanelShowsItsStateAsAnArrow)
{
    panel.collapsible = true;
    const auto colour = expected(vexa::VexaLibLookAndFeel::textColourId, juce::Label::textColourId);

    const auto expanded = comptest::snapshot(panel);
    const auto face = expanded.getPixelAt(120, 100);
    EXPECT_EQ(expanded.getPixelAt(120, 42), colour);
    // The arrow is drawn inside its box and nowhere in the boxes 12 pixels to its left or 12 below
    // it.
    EXPECT_GT(inkIn(expanded, arrowBox, face), 5);
    EXPECT_EQ(inkIn(expanded, arrowBox.translated(-12, 0), face), 0);
    EXPECT_EQ(inkIn(expanded, arrowBox.translated(0, 12), face), 0);

    panel.collapsed = true;
    const auto collapsed = comptest::snapshot(panel);
    // Collapsing hides the separator, but the arrow stays in its box.
    EXPECT_EQ(collapsed.getPixelAt(120, 42), face);
    EXPECT_GT(inkIn(collapsed, arrowBox, face), 5);

    // Up and down arrows are mirror images of each other.
    auto down = rowProfile(expanded, arrowBox, face);
    // The expanded rows, reversed, should match the collapsed rows within 40 plus a fifth of the
    // row's sum, to allow for anti-aliasing. EXPECT_NE first checks that the two shapes differ.
    const auto up = rowProfile(collapsed, arrowBox, face);
    EXPECT_NE(down, up);
    std::reverse(down.begin(), down.end());
    for (size_t row = 0; row < up.size(); ++row)
        EXPECT_NEAR(up[row], down[row], 40 + up[row] / 5) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(LookAndFeels, PanelDrawing, testing::ValuesIn(comptest::lookAndFeelCases()),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST(Panel, TitleFollowsTheNameAndTheLayoutFollowsTheTitle)
{
    struct Content : vexa::Panel
    {
        void resizeContent() override { laidOut = getContentBounds(); }
        juce::Rectangle<int> laidOut;
    } panel;

    EXPECT_TRUE(panel.titleLabel.getText().isEmpty());
    EXPECT_TRUE(panel.isOpaque());
    // The title is 16 high and lets clicks through, so presses on it reach the panel's mouseDown.
    EXPECT_FLOAT_EQ(panel.titleLabel.getFont().getHeight(), 16.0f);
    bool clicks = true, childClicks = true;
    panel.titleLabel.getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks);
    EXPECT_FALSE(childClicks);

    panel.setName("Clipper");
    EXPECT_EQ(panel.titleLabel.getText(), "Clipper");

    panel.setSize(300, 200);
    // At 300 by 200 the title row is 30 high from y 10. Content starts at y 60, inset 20 on the
    // left, right and bottom: 200 - 60 - 20 = 120.
    EXPECT_EQ(panel.titleLabel.getBounds(), juce::Rectangle<int>(20, 10, 280, 30));
    EXPECT_EQ(panel.laidOut, juce::Rectangle<int>(20, 60, 260, 120));

    panel.setName("");
    EXPECT_TRUE(panel.titleLabel.getText().isEmpty());
    panel.setSize(300, 201);
    // Without a title the content starts 20 from the top and is 201 - 20 - 20 = 161 high.
    EXPECT_EQ(panel.laidOut, juce::Rectangle<int>(20, 20, 260, 161));
}

TEST(Panel, OnlyPressesInTheHeaderToggleCollapsed)
{
    vexa::Panel panel;
    panel.setSize(200, 100);
    int calls = 0;
    bool seenState = false;
    panel.onCollapseToggled = [&]
    {
        ++calls;
        seenState = panel.collapsed;
    };

    struct Case
    {
        float y;
        bool toggles;
    };
    // On this panel, presses at y 0 and 49 toggle while 50 and 90 do not, which puts the header
    // boundary at y 50.
    for (const auto& [y, toggles] :
         {Case{0.0f, true}, Case{49.0f, true}, Case{50.0f, false}, Case{90.0f, false}})
    {
        const auto before = panel.collapsed;
        const auto callsBefore = calls;
        panel.mouseDown(comptest::mouseEventAt(panel, {30.0f, y}));
        EXPECT_EQ(panel.collapsed != before, toggles) << "y " << y;
        EXPECT_EQ(calls - callsBefore, toggles ? 1 : 0) << "y " << y;
        if (toggles)
        {
            // The callback runs after collapsed has flipped, so it sees the new state.
            EXPECT_EQ(seenState, panel.collapsed);
        }
    }

    panel.onCollapseToggled = nullptr;
    // A header press with no callback set still runs, and calls stays at the two toggles counted
    // above.
    panel.mouseDown(comptest::mouseEventAt(panel, {30.0f, 10.0f}));
    EXPECT_EQ(calls, 2);
}

TEST(Label, SmallRegularFontAndNoText)
{
    vexa::Label label;
    EXPECT_TRUE(label.getName().isEmpty());
    EXPECT_TRUE(label.getText().isEmpty());
    EXPECT_FLOAT_EQ(label.getFont().getHeight(), 10.0f);
    EXPECT_EQ(label.getFont().getTypefaceStyle(), "Regular");
}
