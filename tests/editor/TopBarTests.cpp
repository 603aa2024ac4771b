#include "components/ComponentTestSupport.h"
#include "core/ProductInfo.h"
#include "editor/TopBar.h"
#include "lookandfeel/ClassicTheme.h"
#include "lookandfeel/NightTheme.h"
#include "plugin/PluginProcessor.h"
#include "support/PngFiles.h"
#include "support/ProcessorReadings.h"
#include "support/StubDesktopHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
using comptest::openMenuWindow;
using kestrune::TopBar;
using testsupport::pumpUntil;
using Calls = std::vector<std::vector<std::string>>;

/** A bar on the real processor, with the Classic theme, as the editor places it. */
struct TopBarFixture : testing::Test
{
    TopBarFixture() { bar.setLookAndFeel(&theme); }
    ~TopBarFixture() override { bar.setLookAndFeel(nullptr); }

    float enableValue() { return testsupport::parameterValue(processor, "enable"); }

    BrinzelAudioProcessor processor;
    vexa::ClassicTheme theme;
    TopBar bar{processor.valueTreeState};
};

TEST_F(TopBarFixture, LayoutFollowsTheWidth)
{
    // The combo box narrows below 700 pixels; the row is centred and the bypass button sits at the
    // right edge, level with the row.
    struct Case
    {
        int width, comboWidth;
    };
    for (const auto [width, comboWidth] : {Case{699, 150}, Case{700, 183}, Case{820, 183}, Case{500, 150}})
    {
        SCOPED_TRACE(width);
        bar.setBounds(0, 0, width, 38);
        EXPECT_EQ(bar.presetComboBox.getWidth(), comboWidth);

        const auto span = 6 * 25 + comboWidth + 5 + 11 + 1 + 1 + 12 + 1 + 11;
        const auto left = (width - span) / 2.0;
        EXPECT_NEAR(bar.presetBrowserButton.getX(), left, 1.0);
        EXPECT_NEAR(bar.settingsButton.getRight(), left + span, 1.0);

        const juce::Component* row[] = {
            &bar.presetBrowserButton, &bar.presetComboBox, &bar.previousPresetButton, &bar.nextPresetButton,
            &bar.savePresetButton,    &bar.manualButton,   &bar.settingsButton};
        const int gaps[] = {5, 11, 1, 1, 12, 12};
        for (size_t i = 0; i < std::size(row); ++i)
        {
            EXPECT_EQ(row[i]->getY(), 9);
            EXPECT_EQ(row[i]->getHeight(), 20);
            if (row[i] != &bar.presetComboBox)
            {
                EXPECT_EQ(row[i]->getWidth(), 25);
            }
            if (i > 0)
            {
                EXPECT_EQ(row[i]->getX() - row[i - 1]->getRight(), gaps[i - 1]) << i;
            }
        }
        EXPECT_EQ(bar.bypassButton.getBounds(), juce::Rectangle<int>(width - 40, 9, 25, 20));
        EXPECT_EQ(bar.pluginNameLabel.getBounds(), juce::Rectangle<int>(20, 0, 136, 38));
    }

    bar.setBounds(0, 0, 820, 38);
    EXPECT_EQ(bar.presetBrowserButton.getX(), 222);
    EXPECT_EQ(bar.settingsButton.getRight(), 597); // 375 pixels
    EXPECT_EQ(bar.bypassButton.getBounds(), juce::Rectangle<int>(780, 9, 25, 20));
}

TEST_F(TopBarFixture, ProductNameTakesTheThemeColourOrWhite)
{
    EXPECT_EQ(bar.pluginNameLabel.getText(), "Drova Quen");
    for (const auto& c : comptest::lookAndFeelCases())
    {
        SCOPED_TRACE(c.name);
        const auto laf = c.make();
        bar.setLookAndFeel(laf.get());
        const auto expected = c.isLibrary ? laf->findColour(vexa::VexaLibLookAndFeel::pluginNameColourId)
                                          : juce::Colour(0xFFFFFFFF);
        EXPECT_EQ(bar.pluginNameLabel.findColour(juce::Label::textColourId), expected);
        bar.setBounds(0, 0, 820, 38); // lays out with any look and feel
        bar.setLookAndFeel(nullptr);
    }
    // Any look and feel that specifies the id is followed, whatever its colour.
    juce::LookAndFeel_V4 specifying;
    specifying.setColour(vexa::VexaLibLookAndFeel::pluginNameColourId, juce::Colours::red);
    bar.setLookAndFeel(&specifying);
    EXPECT_EQ(bar.pluginNameLabel.findColour(juce::Label::textColourId), juce::Colours::red);
    bar.setLookAndFeel(nullptr);
}

