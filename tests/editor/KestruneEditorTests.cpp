// The editor base through the plug-in editor: the shared theme, the GUI scale, the top bar's preset
// controls and actions, and the preset menu.
#include "EditorTestSupport.h"

#include "core/ProductInfo.h"
#include "editor/PluginEditor.h"
#include "support/PresetFiles.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using edtest::transformScale;
using testsupport::factoryFolder;
using testsupport::userFolder;

/** The menu as text: "id:name" items, "---" separators, "title>[...]" sub-menus. */
std::string describeMenu(const juce::PopupMenu& menu)
{
    // Each entry is prefixed with "|" unless it is the first, so an empty menu gives "" and a
    // disabled, unticked item with id 2 named "Beta" gives "2:Beta(off)".
    std::string text;
    // The iterator walks only this menu's own items; sub-menus are described by the recursive call
    // below, which puts their text inside the brackets.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (!text.empty())
            text += "|";
        if (item.isSeparator)
            text += "---";
        else if (item.subMenu != nullptr)
            text += item.text.toStdString() + ">[" + describeMenu(*item.subMenu) + "]";
        else
            text += std::to_string(item.itemID) + ":" + item.text.toStdString() +
                    (item.isEnabled ? "" : "(off)") + (item.isTicked ? "(ticked)" : "");
    }
    return text;
}

/** Writes "scale" into the settings file from outside, as another instance's dialog would. */
void writeStoredScale(const juce::String& text)
{
    // This is a separate SettingsFile on the same path, so the processor's own settings object
    // does not see the new value until it reads the file again.
    kestrune::SettingsFile other{juce::File(kestrune::settingsFilePath())};
    other.setValue("scale", text);
    ASSERT_TRUE(other.save());
}

// Members are built in order: the two empty pointers, then the product folder, before any test
// body writes preset or settings files.
struct EditorFixture : testing::Test
{
    std::unique_ptr<BrinzelAudioProcessor> processor;
    std::unique_ptr<BrinzelAudioProcessorEditor> editor;

    /** The processor is made after the test's preset files, so its first scan sees them. */
    void open()
    {
        // The processor is made before the editor because the editor is given a reference to it.
        processor = std::make_unique<BrinzelAudioProcessor>();
        editor = std::make_unique<BrinzelAudioProcessorEditor>(*processor);
    }

    // The editor goes first because it refers to the processor; both are gone before the product
    // folder member is destroyed.
    ~EditorFixture() override
    {
        editor.reset();
        processor.reset();
    }

    kestrune::PresetManager& manager() { return processor->presetManager; }
    kestrune::TopBar& topBar() { return editor->topBar; }

    // Declared last, it is destroyed after the destructor body has already removed the editor and
    // the processor.
    edtest::FreshProductFolder fresh;
};

TEST_F(EditorFixture, TwoEditorsShareOneThemeSelectorAndTheLastClearsTheDefaultLook)
{
    // A null result means the desktop's default look-and-feel is not a ClassicTheme, that is, no
    // editor has installed its theme.
    const auto libraryDefault = []
    { return dynamic_cast<vexa::ClassicTheme*>(&juce::Desktop::getInstance().getDefaultLookAndFeel()); };
    ASSERT_EQ(libraryDefault(), nullptr) << "no editor yet";

    open();
    BrinzelAudioProcessor secondProcessor;
    auto second = std::make_unique<BrinzelAudioProcessorEditor>(secondProcessor);

    // Both editors hold the same selector pointer, so the theme objects exist once for all open
    // editors.
    EXPECT_EQ(editor->themeSelector, second->themeSelector);
    EXPECT_EQ(libraryDefault(), &editor->themeSelector->classic);
    EXPECT_EQ(&editor->getLookAndFeel(), &editor->themeSelector->classic);
    EXPECT_EQ(&second->clipperPanel.graph.getLookAndFeel(), &editor->themeSelector->classic);
    EXPECT_EQ(second->getBounds(), editor->getBounds());
    // The toast overlay belongs to the processor, and each editor shows its own processor's
    // overlay as a child.
    EXPECT_EQ(editor->toastManager->getParentComponent(), editor.get());
    EXPECT_EQ(secondProcessor.toastManager.getParentComponent(), second.get());

    editor.reset();
    EXPECT_EQ(libraryDefault(), &second->themeSelector->classic) << "the second editor keeps the theme";
    // Deleting an editor takes the processor's overlay out of it but leaves the overlay with the
    // processor.
    EXPECT_EQ(processor->toastManager.getParentComponent(), nullptr)
        << "the overlay stays with the processor";
    second.reset();
    // Once the last editor is gone, the desktop default is no longer the shared classic theme.
    EXPECT_EQ(libraryDefault(), nullptr);
}

