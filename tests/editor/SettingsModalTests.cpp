// The dialog frame, the settings dialog and the settings file watcher, in a real window.
#include "DialogTestSupport.h"

#include "core/ProductInfo.h"
#include "editor/FileListener.h"
#include "editor/ModalWindow.h"
#include "editor/SettingsModal.h"
#include "support/RecordingLogger.h"
#include "support/StubDesktopHandler.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <utime.h>

namespace
{
using dialogtest::DialogWindow;
using dialogtest::pumpUntil;
using kestrune::SettingsFile;
using kestrune::SettingsModal;

/** A frame with a box where the settings dialog puts its own. */
struct Frame : kestrune::ModalWindow
{
    void resized() override
    {
        contentBounds = {240, 100, 380, 145};
        content.setBounds(contentBounds);
    }
};

// Outside the box a press hides the dialog, or sounds the alert and keeps it open; inside, nothing.
TEST(ModalWindow, APressOutsideTheBoxHidesOrSoundsTheAlert)
{
    struct Case
    {
        bool closeOnOutsideClick;
        juce::Point<int> press;
        bool staysVisible;
        int alerts;
    };
    const Case cases[] = {
        {true, {10, 10}, false, 0},  {true, {239, 150}, false, 0}, {true, {240, 100}, true, 0},
        {true, {619, 244}, true, 0}, {true, {620, 244}, false, 0}, {true, {400, 245}, false, 0},
        {false, {10, 10}, true, 1},  {false, {620, 150}, true, 1}, {false, {300, 150}, true, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.closeOnOutsideClick ? "closes" : "alerts") + " at " + c.press.toString());
        Frame frame;
        DialogWindow window(frame);
        if (!window.ready())
            GTEST_SKIP() << "needs an X display";
        frame.closeOnOutsideClick = c.closeOnOutsideClick;
        frame.setVisible(true);

        window.click(c.press);
        EXPECT_EQ(frame.isVisible(), c.staysVisible);
        EXPECT_EQ(window.theme.alerts, c.alerts);
    }
}

TEST(ModalWindow, DimsWhatLiesBelowAndTitlesItsBox)
{
    Frame frame;
    EXPECT_EQ(frame.content.getName(), "Modal Window");
    EXPECT_TRUE(frame.isAlwaysOnTop());
    EXPECT_EQ(frame.content.getParentComponent(), &frame);

    frame.setBounds(0, 0, 100, 100);
    const auto image = comptest::snapshot(frame, 1.0f, juce::Colours::white);
    // Black at alpha 0xBB over white.
    EXPECT_EQ(image.getPixelAt(5, 5).getRed(), 0xFF - 0xBB);
}

/** The settings dialog on a settings file of its own, in a window. */
class SettingsDialog : public testing::Test
{
protected:
    void TearDown() override
    {
        dialog.reset();
        settings.reset();
    }

    void make(const juce::String& storedScale = {})
    {
        if (storedScale.isNotEmpty())
        {
            SettingsFile file(path());
            file.setValue("scale", storedScale);
            ASSERT_TRUE(file.save());
        }
        settings = std::make_unique<SettingsFile>(path());
        dialog = std::make_unique<SettingsModal>(settings.get(), nullptr);
    }

    juce::File path() const { return folder / "settings.settings"; }

    const testsupport::TempFolder folder;
    std::unique_ptr<SettingsFile> settings;
    std::unique_ptr<SettingsModal> dialog;
};

