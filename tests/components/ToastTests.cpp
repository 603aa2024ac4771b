/*
 * Tests for the toast manager: what it logs, how it queues toasts before it has a parent, how it
 * stacks them and removes them on a click, and how it paints. The fixture owns a 500 by 400 editor
 * and a manager. adopt() places the manager inside the editor, and press() sends one mouse-down to
 * a toast, then runs the message loop so the asynchronous updates arrive before the test checks.
 * Every test calls adopt() before showing toasts except the queuing test, which shows a toast
 * first.
 */
#include "components/Toast.h"
#include "lookandfeel/VexaLibLookAndFeel.h"
#include "support/RecordingLogger.h"

#include <gtest/gtest.h>

namespace
{
struct ToastFixture : testing::Test
{
    ToastFixture() { editor.setSize(500, 400); }

    void adopt()
    {
        // The manager is added hidden; the tests expect it to show itself only while it holds
        // toasts.
        editor.addChildComponent(manager);
        manager.setBounds(editor.getLocalBounds());
    }

    void press(vexa::Toast& toast, float x)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        // The toast is both the event component and its originator, and the click lands at the
        // given x and y 10, near the top of the box.
        const juce::MouseEvent event(source, {x, 10.0f}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &toast, &toast,
                                     juce::Time::getCurrentTime(), {x, 10.0f}, juce::Time::getCurrentTime(),
                                     1, false);
        toast.mouseDown(event);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20); // change messages are asynchronous
    }

    testsupport::RecordingLogger logger; // what would go to the log file
    juce::Component editor;
    vexa::ToastManager manager;
};
} // namespace

TEST_F(ToastFixture, MessagesAreLoggedWithTheirPrefix)
{
    manager.showError("Disk full");
    manager.showToast("Preset saved", vexa::Toast::success);
    manager.showToast("Heads up", vexa::Toast::notice);

    EXPECT_EQ(logger.getLines(), juce::StringArray({"ERROR: Disk full", "Preset saved", "Heads up"}));
    ASSERT_EQ(manager.toasts.size(), 3);
    EXPECT_EQ(manager.toasts[0]->message, "ERROR: Disk full");
    EXPECT_EQ(manager.toasts[0]->type, vexa::Toast::error);
    EXPECT_TRUE(manager.toasts[2]->dismissible);
}

TEST_F(ToastFixture, QueuedWithoutAnEditorAndShownWhenAdopted)
{
    manager.showError("Before the editor");
    EXPECT_FALSE(manager.isVisible());
    EXPECT_EQ(manager.toasts[0]->getParentComponent(), nullptr);

    adopt();
    EXPECT_TRUE(manager.isVisible());
    EXPECT_EQ(manager.toasts[0]->getParentComponent(), &manager);
    // Worked numbers: the 500-wide editor minus 10 on each side gives width 480; the first box
    // starts at y 20 and is 50 high.
    EXPECT_EQ(manager.toasts[0]->getBounds(), juce::Rectangle<int>(10, 20, 480, 50));
}

TEST_F(ToastFixture, StackFromTheTopAndMoveUpWhenDismissed)
{
    adopt();
    for (const char* text : {"one", "two", "three"})
        manager.showError(text);

    // Each box sits 60 below the last, its 50 height plus a 10 gap, so the third starts at y 140.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(manager.toasts[i]->getBounds(), juce::Rectangle<int>(10, 20 + 60 * i, 480, 50));

    auto* first = manager.toasts[0];
    press(*first, (float)(first->getWidth() - 70)); // just left of the "DISMISS" area
    ASSERT_EQ(manager.toasts.size(), 3);

    // With width 480, x 410 misses and x 411 hits, so the dismiss area is the rightmost 69 pixels.
    press(*first, (float)(first->getWidth() - 69));
    ASSERT_EQ(manager.toasts.size(), 2);
    EXPECT_EQ(manager.toasts[0]->message, "ERROR: two");
    EXPECT_EQ(manager.toasts[0]->getY(), 20);
    EXPECT_EQ(manager.toasts[1]->getY(), 80);
    EXPECT_TRUE(manager.isVisible());

    // The point 475 lies inside that area, so two presses remove both remaining toasts.
    press(*manager.toasts[0], 475.0f);
    press(*manager.toasts[0], 475.0f);
    EXPECT_TRUE(manager.toasts.isEmpty());
    EXPECT_FALSE(manager.isVisible()); // the editor takes clicks again
}

TEST_F(ToastFixture, PaintsTheBoxInTheTypeColourOverADarkenedEditor)
{
    vexa::VexaLibLookAndFeel lookAndFeel(vexa::Theme::Classic);
    editor.setLookAndFeel(&lookAndFeel);
    adopt();
    manager.showError(
        "A long message that certainly does not fit into the box of a toast this narrow at all");
    manager.showToast("Saved", vexa::Toast::success);

    const auto image = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
    const auto darkened = juce::Colours::black; // the overlay at 0xcc over a transparent editor
    // The point (250, 5) lies above the first box at y 20, so only the overlay shows there.
    EXPECT_EQ(image.getPixelAt(250, 5).getAlpha(), 0xcc);
    EXPECT_EQ(image.getPixelAt(250, 5).withAlpha(1.0f), darkened);

    const auto errorColour = lookAndFeel.findColour(vexa::Toast::errorColourId);
    const auto successColour = lookAndFeel.findColour(vexa::Toast::successColourId);
    // The first box spans y 20 to 70 and the second y 80 to 130; a tolerance of 3 allows for
    // blending.
    const auto atError = image.getPixelAt(100, 62);    // inside the first box, below the text line
    const auto atSuccess = image.getPixelAt(100, 122); // inside the second box
    EXPECT_LT(std::abs(atError.getRed() - errorColour.getRed()), 3);
    EXPECT_LT(std::abs(atError.getGreen() - errorColour.getGreen()), 3);
    EXPECT_LT(std::abs(atSuccess.getRed() - successColour.getRed()), 3);
    EXPECT_LT(std::abs(atSuccess.getBlue() - successColour.getBlue()), 3);

    // The look-and-feel is local to the test, so it is detached before it is destroyed.
    editor.setLookAndFeel(nullptr);
}