TEST_F(EditorFixture, GuiScaleIsTheStoredScaleTimesTheHostScale)
{
    struct Case
    {
        const char* stored; // null: no "scale" in the file
        float expectedStored;
    };
    // Stored values from 0.5 to 2 are kept; anything above or below that range, zero, negative,
    // NaN, infinite or not a number falls back to 1, so "2.5" and "0.25" both give 1.0.
    const Case cases[] = {
        {nullptr, 1.0f}, {"1.5", 1.5f}, {"0.5", 0.5f}, {"2", 2.0f},   {"2.5", 1.0f}, {"0.25", 1.0f},
        {"0", 1.0f},     {"-1", 1.0f},  {"nan", 1.0f}, {"inf", 1.0f}, {"abc", 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "(none)");
        // Each case starts with no settings file, so a value from the previous case cannot leak
        // into it.
        juce::File(kestrune::settingsFilePath()).deleteFile();
        if (c.stored != nullptr)
            writeStoredScale(c.stored);

        open();
        EXPECT_FLOAT_EQ(transformScale(*editor), c.expectedStored) << "from the constructor";

        // The host scale multiplies the stored one: for the "1.5" case the transform becomes 1.5 ×
        // 2 = 3.
        editor->setScaleFactor(2.0f);
        EXPECT_FLOAT_EQ(transformScale(*editor), c.expectedStored * 2.0f);
        // Zero, negative, NaN and negative-infinite host scales are ignored: the previous host
        // scale of 2 and the transform both stay as they were.
        for (float notAScale :
             {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()})
        {
            editor->setScaleFactor(notAScale);
            EXPECT_FLOAT_EQ(editor->hostScale, 2.0f) << notAScale;
            EXPECT_FLOAT_EQ(transformScale(*editor), c.expectedStored * 2.0f) << notAScale;
        }
        // The size stays at 820 × 700 in the editor's own units at every scale, because scaling is
        // done by the transform.
        EXPECT_EQ(editor->getWidth(), 820);
        EXPECT_EQ(editor->getHeight(), 700);
        // Both are deleted each round, so the next open() builds a new processor that reads the
        // file as rewritten for the next case.
        editor.reset();
        processor.reset();
    }
}

TEST_F(EditorFixture, AStoredScaleWrittenFromOutsideRescalesTheOpenEditorOnTheFilesChangeMessage)
{
    writeStoredScale("1");
    open();
    editor->setScaleFactor(2.0f);
    ASSERT_FLOAT_EQ(transformScale(*editor), 2.0f);

    // Writing the file alone does not rescale the open editor; it only reacts once the change
    // message below arrives.
    writeStoredScale("1.5");
    // The change message the settings dialog's file watcher sends when the file's time moves.
    processor->settingsFile.sendChangeMessage();
    // pumpUntil runs the message loop until the condition holds, because the rescale happens on
    // the message thread: a stored 1.5 times a host scale of 2 gives 3.
    EXPECT_TRUE(edtest::pumpUntil([&] { return std::abs(transformScale(*editor) - 3.0f) < 1e-5f; }));
    // Re-reading the stored scale leaves the host scale untouched.
    EXPECT_FLOAT_EQ(editor->hostScale, 2.0f);

    // 7 is above the allowed range, so the stored part becomes 1 and the transform becomes 1 × 2 =
    // 2.
    writeStoredScale("7"); // out of range: back to 1 times the host scale
    processor->settingsFile.sendChangeMessage();
    EXPECT_TRUE(edtest::pumpUntil([&] { return std::abs(transformScale(*editor) - 2.0f) < 1e-5f; }));
}