/** The bar in a window on the test display, clicked through the window's peer. */
struct TopBarWindow : TopBarFixture
{
    void SetUp() override
    {
        if (!window.ready())
            GTEST_SKIP() << "needs an X display (the test script starts Xvfb)";
        bar.setBounds(0, 0, 820, 38);
        window.content.addAndMakeVisible(bar);
    }

    void TearDown() override
    {
        if (!window.ready())
            return;
        window.mouse({-5, -5});
        window.content.removeAllChildren();
    }

    void click(juce::Component& c) { window.click(c.getBounds().getCentre()); }

    comptest::PeerWindow window{{40, 40, 820, 38}};
};

TEST_F(TopBarWindow, EachButtonCallsItsCallbackAtThePress)
{
    struct Case
    {
        const char* name;
        juce::Button& button;
        std::function<void()>& callback;
    };
    const Case cases[] = {{"browser", bar.presetBrowserButton, bar.presetBrowserButtonClicked},
                          {"previous", bar.previousPresetButton, bar.previousPresetButtonClicked},
                          {"next", bar.nextPresetButton, bar.nextPresetButtonClicked},
                          {"save", bar.savePresetButton, bar.savePresetButtonClicked},
                          {"manual", bar.manualButton, bar.manualButtonClicked},
                          {"settings", bar.settingsButton, bar.settingsButtonClicked}};

    std::map<std::string, int> calls;
    for (const auto& c : cases)
        c.callback = [&calls, name = c.name] { ++calls[name]; };
    bar.presetSelected = [&](int) { ++calls["preset"]; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto centre = c.button.getBounds().getCentre();
        window.mouse(centre);
        window.mouse(centre, comptest::leftButton);
        EXPECT_EQ(calls[c.name], 1); // at the press
        window.mouse(centre);
        EXPECT_EQ(calls[c.name], 1);
    }
    EXPECT_EQ(calls.size(), std::size(cases));
    EXPECT_EQ(enableValue(), 1.0f);

    // A bar whose callbacks were never assigned is inert.
    TopBar inert(processor.valueTreeState);
    inert.setBounds(0, 0, 820, 38);
    window.content.removeAllChildren();
    window.content.addAndMakeVisible(inert);
    inert.setLookAndFeel(&theme);
    click(inert.nextPresetButton);
    click(inert.manualButton);
    inert.setLookAndFeel(nullptr);
}

TEST_F(TopBarWindow, ChoosingAPresetInTheMenuSendsItsIndexOnlyWhenItChanges)
{
    for (int id = 1; id <= 3; ++id)
        bar.presetComboBox.addItem("Preset " + juce::String(id), id);
    bar.presetComboBox.setSelectedId(2, juce::dontSendNotification);

    std::vector<int> selected;
    bar.presetSelected = [&](int index) { selected.push_back(index); };

    // Opens the menu with a click and chooses the item of a row in the menu's own window. The program
    // runs on a display of its own, so no other program takes the input focus that the menu needs.
    const auto choose = [&](int row)
    {
        ASSERT_TRUE(comptest::takeInputFocus(window.content));
        click(bar.presetComboBox);
        juce::Component* menu = nullptr;
        ASSERT_TRUE(pumpUntil([&] { return (menu = openMenuWindow(window.content)) != nullptr; }, 3000));
        ASSERT_TRUE(comptest::chooseMenuRow(*menu, row)) << "the menu closed early";
        EXPECT_TRUE(pumpUntil([&] { return openMenuWindow(window.content) == nullptr; }, 3000));
    };
    choose(1); // the selected preset again
    EXPECT_TRUE(selected.empty());
    choose(2);
    EXPECT_EQ(selected, std::vector<int>{2});
    EXPECT_EQ(bar.presetComboBox.getSelectedId(), 3);
    choose(0);
    EXPECT_EQ(selected, (std::vector<int>{2, 0}));
}

TEST_F(TopBarWindow, BypassFollowsEnableBothWays)
{
    ASSERT_EQ(enableValue(), 1.0f);
    EXPECT_TRUE(bar.bypassButton.getToggleState());

    click(bar.bypassButton);
    EXPECT_EQ(enableValue(), 0.0f);
    EXPECT_FALSE(bar.bypassButton.getToggleState());

    // Host automation arrives on another thread; the button follows on the message thread.
    std::thread host([this]
                     { processor.valueTreeState.getParameter("enable")->setValueNotifyingHost(1.0f); });
    host.join();
    EXPECT_TRUE(pumpUntil([&] { return bar.bypassButton.getToggleState(); }, 3000));

    click(bar.bypassButton);
    EXPECT_EQ(enableValue(), 0.0f);
    click(bar.bypassButton);
    EXPECT_EQ(enableValue(), 1.0f);
}

