// The process-wide theme selector: sharing, the desktop default and change forwarding.
#include "LookAndFeelTestSupport.h"

#include "lookandfeel/ThemeSelector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using lnftest::LogCapture;

namespace
{
// Counts every change callback it receives from any broadcaster; the tests read the count straight
// after each dispatch.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

// Counts whole-line matches only. For example, {"a", "a", "ab"} searched for "a" gives 2.
int countLines(const juce::StringArray& lines, const juce::String& text)
{
    int n = 0;
    for (const auto& line : lines)
        n += line == text ? 1 : 0;
    return n;
}
} // namespace

TEST(ThemeSelector, OwnsOneThemeOfEachKind)
{
    LogCapture quiet;
    // The shared selector holds one theme of each kind as members, and each member reports its own
    // Theme value.
    auto selector = vexa::ThemeSelector::getSharedInstance();
    EXPECT_EQ(selector->classic.theme, vexa::Theme::Classic);
    EXPECT_EQ(selector->classicBig.theme, vexa::Theme::ClassicBig);
    EXPECT_EQ(selector->night.theme, vexa::Theme::Night);

    // ClassicBig draws like Classic, with the colours of a theme without a document.
    EXPECT_NE(dynamic_cast<vexa::ClassicTheme*>(&selector->classicBig), nullptr);
    EXPECT_EQ(selector->classicBig.findColour(vexa::VexaLibLookAndFeel::textColourId).getARGB(), 0xFFFFFF00u);
    EXPECT_EQ(selector->night.getThemeFont(10.0f).getTypefaceName(), "Vend");
}

TEST(ThemeSelector, SharedWhileAnyOwnerLivesAndRebuiltAfterwards)
{
    // A weak pointer watches the selector without keeping it alive; a shared_ptr here would stop
    // it from expiring.
    std::weak_ptr<vexa::ThemeSelector> first;
    {
        LogCapture log;
        auto a = vexa::ThemeSelector::getSharedInstance();
        // Building the first selector writes only this warning, 28 times, so an extra or missing
        // log message makes the test fail.
        EXPECT_EQ(countLines(log.getLines(), "Unable to find the theme colours section in theme file"), 28);
        EXPECT_EQ(log.getLines().size(), 28);

        auto b = vexa::ThemeSelector::getSharedInstance();
        EXPECT_EQ(a, b);
        EXPECT_EQ(log.getLines().size(), 28) << "the second owner builds no themes";

        // While any owner lives, the desktop's default look-and-feel is the selector's classic
        // member.
        EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &a->classic);
        first = a;
    }

    // The last owner gone: the selector is gone and the desktop has no default of ours.
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(dynamic_cast<vexa::VexaLibLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    LogCapture log;
    // After the last owner is gone, a new request builds everything again: the same 28 log lines,
    // with the new classic installed as default.
    auto again = vexa::ThemeSelector::getSharedInstance();
    EXPECT_EQ(log.getLines().size(), 28);
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &again->classic);
}

TEST(ThemeSelector, TextDrawsInTheThemeTypefaceWhileInstalled)
{
    const juce::String text{"Threshold -18.0 dB"};
    // A default Font is measured on every call, so the width depends on whichever typeface the
    // default look-and-feel supplies at that moment.
    const auto widthNow = [&text] { return juce::Font(20.0f).getStringWidthFloat(text); };

    LogCapture quiet;
    const auto before = widthNow();
    float during = 0.0f;
    {
        auto selector = vexa::ThemeSelector::getSharedInstance();
        during = widthNow();
        // The font the classic theme chooses for a 20-pixel request, set back to height 20 so that
        // both widths are measured at the same size.
        const auto nunito =
            juce::Font(selector->classic.getTypefaceForFont(juce::Font(20.0f))).withHeight(20.0f);
        EXPECT_FLOAT_EQ(during, nunito.getStringWidthFloat(text));
    }
    // With the selector released, the width matches the one measured before it existed.
    EXPECT_FLOAT_EQ(widthNow(), before);
}

TEST(ThemeSelector, ForwardsChangeMessagesOfEveryTheme)
{
    LogCapture quiet;
    auto selector = vexa::ThemeSelector::getSharedInstance();
    ChangeCounter counter;
    // The counter listens to the selector only, so any count it gets from a theme arrives by way
    // of the selector.
    selector->addChangeListener(&counter);

    int expected = 0;
    for (juce::ChangeBroadcaster* theme : {static_cast<juce::ChangeBroadcaster*>(&selector->classic),
                                           static_cast<juce::ChangeBroadcaster*>(&selector->classicBig),
                                           static_cast<juce::ChangeBroadcaster*>(&selector->night)})
    {
        // Posting, then dispatching the theme, then dispatching the selector delivers everything
        // synchronously, so the count is checked without running the message loop.
        theme->sendChangeMessage();
        theme->dispatchPendingMessages();
        selector->dispatchPendingMessages();
        EXPECT_EQ(counter.changes, ++expected);
    }
    // The counter is declared after the selector and is destroyed first, so it is removed here
    // while the shared selector may still be alive.
    selector->removeChangeListener(&counter);
}

TEST(ThemeSelector, ConcurrentFirstUseMakesOneSelector)
{
    // Each thread holds the message manager lock while it asks, as JUCE requires for the desktop;
    // this thread is the message thread and grants the locks in turn.
    LogCapture quiet;
    // Each thread writes only its own slot, so the vector needs no lock of its own.
    std::vector<std::shared_ptr<vexa::ThemeSelector>> results(4);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back(
            [&, i]
            {
                // Blocks until the message thread grants the lock, which is why this thread keeps
                // dispatching messages below.
                const juce::MessageManagerLock lock;
                results[i] = vexa::ThemeSelector::getSharedInstance();
                ++done;
            });

    // The message loop runs in 5 ms slices until all four threads report, for 20 seconds at most,
    // so a lock that is never granted cannot hang the test.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (done < (int)results.size() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    for (auto& t : threads)
        t.join();

    ASSERT_NE(results.front(), nullptr);
    for (const auto& r : results)
        EXPECT_EQ(r, results.front());
}