TEST_F(EditorFixture, AValueNotYetSavedIsNotReplacedByTheFileOnDisk)
{
    writeStoredScale("1");
    open();
    // As after a save that failed: the new scale is in memory only, and its change message arrives.
    processor->settingsFile.setValue("scale", 1.5);
    EXPECT_TRUE(edtest::pumpUntil([&] { return std::abs(transformScale(*editor) - 1.5f) < 1e-5f; }));
    EXPECT_EQ(processor->settingsFile.getValue("scale"), "1.5") << "what the dialog shows is in effect";
    // An editor made now takes its scale from the processor's in-memory settings, not from the
    // file that still holds "1".
    BrinzelAudioProcessorEditor another(*processor); // an editor opened meanwhile sees it too
    EXPECT_FLOAT_EQ(transformScale(another), 1.5f);

    // After the save, nothing is pending in memory, so the outside write of "2" is taken up when
    // its change message arrives.
    ASSERT_TRUE(processor->settingsFile.save());
    writeStoredScale("2"); // later written by another instance, with nothing unsaved here
    processor->settingsFile.sendChangeMessage();
    EXPECT_TRUE(edtest::pumpUntil([&] { return std::abs(transformScale(*editor) - 2.0f) < 1e-5f; }));
}

// The settings dialog's file watcher makes the settings file broadcast when the file changes.
TEST_F(EditorFixture, AStoredScaleWrittenFromOutsideRescalesEveryOpenEditorWithinASecond)
{
    writeStoredScale("1");
    open();
    // Each processor has its own settings object, so both editors must react to the same file
    // change on their own.
    BrinzelAudioProcessor secondProcessor;
    BrinzelAudioProcessorEditor second(secondProcessor);
    ASSERT_FLOAT_EQ(transformScale(second), 1.0f);

    // No change message is sent by hand here; the watcher must notice the newer file time, so the
    // wait is allowed up to 3000 ms.
    juce::Thread::sleep(1100); // the file's time must move on a file system with one-second times
    writeStoredScale("1.5");
    EXPECT_TRUE(edtest::pumpUntil(
        [&]
        {
            return std::abs(transformScale(*editor) - 1.5f) < 1e-5f &&
                   std::abs(transformScale(second) - 1.5f) < 1e-5f;
        },
        3000));
}

