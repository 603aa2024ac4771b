// The save-preset dialog on the real processor, in a real window: typing, saving, the overwrite
// question answered both ways, the processor's save hooks, and the user preset folder.
#include "DialogTestSupport.h"

#include "core/ProductInfo.h"
#include "editor/SavePresetModal.h"
#include "plugin/PluginProcessor.h"
#include "support/PresetFiles.h"
#include "support/ProcessorReadings.h"
#include "support/RecordingLogger.h"

#include <gtest/gtest.h>

namespace
{
using dialogtest::buttonOf;
using dialogtest::DialogWindow;
using dialogtest::pumpUntil;
using kestrune::PresetManager;
using kestrune::SavePresetModal;
using testsupport::toastTexts;

/** The plug-in's processor, counting the save hooks the preset manager calls. */
struct HookCountingProcessor : BrinzelAudioProcessor
{
    void stateSaveStarting(bool isPreset, bool isInitialState) override
    {
        ++started;
        BrinzelAudioProcessor::stateSaveStarting(isPreset, isInitialState);
    }
    void stateSaveFinished(bool isPreset, bool isInitialState) override
    {
        ++finished;
        BrinzelAudioProcessor::stateSaveFinished(isPreset, isInitialState);
    }
    int started = 0;
    int finished = 0;
};

/** The dialog on a fresh processor, wired as the editor wires it: "Save" saves through the preset
    manager, and the dialog is hidden once the manager reports the save. */
class SaveDialog : public testing::Test, public PresetManager::Listener
{
protected:
    // The presets folder is deleted, the user folder recreated and the settings file removed
    // before the processor is built, so each test starts with no saved presets and no stored
    // author name. The processor must exist before the dialog, because manager() reads it.
    void SetUp() override
    {
        testsupport::presetsFolder().deleteRecursively();
        testsupport::userFolder().createDirectory();
        juce::File(kestrune::settingsFilePath()).deleteFile();
        processor = std::make_unique<HookCountingProcessor>();
        // The fixture listens to the manager itself, so presetSaved can count saves and hide the
        // dialog the way the editor does.
        manager().listeners.add(this);
        dialog = std::make_unique<SavePresetModal>(&manager(), &processor->settingsFile);
        // With outside clicks not closing the dialog, a press outside its box sounds the alert
        // instead, which the field test counts through window->theme.alerts.
        dialog->closeOnOutsideClick = false;
        // Save requests go straight to the real manager. So overwrite questions, toasts and the
        // save hooks all come from the processor's own code.
        dialog->onSave = [this](PresetManager::PresetSaveRequest request) { manager().savePreset(request); };
        window = std::make_unique<DialogWindow>(*dialog);
        // Toasts raised while the processor was being built are dropped, so each test compares
        // only the messages its own steps produce.
        processor->toastManager.toasts.clear();
    }

    void TearDown() override
    {
        // The window is built on the dialog, so it goes first. Pumping afterwards lets queued
        // messages run while the processor and its manager still exist.
        window.reset();
        dialog.reset();
        comptest::pump();
        // The listener is removed only while the processor exists, since manager() dereferences
        // it.
        if (processor != nullptr)
            manager().listeners.remove(this);
        processor.reset();
        testsupport::presetsFolder().deleteRecursively();
    }

    // Saves are counted even after a test has reset the dialog. The null check keeps a save that
    // is reported later from touching a deleted dialog.
    void presetSaved(PresetManager::PresetInfo) override
    {
        ++saves;
        if (dialog != nullptr)
            dialog->setVisible(false);
    }
    void presetLoaded(PresetManager::PresetInfo) override {}

    PresetManager& manager() { return processor->presetManager; }
    juce::StringArray toasts() const { return toastTexts(processor->toastManager); }

    void setThreshold(float value) { testsupport::setParameterValue(*processor, "threshold", value); }