TEST_F(TopBarWindow, PicturesOfTheBar)
{
    bar.presetComboBox.addItem("Init Crunch", 1);
    bar.presetComboBox.setSelectedId(1, juce::dontSendNotification);
    const juce::File folder(DROVAQUEN_EDITOR_IMAGES_DIR);
    for (const auto& c : comptest::themeCases())
    {
        const auto laf = c.make();
        bar.setLookAndFeel(laf.get());
        bar.setBounds(0, 0, 820, 38);
        for (const float scale : {1.0f, 2.0f})
            ASSERT_NO_FATAL_FAILURE(
                testsupport::writePng(comptest::snapshot(bar, scale), folder,
                                      "topbar-" + juce::String(c.name) + "-x" + juce::String((int)scale)));
        bar.setLookAndFeel(&theme);
    }
}

/** The manual button's action with a stub handler on PATH. */
struct ManualAction : TopBarFixture
{
    ManualAction()
    {
        // A test before may have left it; the product folder lives in the test's own HOME.
        TopBar::manualFile().deleteFile();
    }
    ~ManualAction() override { TopBar::manualFile().deleteFile(); }

    /** How many of the manual's error toasts a toast overlay holds (the processor may show others). */
    static int manualToasts(vexa::ToastManager& toasts, const char* text = TopBar::manualMissingText)
    {
        int count = 0;
        for (auto* toast : toasts.toasts)
            count += toast->message == "ERROR: " + juce::String(text) ? 1 : 0;
        return count;
    }

    testsupport::StubDesktopHandler stub;
    const std::string webPage = "https://www.kestrune.example/plugins/drova-quen#plugindownloads";
};

TEST_F(ManualAction, AnInstalledManualOpensWithoutAToast)
{
    const auto manual = TopBar::manualFile();
    EXPECT_EQ(manual.getFullPathName(), kestrune::productFolderPath() + "/Drova Quen Manual 1.1.0.pdf");
    ASSERT_TRUE(manual.create());

    bar.openManual(processor.toastManager);
    ASSERT_TRUE(pumpUntil([&] { return !stub.calls().empty(); }));
    comptest::pump(300); // the outcome, and anything it would start

    EXPECT_EQ(stub.calls(), (Calls{{manual.getFullPathName().toStdString()}}));
    EXPECT_EQ(manualToasts(processor.toastManager), 0);
    EXPECT_EQ(manualToasts(processor.toastManager, TopBar::manualUnopenedText), 0);
}

TEST_F(ManualAction, AMissingManualOrAFailingHandlerLeadsToTheWebPage)
{
    for (const bool installed : {false, true})
    {
        SCOPED_TRACE(installed ? "handler fails" : "manual missing");
        BrinzelAudioProcessor fresh;
        TopBar freshBar(fresh.valueTreeState);
        testsupport::StubDesktopHandler handler;
        handler.setExitCode(installed ? 1 : 0);
        const auto manual = TopBar::manualFile();
        if (installed)
        {
            ASSERT_TRUE(manual.create());
        }

        freshBar.openManual(fresh.toastManager);
        ASSERT_TRUE(pumpUntil([&] { return handler.calls().size() == (installed ? 2u : 1u); }));
        comptest::pump(300);

        Calls expected{{webPage}};
        if (installed)
            expected.insert(expected.begin(), {manual.getFullPathName().toStdString()});
        EXPECT_EQ(handler.calls(), expected);
        // What happened: the manual is not there, or no program could open it.
        const auto* said = installed ? TopBar::manualUnopenedText : TopBar::manualMissingText;
        const auto* notSaid = installed ? TopBar::manualMissingText : TopBar::manualUnopenedText;
        EXPECT_EQ(manualToasts(fresh.toastManager, said), 1);
        EXPECT_EQ(manualToasts(fresh.toastManager, notSaid), 0);
        manual.deleteFile();
    }
}

TEST_F(ManualAction, ClosingTheBarWithTheManualPendingDoesNothingLater)
{
    ASSERT_TRUE(TopBar::manualFile().create());
    stub.setExitCode(1);
    stub.lingerSeconds(0.2);
    {
        TopBar shortLived(processor.valueTreeState);
        shortLived.openManual(processor.toastManager);
    }
    // Until the handler has failed, however long a loaded machine takes, and then for its outcome.
    ASSERT_TRUE(pumpUntil([&] { return stub.finishedRuns() == 1; }));
    comptest::pump(500);
    EXPECT_EQ(manualToasts(processor.toastManager, TopBar::manualUnopenedText), 0);
    EXPECT_EQ(stub.calls().size(), 1u);
}
} // namespace