TEST_F(SettingsDialog, TheScaleItemsShowTheScaleInEffect)
{
    // Stored text, then the item selected: the six values, a missing key, values between or outside
    // them, and values the editors never apply (they use 1.0 then, so the dialog shows "Normal").
    const std::pair<const char*, int> cases[] = {
        {"0.5", 1}, {"0.75", 2}, {"1", 3},   {"1.25", 4}, {"1.5", 5}, {"2", 6},   {"", 3},    {"0.8", 0},
        {"1.1", 0}, {"3", 3},    {"0.1", 3}, {"-1", 3},   {"nan", 3}, {"inf", 3}, {"abc", 3},
    };
    for (const auto& [stored, id] : cases)
    {
        SCOPED_TRACE(stored);
        path().deleteFile();
        make(stored);
        EXPECT_EQ(dialog->scaleComboBox.getSelectedId(), id);
        EXPECT_FLOAT_EQ(kestrune::storedGuiScale(*settings), id == 0 ? juce::String(stored).getFloatValue()
                                                                     : (float)SettingsModal::scaleOfItem(id));
    }

    make();
    const juce::StringArray texts{"Tiny", "Small", "Normal", "Big", "Bigger", "Massive"};
    ASSERT_EQ(dialog->scaleComboBox.getNumItems(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(dialog->scaleComboBox.getItemId(i), i + 1);
        EXPECT_EQ(dialog->scaleComboBox.getItemText(i), texts[i]);
    }
    EXPECT_EQ(dialog->versionLabel.getText(), "v1.1.0");
    EXPECT_EQ(dialog->content.getName(), "Settings");
    EXPECT_EQ(dialog->themeComboBox.getParentComponent(), nullptr);
}

/** Picks an item of the combo box the way a user does: a click opens its menu, and the display's own
    pointer chooses the item (the menu's children, in the menu's order). The program has a display of
    its own, so no other program takes the input focus that the menu needs. */
void chooseThroughMenu(DialogWindow& window, juce::ComboBox& box, int itemIndex)
{
    auto& content = window.window.content;
    ASSERT_TRUE(comptest::takeInputFocus(content));
    window.clickOn(box);
    juce::Component* menu = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            menu = comptest::openMenuWindow(content);
            return menu != nullptr && menu->getNumChildComponents() == box.getNumItems();
        },
        2000))
        << "the box opened no menu";
    ASSERT_TRUE(comptest::chooseMenuRow(*menu, itemIndex)) << "the menu closed early";
    ASSERT_TRUE(pumpUntil([&] { return box.getSelectedItemIndex() == itemIndex; }, 1000));
    EXPECT_TRUE(pumpUntil([&] { return comptest::openMenuWindow(content) == nullptr; }, 3000));
}

TEST_F(SettingsDialog, ChoosingAScaleStoresAndSavesIt)
{
    make("1");
    DialogWindow window(*dialog);
    if (!window.ready())
        GTEST_SKIP() << "needs an X display";
    dialog->setVisible(true);

    for (const int index : {3, 0, 5, 1})
    {
        SCOPED_TRACE(index);
        ASSERT_NO_FATAL_FAILURE(chooseThroughMenu(window, dialog->scaleComboBox, index));
        const auto expected = SettingsModal::scaleOfItem(dialog->scaleComboBox.getSelectedId());
        // The box tells its listeners asynchronously.
        EXPECT_TRUE(pumpUntil([&] { return settings->getDoubleValue("scale") == expected; }, 2000));
        EXPECT_FALSE(settings->needsToBeSaved());
        EXPECT_DOUBLE_EQ(SettingsFile(path()).getDoubleValue("scale"), expected) << "not on disk";
        EXPECT_TRUE(dialog->isVisible());
    }
}

TEST_F(SettingsDialog, LaysOutItsBoxAsTheEditorSizeAllows)
{
    make();
    dialogtest::expectBoxes(*dialog, {
                                         {820, 700, {240, 100, 380, 145}},
                                         {820, 246, {240, 100, 380, 145}},
                                         {820, 245, {220, 50, 380, 145}},
                                         {410, 350, {35, 100, 380, 145}},
                                     });

    dialog->setBounds(0, 0, 820, 700);
    EXPECT_EQ(dialog->versionLabel.getBounds(), juce::Rectangle<int>(260, 116, 340, 20));
    EXPECT_EQ(dialog->scaleLabel.getBounds(), juce::Rectangle<int>(260, 170, 150, 20));
    EXPECT_EQ(dialog->scaleComboBox.getBounds(), juce::Rectangle<int>(450, 170, 150, 20));
    EXPECT_EQ(dialog->showLogFileButton.getBounds(), juce::Rectangle<int>(355, 210, 150, 20));
}

/** Moves a file's modification time into the past, so that the next write is a new second. */
void backdate(const juce::File& file)
{
    const utimbuf times{std::time(nullptr) - 10, std::time(nullptr) - 10};
    ASSERT_EQ(::utime(file.getFullPathName().toRawUTF8(), &times), 0);
}

TEST(FileListener, NoticesANewModificationTimeWithinASecond)
{
    const testsupport::TempFolder folder;
    const auto file = folder / "watched.txt";
    ASSERT_TRUE(file.replaceWithText("one"));
    backdate(file);

    kestrune::FileListener listener(file.getFullPathName());
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    } counter;
    listener.addChangeListener(&counter);

    comptest::pump(1300);
    EXPECT_EQ(counter.changes, 0) << "nothing changed";

    ASSERT_TRUE(file.replaceWithText("two"));
    EXPECT_TRUE(pumpUntil([&] { return counter.changes == 1; }, 3000));

    ASSERT_TRUE(file.deleteFile());
    EXPECT_TRUE(pumpUntil([&] { return counter.changes == 2; }, 3000)) << "a file that goes is a change";
    EXPECT_EQ(listener.lastModified, 0);
    listener.removeChangeListener(&counter);

    EXPECT_EQ(kestrune::FileListener::modificationTime({}), 0);
}