    /** The open overwrite question, once it is up. */
    juce::AlertWindow* question()
    {
        // The result is null when the dialog is gone or no question is open, so pumpUntil loops
        // can wait for the question to appear or to go.
        return dynamic_cast<juce::AlertWindow*>(dialog != nullptr ? dialog->overwriteQuestion() : nullptr);
    }

    std::unique_ptr<HookCountingProcessor> processor;
    std::unique_ptr<SavePresetModal> dialog;
    std::unique_ptr<DialogWindow> window;
    int saves = 0;
};

TEST_F(SaveDialog, SavesWhatWasTypedAndAsksBeforeOverwriting)
{
    // Tests that type and click need a real display; without one they skip instead of failing.
    if (!window->ready())
        GTEST_SKIP() << "needs an X display";

    dialog->setVisible(true);
    window->type(dialog->nameEditor, "My Lead 2");
    window->type(dialog->descriptionEditor, "Warm, wide & bright.");
    window->type(dialog->categoriesEditor, "Lead,Pad");
    window->type(dialog->authorEditor, "Tess Ter");
    // The threshold changes before the first save and again before the overwrite, so the
    // overwritten file's text can be told apart from the first one.
    setThreshold(-2.0f);
    window->clickOn(dialog->saveButton);

    const auto file = testsupport::userFolder().getChildFile("My Lead 2.kpre");
    ASSERT_TRUE(file.existsAsFile());
    const auto saved = juce::parseXML(file);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->getStringAttribute("description"), "Warm, wide & bright.");
    EXPECT_EQ(saved->getStringAttribute("categories"), "Lead,Pad");
    EXPECT_EQ(saved->getStringAttribute("author"), "Tess Ter");
    EXPECT_EQ(manager().currentPreset.name, "My Lead 2");
    EXPECT_EQ(toasts(), juce::StringArray("Preset saved"));
    EXPECT_EQ(processor->settingsFile.getValue("preset_author_name"), "Tess Ter");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(saves, 1);
    // The first file's text is kept to show that the cancelled overwrite left the file untouched.
    const auto firstText = file.loadFileAsString();

    // Shown again: the fields come from the current preset and the author last used.
    setThreshold(-9.0f);
    dialog->setVisible(true);
    EXPECT_EQ(dialog->nameEditor.getText(), "My Lead 2");
    EXPECT_EQ(dialog->categoriesEditor.getText(), "Lead,Pad");
    EXPECT_EQ(dialog->descriptionEditor.getText(), "Warm, wide & bright.");
    EXPECT_EQ(dialog->authorEditor.getText(), "Tess Ter");

    // "Cancel", clicked: nothing written, the dialog stays open with the fields as typed.
    processor->toastManager.toasts.clear();
    // The name still matches the saved file, so the manager asks before overwriting. Until the
    // question is answered no save hook runs.
    window->clickOn(dialog->saveButton);
    ASSERT_TRUE(pumpUntil([&] { return question() != nullptr; }));
    EXPECT_EQ(question()->getName(), "Overwite Preset?");
    EXPECT_EQ(question()->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ(question()->getNumButtons(), 2);
    EXPECT_TRUE(question()->getDescription().endsWith(
        "A preset already exists with that name. Would you like to overwrite it?"));
    // started is 1 from the first save only; the overwrite has not begun.
    EXPECT_EQ(processor->started, 1) << "the save waits for the answer";
    // A second click while the question is up must not stack another modal, so the count of modal
    // components stays at one.
    window->clickOn(dialog->saveButton);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1) << "asked once";

    auto* cancel = buttonOf(*question(), "Cancel");
    ASSERT_NE(cancel, nullptr);
    // The click is delivered through the question's own window, which is where a user's click on
    // the alert would arrive.
    comptest::clickThroughPeer(*cancel); // through the question's own window
    ASSERT_TRUE(pumpUntil([&] { return question() == nullptr; }));
    // The extra pumping gives any save that wrongly went ahead time to write before the file is
    // compared.
    comptest::pump(50);
    EXPECT_EQ(file.loadFileAsString(), firstText);
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(saves, 1);
    // Equal counts show that cancelling left no started save unfinished.
    EXPECT_EQ(processor->started, processor->finished);