TEST_F(EditorFixture, TopBarFollowsThePresetListAtItsEndsAndWithOnePreset)
{
    // Without a factory folder the list holds the user presets only.
    struct Case
    {
        const char* name;
        int userPresets;
        bool factory;
    };
    const Case cases[] = {
        {"one user preset", 1, false}, {"three user presets", 3, false}, {"factory and user", 2, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removing the whole presets folder makes each case see only the files it writes itself.
        testsupport::presetsFolder().deleteRecursively();
        for (int i = 0; i < c.userPresets; ++i)
            testsupport::writePreset(userFolder().getChildFile("U" + juce::String(i) + ".kpre"));
        if (c.factory)
            testsupport::writePreset(factoryFolder().getChildFile("F.kpre"));
        open();

        // In the factory case the list can hold more entries than were written, so only a count of
        // at least one is required.
        const int count = manager().presets.size();
        ASSERT_GE(count, 1);
        for (int index = 0; index < count; ++index)
        {
            SCOPED_TRACE(index);
            // A preset is loaded only when it is not already the current one.
            if (index != manager().currentPreset.index)
            {
                ASSERT_TRUE(manager().loadPreset(index));
            }
            // Previous is off only at index 0 and next only at the last index, so with one preset
            // both are off.
            EXPECT_EQ(topBar().previousPresetButton.isEnabled(), index > 0);
            EXPECT_EQ(topBar().nextPresetButton.isEnabled(), index < count - 1);
            // Combo-box ids are the preset index plus 1, since JUCE does not allow 0 as an item
            // id.
            EXPECT_EQ(topBar().presetComboBox.getSelectedId(), index + 1);
            EXPECT_EQ(topBar().presetComboBox.getText(), manager().presets[index].name);
        }

        // Previous and next walk the list and stop at its ends.
        for (int step = 0; step < count + 1; ++step)
            topBar().previousPresetButtonClicked();
        EXPECT_EQ(manager().currentPreset.index, 0);
        for (int step = 0; step < count + 1; ++step)
            topBar().nextPresetButtonClicked();
        EXPECT_EQ(manager().currentPreset.index, count - 1);
        // presetSelected takes the zero-based list index and shows it as id 1.
        topBar().presetSelected(0);
        EXPECT_EQ(manager().currentPreset.index, 0);
        EXPECT_EQ(topBar().presetComboBox.getSelectedId(), 1);

        editor.reset();
        processor.reset();
    }
}

TEST_F(EditorFixture, PresetMenuWithAndWithoutAFactoryFolderAndASelectionInsideUser)
{
    testsupport::writePreset(userFolder().getChildFile("Alpha.kpre"));
    testsupport::writePreset(userFolder().getChildFile("Deep/Beta.kpre"));
    open();
    // Ids follow list order across nesting: Alpha is 1 and Beta, inside Deep, is 2.
    EXPECT_EQ(describeMenu(*topBar().presetComboBox.getRootMenu()), "User>[1:Alpha|Deep>[2:Beta]]")
        << "an empty factory node adds neither items nor a separator";

    ASSERT_TRUE(manager().loadPreset(1));
    // Index 1 is Beta, so the combo box selects id 2.
    EXPECT_EQ(topBar().presetComboBox.getSelectedId(), 2);
    EXPECT_EQ(topBar().presetComboBox.getText(), "Beta") << "found inside the User sub-menu";

    // Both objects are deleted so the next open() makes a new processor whose scan sees the
    // factory files.
    editor.reset();
    processor.reset();
    testsupport::writePreset(factoryFolder().getChildFile("Loud.kpre"));
    testsupport::writePreset(factoryFolder().getChildFile("Drums/Kick.kpre"));
    open();
    // Factory entries come first with ids 1 to 3, then a separator, then the User sub-menu, whose
    // ids continue at 4 and 5.
    EXPECT_EQ(describeMenu(*topBar().presetComboBox.getRootMenu()),
              "1:Initial Patch|2:Loud|Drums>[3:Kick]|---|User>[4:Alpha|Deep>[5:Beta]]");
}

TEST(CreatePresetMenu, BuildsItemsAndSubMenusFromAFolderNode)
{
    const auto preset = [](const char* name, int index) {
        // Only "name" and "preset_index" show up in the menu; the path is not part of it.
        return juce::ValueTree("preset", {{"name", name}, {"preset_index", index}, {"path", "/x"}});
    };
    const auto folder = [](const char* name) {
        // The node type is "f_" plus the lowercased name, for example "f_bass things"; the menu
        // title comes from "folder_name".
        return juce::ValueTree("f_" + juce::String(name).toLowerCase(), {{"folder_name", name}});
    };

    auto root = folder("User");
    root.appendChild(preset("One", 7), nullptr);
    auto sub = folder("Bass Things");
    sub.appendChild(preset("Two", 8), nullptr);
    auto empty = folder("Empty");
    sub.appendChild(empty, nullptr);
    root.appendChild(sub, nullptr);
    root.appendChild(preset("Three", 9), nullptr);

    struct Case
    {
        const char* name;
        juce::ValueTree node;
        std::string menu;
    };
    // Item ids are preset_index + 1 (7 → 8); a nested empty folder still gives an empty sub-menu,
    // while an empty or invalid root gives an empty menu.
    const Case cases[] = {
        {"folder", root, "8:One|Bass Things>[9:Two|Empty>[]]|10:Three"},
        {"empty folder", empty, ""},
        {"invalid node", juce::ValueTree(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeMenu(kestrune::KestruneEditor::createPresetMenu(c.node)), c.menu) << c.name;
}

TEST_F(EditorFixture, TopBarActionsReachTheDialogsTheBrowserAndTheManager)
{
    testsupport::writePreset(userFolder().getChildFile("Alpha.kpre"));
    open();

    EXPECT_FALSE(editor->presetBrowser.isVisible());
    // The browser button toggles both the browser's visibility and its own toggle state.
    topBar().presetBrowserButtonClicked();
    EXPECT_TRUE(editor->presetBrowser.isVisible());
    EXPECT_TRUE(topBar().presetBrowserButton.getToggleState());
    topBar().presetBrowserButtonClicked();
    EXPECT_FALSE(editor->presetBrowser.isVisible());
    EXPECT_FALSE(topBar().presetBrowserButton.getToggleState());

    EXPECT_FALSE(editor->settingsModal.isVisible());
    topBar().settingsButtonClicked();
    EXPECT_TRUE(editor->settingsModal.isVisible());
    // The settings dialog closes on an outside click; the save dialog, checked below, does not.
    EXPECT_TRUE(editor->settingsModal.closeOnOutsideClick);

    EXPECT_FALSE(editor->savePresetModal.isVisible());
    EXPECT_FALSE(editor->savePresetModal.closeOnOutsideClick);
    topBar().savePresetButtonClicked();
    EXPECT_TRUE(editor->savePresetModal.isVisible());

    // A save through the dialog's callback writes the preset, hides the dialog and selects it.
    kestrune::PresetManager::PresetSaveRequest request;
    request.name = "Saved Here";
    request.author = "Tester";
    // The callback is called directly, as the dialog would call it on save; the file is named
    // after request.name in the user folder.
    editor->savePresetModal.onSave(request);
    EXPECT_TRUE(userFolder().getChildFile("Saved Here.kpre").existsAsFile());
    EXPECT_FALSE(editor->savePresetModal.isVisible());
    EXPECT_EQ(topBar().presetComboBox.getText(), "Saved Here");
    EXPECT_EQ(topBar().presetComboBox.getSelectedId(), manager().currentPreset.index + 1);

    // keyPressed returns false for both keys, so the editor does not consume them and JUCE passes
    // them on.
    EXPECT_FALSE(editor->keyPressed(juce::KeyPress('a')));
    EXPECT_FALSE(editor->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
}

TEST_F(EditorFixture, StackingAndAreasAfterAResize)
{
    open();
    auto& e = *editor;
    // The top bar is 38 high and the tooltip panel 30 high at the bottom; the browser fills the
    // gap between them: 700 − 38 − 30 = 632.
    EXPECT_EQ(e.topBar.getBounds(), juce::Rectangle<int>(0, 0, 820, 38));
    EXPECT_EQ(e.tooltipPanel.getBounds(), juce::Rectangle<int>(0, 670, 820, 30));
    EXPECT_EQ(e.presetBrowser.getBounds(), juce::Rectangle<int>(0, 38, 820, 632));
    // The overlay and both dialogs cover the whole editor.
    for (juce::Component* c : {(juce::Component*)e.toastManager, (juce::Component*)&e.settingsModal,
                               (juce::Component*)&e.savePresetModal})
        EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(0, 0, 820, 700));

    EXPECT_TRUE(e.topBar.isVisible());
    EXPECT_TRUE(e.tooltipPanel.isVisible());
    EXPECT_FALSE(e.presetBrowser.isVisible());
    EXPECT_FALSE(e.settingsModal.isVisible());
    EXPECT_FALSE(e.savePresetModal.isVisible());

    // From the front: save dialog, settings dialog, toast overlay, browser; then the content.
    const int n = e.getNumChildComponents();
    ASSERT_GE(n, 4);
    EXPECT_EQ(e.getChildComponent(n - 1), &e.savePresetModal);
    EXPECT_EQ(e.getChildComponent(n - 2), &e.settingsModal);
    EXPECT_EQ(e.getChildComponent(n - 3), e.toastManager);
    EXPECT_EQ(e.getChildComponent(n - 4), &e.presetBrowser);
    // The output panel comes after the top bar in the child order, that is, it is stacked in front
    // of it.
    EXPECT_GT(e.getIndexOfChildComponent(&e.outputPanel), e.getIndexOfChildComponent(&e.topBar));

    // Every resize sends a look-and-feel change through the whole editor, down to grandchildren.
    struct Probe : juce::Component
    {
        void lookAndFeelChanged() override { ++changes; }
        int changes = 0;
    } probe;
    e.outputPanel.addChildComponent(probe);
    const int before = probe.changes;
    e.setSize(820, 701);
    // One resize gives exactly one change at the grandchild.
    EXPECT_EQ(probe.changes, before + 1);
    e.outputPanel.removeChildComponent(&probe);
}
} // namespace