// Two instances on one settings file: a scale chosen in one reaches the other's dialog and editor.
TEST_F(SettingsDialog, ASecondDialogOnTheSameFileFollows)
{
    make("1");
    backdate(path());
    SettingsFile otherSettings(path());
    SettingsModal other(&otherSettings, nullptr);
    struct Editor : juce::ChangeListener
    {
        void changeListenerCallback(juce::ChangeBroadcaster* source) override
        {
            auto& file = *static_cast<SettingsFile*>(source);
            file.reload();
            appliedScale = kestrune::storedGuiScale(file);
        }
        float appliedScale = 1.0f;
    } otherEditor;
    otherSettings.addChangeListener(&otherEditor);

    dialog->scaleComboBox.setSelectedId(5, juce::sendNotificationSync);
    EXPECT_TRUE(pumpUntil([&] { return other.scaleComboBox.getSelectedId() == 5; }, 4000));
    EXPECT_TRUE(pumpUntil([&] { return otherEditor.appliedScale == 1.5f; }, 1000));

    // By hand, in another second: a value between the items selects nothing and still applies.
    backdate(path());
    comptest::pump(1100);
    SettingsFile byHand(path());
    byHand.setValue("scale", 0.8);
    ASSERT_TRUE(byHand.save());
    EXPECT_TRUE(pumpUntil([&] { return otherEditor.appliedScale == 0.8f; }, 4000));
    EXPECT_EQ(other.scaleComboBox.getSelectedId(), 0);
    EXPECT_EQ(dialog->scaleComboBox.getSelectedId(), 0);
    otherSettings.removeChangeListener(&otherEditor);
}

// After a save that fails (a read-only folder), re-reading keeps the chosen scale: what the dialog
// shows is what the editors apply. Runs as an unprivileged user in a child process.
TEST(SettingsDialogReadOnly, AFailedSaveIsLoggedAndTheChosenScaleStaysInEffect)
{
    dialogtest::ReadOnlyFolder folder;
    const auto file = folder / "settings.settings";
    {
        SettingsFile initial(file);
        initial.setValue("scale", 1.0);
        ASSERT_TRUE(initial.save());
    }
    ::chmod(file.getFullPathName().toRawUTF8(), 0644);
    folder.seal();

    const int result = testsupport::resultInChildProcess(
        [&]
        {
            if (!dialogtest::dropRootPrivileges())
                return 100;
            testsupport::RecordingLogger log;
            SettingsFile settings(file);
            SettingsModal dialog(&settings, nullptr);
            dialog.scaleComboBox.setSelectedId(4, juce::sendNotificationSync);

            int failures = 0;
            if (log.getLines() != juce::StringArray{"Unable to save the custom settings...",
                                                    "   ...Settings file has no write access",
                                                    "   ...Parent folder has no write access"})
                failures |= 1;

            // What the editor does on the settings file's change message, and what the dialog does
            // when its watcher fires.
            settings.reload();
            if (kestrune::storedGuiScale(settings) != 1.25f)
                failures |= 2;
            dialog.changeListenerCallback(&dialog.settingsFileListener);
            if (dialog.scaleComboBox.getSelectedId() != 4 || kestrune::storedGuiScale(settings) != 1.25f)
                failures |= 4;
            settings.setNeedsToBeSaved(false);
            return failures;
        });
    ASSERT_NE(result, 100) << "could not give up root";
    EXPECT_EQ(result, 0)
        << "bits: 1 log lines, 2 the editor's re-read put the old scale back, 4 the dialog's";
    EXPECT_DOUBLE_EQ(SettingsFile(file).getDoubleValue("scale"), 1.0);
}

// The log file's folder opens through the desktop's handler, here a stub that records its arguments.
TEST(SettingsDialogLog, ShowLogFileRevealsTheLogFolder)
{
    const testsupport::StubDesktopHandler stub;
    SettingsFile settings(testsupport::testHome().getChildFile("settings.settings"));
    SettingsModal dialog(&settings, nullptr);
    DialogWindow window(dialog);
    if (window.ready())
    {
        dialog.setVisible(true);
        window.clickOn(dialog.showLogFileButton);
        EXPECT_TRUE(pumpUntil([&] { return !stub.calls().empty(); }));
        const auto logFolder = juce::File(kestrune::logFilePath()).getParentDirectory().getFullPathName();
        EXPECT_EQ(stub.calls(), (std::vector<std::vector<std::string>>{{logFolder.toStdString()}}));
        EXPECT_TRUE(dialog.isVisible());
    }
}
} // namespace