    // "OK", by the return key on the question's window: overwritten.
    window->clickOn(dialog->saveButton);
    ASSERT_TRUE(pumpUntil([&] { return question() != nullptr; }));
    // The return key on the question's window accepts it. The save then runs asynchronously, hence
    // the wait on saves.
    question()->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(pumpUntil([&] { return saves == 2; }));
    EXPECT_NE(file.loadFileAsString(), firstText);
    EXPECT_EQ(toasts(), juce::StringArray("Preset saved"));
    EXPECT_FALSE(dialog->isVisible());
    // Two saves in all, each with both hooks: the first save and the accepted overwrite.
    EXPECT_EQ(processor->started, 2);
    EXPECT_EQ(processor->finished, 2);
}

// The host closes the editor while the question is open: the question goes, nothing is saved.
TEST_F(SaveDialog, TheQuestionGoesWithTheDialog)
{
    if (!window->ready())
        GTEST_SKIP() << "needs an X display";
    const auto file = testsupport::userFolder().getChildFile("Taken.kpre");
    testsupport::writePreset(file);
    const auto before = file.loadFileAsString();

    dialog->setVisible(true);
    window->type(dialog->nameEditor, "Taken");
    window->clickOn(dialog->saveButton);
    ASSERT_TRUE(pumpUntil([&] { return question() != nullptr; }));
    // The SafePointer becomes null once the question component is deleted, so the test can wait
    // for it to go after the dialog is destroyed.
    juce::Component::SafePointer<juce::Component> box(question());

    // Resetting the window and then the dialog stands in for the host closing the editor while the
    // question is open.
    window.reset();
    dialog.reset();
    EXPECT_TRUE(pumpUntil([&] { return box == nullptr; }));
    comptest::pump(50);
    EXPECT_EQ(file.loadFileAsString(), before);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(processor->started, processor->finished);
}

// A started save always finishes, also when writing fails; a declined overwrite never starts.
TEST_F(SaveDialog, TheSaveHooksStayPairedOnFailureAndDecline)
{
    // An existing preset named Taken sends the later request down the overwrite path.
    testsupport::writePreset(testsupport::userFolder().getChildFile("Taken.kpre"));
    dialog->setVisible(true);

    // A name addressing a folder that does not exist (not typeable, so set by program).
    dialog->nameEditor.setText("Nowhere/Sub");
    // triggerClick needs no display, so this test runs without the skip check.
    dialog->saveButton.triggerClick();
    comptest::pump();
    EXPECT_EQ(toasts(), juce::StringArray("ERROR: Couldn't save preset!"));
    EXPECT_EQ(processor->started, 1);
    EXPECT_EQ(processor->finished, 1);
    // A failed save never reaches presetSaved, so the dialog stays open.
    EXPECT_TRUE(dialog->isVisible());

    // The overwrite answer is replaced with an immediate no, and the request goes to the manager
    // without the dialog. Checking the hooks then shows that a declined overwrite starts nothing.
    manager().confirmOverwrite = [] { return false; };
    manager().savePreset({"Taken", "", "", ""});
    EXPECT_EQ(processor->started, processor->finished);
    EXPECT_EQ(saves, 0);
}

