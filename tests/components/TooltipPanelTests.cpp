#include "ComponentTestSupport.h"
#include "components/TooltipPanel.h"

#include <gtest/gtest.h>

namespace
{
/** A component that carries a tooltip. */
struct TipBox : juce::Component, juce::SettableTooltipClient
{
    explicit TipBox(const juce::String& tip) { setTooltip(tip); }
};

/** A window with a strip along its bottom, a box with a tooltip, a component without one and a label
    that ignores clicks over a box with a tooltip. */
struct EditorWindow
{
    explicit EditorWindow(juce::Rectangle<int> screenBounds, const juce::String& prefix)
        : window(screenBounds), tipped(prefix + " box"), underLabel(prefix + " under the label")
    {
        auto& content = window.content;
        tipped.setBounds(10, 10, 80, 30);
        plain.setBounds(100, 10, 80, 30);
        underLabel.setBounds(190, 10, 80, 30);
        label.setBounds(190, 10, 80, 30);
        label.setInterceptsMouseClicks(false, false);
        label.setText("Title", juce::dontSendNotification);
        strip.setBounds(0, content.getHeight() - 30, content.getWidth(), 30);
        for (auto* c : std::initializer_list<juce::Component*>{&tipped, &plain, &underLabel, &label, &strip})
            content.addAndMakeVisible(c);
    }

    ~EditorWindow() { window.content.removeAllChildren(); }

    /** Moves the mouse there and lets the strip read it at once. */
    void hover(juce::Point<int> position)
    {
        window.mouse(position);
        strip.timerCallback();
    }

    juce::String text() const { return strip.tooltipLabel.getText(); }

    comptest::PeerWindow window;
    TipBox tipped, underLabel;
    juce::Component plain;
    juce::Label label;
    vexa::TooltipPanel strip;
};
} // namespace

TEST(TooltipPanel, FollowsTheRealPointerInsideItsOwnWindowOnly)
{
    EditorWindow first({40, 300, 300, 200}, "first");
    EditorWindow second({400, 300, 300, 200}, "second");
    if (!first.window.ready() || !second.window.ready())
        GTEST_SKIP() << "needs an X display (the test script starts Xvfb)";

    first.hover({30, 20});
    EXPECT_EQ(first.text(), "first box");

    // Hovering the other window writes into that window's strip, not into this one's.
    second.hover({30, 20});
    first.strip.timerCallback();
    EXPECT_EQ(second.text(), "second box");
    EXPECT_EQ(first.text(), "first box");

    struct Case
    {
        juce::Point<int> position;
        const char* text;
    };
    const Case cases[] = {
        {{120, 20}, ""},                      // no tooltip client
        {{210, 20}, "first under the label"}, // the label passes the hover on
        {{150, 185}, ""},                     // the strip's own label
        {{30, 20}, "first box"},
        {{-20, -20}, "first box"}, // outside every window: the last text stays
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position.toString());
        first.hover(c.position);
        EXPECT_EQ(first.text(), c.text);
    }
    EXPECT_EQ(second.text(), "second box");
    second.window.mouse({-20, -20});
}

TEST(TooltipPanel, TheTimerReadsTheTooltipWithoutBeingAsked)
{
    EditorWindow editor({40, 300, 300, 200}, "timed");
    if (!editor.window.ready())
        GTEST_SKIP() << "needs an X display (the test script starts Xvfb)";

    editor.window.mouse({30, 20});
    // A generous bound: the timer runs every 33 ms.
    for (int i = 0; i < 200 && editor.text().isEmpty(); ++i)
        comptest::pump(10);
    EXPECT_EQ(editor.text(), "timed box");
    editor.window.mouse({-20, -20});
}

class TooltipPanelDrawing : public testing::TestWithParam<comptest::LookAndFeelCase>
{
};

TEST_P(TooltipPanelDrawing, TextSitsInsideTheLabelAndNoTitleOrSeparatorIsDrawn)
{
    const auto lookAndFeel = GetParam().make();
    vexa::TooltipPanel strip;
    strip.setLookAndFeel(lookAndFeel.get());
    strip.setSize(400, 30);
    EXPECT_EQ(strip.tooltipLabel.getBounds(), juce::Rectangle<int>(8, 0, 384, 30));
    EXPECT_TRUE(strip.getName().isEmpty());
    EXPECT_EQ(strip.tooltipLabel.getFont().getHeight(), 10.0f);

    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        strip.tooltipLabel.setText({}, juce::dontSendNotification);
        const auto empty = comptest::snapshot(strip, scale);
        strip.tooltipLabel.setText("Threshold of the clipper", juce::dontSendNotification);
        const auto withText = comptest::snapshot(strip, scale);

        juce::Rectangle<int> changed;
        for (int y = 0; y < empty.getHeight(); ++y)
            for (int x = 0; x < empty.getWidth(); ++x)
                if (empty.getPixelAt(x, y) != withText.getPixelAt(x, y))
                    changed =
                        changed.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : changed.getUnion({x, y, 1, 1});
        EXPECT_FALSE(changed.isEmpty());
        const auto label = (strip.tooltipLabel.getBounds().toFloat() * scale).toNearestInt();
        EXPECT_TRUE(label.contains(changed)) << changed.toString();

        // The whole strip is the panel's face: every row looks alike where the text is not.
        const int x = juce::roundToInt(395 * scale);
        for (int y = 2; y < juce::roundToInt(28 * scale); ++y)
            EXPECT_EQ(empty.getPixelAt(x, y), empty.getPixelAt(x, juce::roundToInt(15 * scale))) << y;
    }
    strip.setLookAndFeel(nullptr);
}

INSTANTIATE_TEST_SUITE_P(LookAndFeels, TooltipPanelDrawing, testing::ValuesIn(comptest::lookAndFeelCases()),
                         [](const auto& testInfo) { return testInfo.param.name; });