TEST_F(SaveDialog, TheFieldsTakeOnlyWhatTheyAllow)
{
    if (!window->ready())
        GTEST_SKIP() << "needs an X display";
    dialog->setVisible(true);
    EXPECT_EQ(dialog->nameEditor.getText(), "");
    EXPECT_EQ(dialog->authorEditor.getText(), "") << "no author stored yet";

    // The name filter keeps letters, digits, spaces, parentheses and underscores: "a-b.c (x)_1"
    // loses its hyphen and dot and becomes "abc (x)_1".
    window->type(dialog->nameEditor, "a-b.c (x)_1");
    EXPECT_EQ(dialog->nameEditor.getText(), "abc (x)_1");
    // Nine characters are already there, and 45 more are typed; the field stops at 40 characters
    // in all.
    window->type(dialog->nameEditor, juce::String::repeatedString("n", 45));
    EXPECT_EQ(dialog->nameEditor.getText().length(), 40);
    // In categories the digit, the space and the dot are dropped and the comma kept, so "Lead
    // 1,Pad." becomes "Lead,Pad".
    window->type(dialog->categoriesEditor, "Lead 1,Pad.");
    EXPECT_EQ(dialog->categoriesEditor.getText(), "Lead,Pad");
    window->type(dialog->authorEditor, juce::String::repeatedString("a", 105));
    EXPECT_EQ(dialog->authorEditor.getText().length(), 100);

    // "Save" with an empty name passes it on: the manager reports it.
    std::vector<PresetManager::PresetSaveRequest> requests;
    // A recorder replaces onSave so the request itself can be inspected instead of saved.
    dialog->onSave = [&](PresetManager::PresetSaveRequest request) { requests.push_back(request); };
    // With the name cleared, the dialog still sends the request. Refusing an empty name is left to
    // the manager.
    dialog->nameEditor.clear();
    window->clickOn(dialog->saveButton);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].name, "");
    // Clearing the name leaves the other fields as typed.
    EXPECT_EQ(requests[0].categories, "Lead,Pad");

    // A press outside the box sounds the alert and keeps the dialog open.
    window->click({20, 20});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(window->theme.alerts, 1);
}

// Text pasted into the description (12,000 characters beyond ASCII) stops at the field's limit, and the
// count beside its label says so; the preset saved with it is listed with that description.
TEST_F(SaveDialog, APastedDescriptionStopsAtItsLimitAndThePresetIsListed)
{
    if (!window->ready())
        GTEST_SKIP() << "needs an X display";
    constexpr int limit = PresetManager::maxDescriptionLength;
    const auto limitText = " / " + juce::String(limit);
    dialog->setVisible(true);
    window->type(dialog->nameEditor, "Pasted");
    EXPECT_TRUE(dialog->descriptionLengthLabel.isShowing());
    // The label reads "count / limit" and starts at zero for an empty description.
    EXPECT_EQ(dialog->descriptionLengthLabel.getText(), "0" + limitText);

    const auto pasted =
        juce::String::repeatedString(juce::String::fromUTF8("\xe4\xb8\xad\xe6\x96\x87"), 6000);
    dialogtest::pasteInto(dialog->descriptionEditor, pasted);
    // substring counts characters, not UTF-8 bytes, so the limit applies per character even for
    // text beyond ASCII.
    EXPECT_EQ(dialog->descriptionEditor.getText(), pasted.substring(0, limit));
    EXPECT_TRUE(pumpUntil(
        [&] { return dialog->descriptionLengthLabel.getText() == juce::String(limit) + limitText; }));
    // One more key with the caret still in the field (a second click there would select the text).
    ASSERT_TRUE(dialog->descriptionEditor.hasKeyboardFocus(true));
    // The key goes to the dialog's peer and reaches the description editor, which still has focus.
    // The text stays the same, so the full field takes no more.
    dialog->getPeer()->handleKeyPress(juce::KeyPress('x', {}, 'x'));
    EXPECT_EQ(dialog->descriptionEditor.getText(), pasted.substring(0, limit)) << "full";

    window->clickOn(dialog->saveButton);
    ASSERT_TRUE(pumpUntil([&] { return saves == 1; }));
    const auto path = testsupport::userFolder().getChildFile("Pasted.kpre").getFullPathName();
    // findPreset looks the preset up by full path. A null result means the saved preset did not
    // enter the manager's list.
    const auto* saved = manager().findPreset(path);
    ASSERT_NE(saved, nullptr) << "not listed";
    EXPECT_EQ(saved->description, pasted.substring(0, limit));
    EXPECT_EQ(manager().currentPreset.path, path);
    EXPECT_EQ(toasts(), juce::StringArray("Preset saved"));
}

// No display is needed here, since only the fields' text is read.
TEST_F(SaveDialog, TheInitialPatchLeavesTheFieldsEmptyButTheAuthor)
{
    processor->settingsFile.setValue("preset_author_name", "Ada");
    // With its flag set, the "Initial Patch" entry leaves name, categories and description empty.
    // The author comes from the settings file, not from the preset.
    manager().currentPreset = {"Initial Patch", 0, true, "Someone", {"Lead"}, "", "Text"};
    dialog->setVisible(true);
    EXPECT_EQ(dialog->nameEditor.getText(), "");
    EXPECT_EQ(dialog->categoriesEditor.getText(), "");
    EXPECT_EQ(dialog->descriptionEditor.getText(), "");
    EXPECT_EQ(dialog->authorEditor.getText(), "Ada");
    // The count label shows the description limit as 2000.
    EXPECT_EQ(dialog->descriptionLengthLabel.getText(), "0 / 2000");

    dialog->setVisible(false);
    manager().currentPreset = {"Bass", 3, false, "Someone", {"Lead", "Pad"}, "", "Text"};
    dialog->setVisible(true);
    EXPECT_EQ(dialog->nameEditor.getText(), "Bass");
    EXPECT_EQ(dialog->categoriesEditor.getText(), "Lead,Pad");
    EXPECT_EQ(dialog->descriptionEditor.getText(), "Text");
    // "Text" has four characters, hence "4 / 2000".
    EXPECT_EQ(dialog->descriptionLengthLabel.getText(), "4 / 2000");
}

TEST_F(SaveDialog, LaysOutItsBoxAsTheEditorSizeAllows)
{
    // The box stays at (240, 100) for editor heights of 700 and 371 but moves to (220, 50) at 370,
    // so the layout changes between those two heights.
    dialogtest::expectBoxes(*dialog, {
                                         {820, 700, {240, 100, 380, 270}},
                                         {820, 371, {240, 100, 380, 270}},
                                         {820, 370, {220, 50, 380, 270}},
                                     });

    // The children sit inside the box at (240, 100, 380, 270) with a 20-pixel inset: x 260 and
    // width 340. The two buttons split that row, 260–410 and 450–600.
    dialog->setBounds(0, 0, 820, 700);
    const std::pair<juce::Component*, juce::Rectangle<int>> children[] = {
        {&dialog->nameLabel, {260, 170, 340, 20}},
        {&dialog->nameEditor, {260, 190, 340, 20}},
        {&dialog->descriptionLabel, {260, 220, 340, 20}},
        {&dialog->descriptionEditor, {260, 240, 340, 20}},
        {&dialog->descriptionLengthLabel, {500, 220, 100, 20}},
        {&dialog->categoriesLabel, {260, 270, 160, 20}},
        {&dialog->categoriesEditor, {260, 290, 160, 20}},
        {&dialog->authorLabel, {440, 270, 160, 20}},
        {&dialog->authorEditor, {440, 290, 160, 20}},
        {&dialog->cancelButton, {260, 330, 150, 20}},
        {&dialog->saveButton, {450, 330, 150, 20}},
    };
    for (const auto& [child, bounds] : children)
        EXPECT_EQ(child->getBounds(), bounds) << child->getName();
    EXPECT_EQ(dialog->content.getName(), "Save Preset");
}

// The user preset folder cannot be made, or is read-only: the messages the dialog shows, in a child
// process as an unprivileged user (root may write anywhere).
TEST(SaveDialogFolders, AFolderThatCannotBeMadeOrWrittenIsReported)
{
    // The folder tree is built first and then sealed, so the unprivileged child cannot create or
    // write anything inside it.
    dialogtest::ReadOnlyFolder folder;
    const auto product = folder / "Product";
    // Product/Presets exists but a User folder cannot be made under it. Other/Presets/User exists
    // but cannot be written.
    ASSERT_TRUE(product.getChildFile("Presets").createDirectory().wasOk());
    ASSERT_TRUE((folder / "Other/Presets/User").createDirectory().wasOk());
    folder.seal();

    struct Case
    {
        juce::File userFolder;
        juce::StringArray toasts;
        bool logged;
        bool staysOpen;
    };
    // The first case cannot make the folder: three error toasts, the creation logged, and the
    // dialog closed. The second only cannot write: one toast, no log line, and the dialog stays
    // open.
    const Case cases[] = {
        {product.getChildFile("Presets/User"),
         {"ERROR: Unable to create user preset folder: ",
          "ERROR: No permission to write to top-level presets folder: " + product.getFullPathName(),
          "ERROR: No permission to write to exisitng Kestrune preset folder: " +
              product.getChildFile("Presets").getFullPathName()},
         true,
         false},
        {folder / "Other/Presets/User",
         {"ERROR: Unable to write to user preset folder: " +
          (folder / "Other/Presets/User").getFullPathName()},
         false,
         true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.userFolder.getFullPathName());
        vexa::ToastManager toasts;
        // The manager is built with only a toast manager, which is enough for the folder checks
        // made when the dialog is shown.
        PresetManager manager(nullptr, nullptr, &toasts, nullptr);
        manager.userPresetFolder = c.userFolder.getFullPathName();
        manager.currentPreset.name = "Kept";
        toasts.toasts.clear();
        SavePresetModal dialog(&manager, nullptr);

        // The child reports failures as a bit mask, with 100 reserved for a failed privilege drop,
        // so the parent can tell the two apart.
        const int result = testsupport::resultInChildProcess(
            [&]
            {
                if (!dialogtest::dropRootPrivileges())
                    return 100;
                testsupport::RecordingLogger log;
                // Showing the dialog is what checks and creates the user preset folder, so every
                // check below follows it.
                dialog.setVisible(true);

                const auto texts = toastTexts(toasts);
                int failures = 0;
                if (texts.size() != c.toasts.size())
                    failures |= 1;
                for (int i = 0; i < texts.size() && i < c.toasts.size(); ++i)
                {
                    // The first message of a failed creation ends with the system's reason.
                    const bool withReason = c.logged && i == 0;
                    // The first toast of a failed creation must start with the expected text and
                    // be longer than it, because the system's reason is appended.
                    if (withReason ? !texts[i].startsWith(c.toasts[i]) || texts[i] == c.toasts[i]
                                   : texts[i] != c.toasts[i])
                        failures |= 1;
                }
                if (log.getLines().contains("Creating user preset folder: " +
                                            c.userFolder.getFullPathName()) != c.logged)
                    failures |= 2;
                if (dialog.isVisible() != c.staysOpen)
                    failures |= 4;
                // When the dialog stays open, its name field must show the current preset's name.
                if (c.staysOpen && dialog.nameEditor.getText() != "Kept")
                    failures |= 8;
                return failures;
            });
        ASSERT_NE(result, 100) << "could not give up root";
        EXPECT_EQ(result, 0) << "bits: 1 toasts, 2 log line, 4 open or closed, 8 fields not filled";
    }
}

TEST(SaveDialogFolders, AMissingUserFolderIsMade)
{
    // The temporary folder is writable, so showing the dialog creates the missing nested folders
    // without raising any toast.
    const testsupport::TempFolder folder;
    vexa::ToastManager toasts;
    PresetManager manager(nullptr, nullptr, &toasts, nullptr);
    manager.userPresetFolder = (folder / "Product/Presets/User").getFullPathName();
    SavePresetModal dialog(&manager, nullptr);
    dialog.setVisible(true);
    EXPECT_TRUE((folder / "Product/Presets/User").isDirectory());
    EXPECT_TRUE(toastTexts(toasts).isEmpty());
    EXPECT_TRUE(dialog.isVisible());
}
} // namespace
