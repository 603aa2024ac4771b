// The whole editor as a user drives it: the real processor's editor (createEditor) in a window on the
// test display, used only through the window's peer, so that what lies in front (a dialog above the
// browser, the browser above the content) decides what a click reaches.
#include "DialogTestSupport.h"
#include "EditorTestSupport.h"

#include "core/ProductInfo.h"
#include "editor/PluginEditor.h"
#include "services/SettingsFile.h"
#include "support/PresetFiles.h"
#include "support/StubDesktopHandler.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
using comptest::clickThroughPeer;
using edtest::pumpUntil;
using testsupport::factoryFolder;
using testsupport::userFolder;
using testsupport::writePreset;

juce::String attributes(const juce::String& author, const juce::String& categories)
{
    return "author=\"" + author + "\" categories=\"" + categories + "\" description=\"\"";
}

/** The processor's list: Initial Patch, Alpha, Beta, Keys/Gamma (factory); Mine, Zed (user). */
void writeFixturePresets()
{
    writePreset(factoryFolder().getChildFile("Alpha.kpre"), attributes("Maker", "Bass"));
    writePreset(factoryFolder().getChildFile("Beta.kpre"), attributes("Maker", "Lead"));
    writePreset(factoryFolder().getChildFile("Keys/Gamma.kpre"), attributes("Maker", "Pad"));
    writePreset(userFolder().getChildFile("Mine.kpre"), attributes("Me", "Bass"));
    writePreset(userFolder().getChildFile("Zed.kpre"), attributes("Me", "Lead"));
}

/** The real processor's own editor in a window of its size on the test display. */
struct OpenEditor
{
    explicit OpenEditor(juce::Point<int> windowPosition = {40, 40})
    {
        editor.reset(dynamic_cast<BrinzelAudioProcessorEditor*>(processor.createEditor()));
        if (editor == nullptr)
            return;
        window = std::make_unique<comptest::PeerWindow>(
            juce::Rectangle<int>(windowPosition.x, windowPosition.y, 820, 700));
        window->content.addAndMakeVisible(*editor);
    }

    ~OpenEditor()
    {
        if (window != nullptr)
            window->content.removeAllChildren();
        editor.reset();
        window.reset();
    }

    bool ready() const { return editor != nullptr && window->ready(); }

    BrinzelAudioProcessor processor;
    std::unique_ptr<BrinzelAudioProcessorEditor> editor;
    std::unique_ptr<comptest::PeerWindow> window;
};

struct EditorWorkflow : testing::Test
{
    void SetUp() override
    {
        writeFixturePresets();
        open = std::make_unique<OpenEditor>();
        ASSERT_NE(open->editor, nullptr) << "createEditor makes the plug-in's editor";
        if (!open->ready())
            GTEST_SKIP() << "needs an X display (the test script starts Xvfb)";
        // Menus and fields need the display's input focus: this program has a display of its own.
        ASSERT_TRUE(comptest::takeInputFocus(window().content));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        comptest::pump();
        open.reset();
        comptest::pump();
    }

    BrinzelAudioProcessorEditor& editor() { return *open->editor; }
    comptest::PeerWindow& window() { return *open->window; }
    kestrune::TopBar& topBar() { return open->editor->topBar; }
    kestrune::PresetBrowser& browser() { return open->editor->presetBrowser; }
    kestrune::PresetManager& manager() { return open->processor.presetManager; }
    juce::String current() { return manager().currentPreset.name; }
    juce::String comboText() { return topBar().presetComboBox.getText(); }

    /** A click at a point of the editor, as the window sees it. */
    void clickAt(juce::Component& component, juce::Point<int> local,
                 juce::ModifierKeys button = comptest::leftButton)
    {
        // Clear of the last click's time, so that no click counts as a double click.
        juce::Thread::sleep(juce::MouseEvent::getDoubleClickTimeout() + 10);
        const auto at = window().content.getLocalPoint(&component, local);
        window().click(at, button);
        comptest::pump();
    }

    void click(juce::Component& component) { clickAt(component, component.getLocalBounds().getCentre()); }

    /** Clicks the row of the browser's table that shows the preset. */
    void clickRow(const juce::String& name, juce::ModifierKeys button = comptest::leftButton)
    {
        auto& view = browser().presetTable;
        int row = -1;
        for (int i = 0; i < view.visibleRows.size(); ++i)
            if (view.visibleRows.getReference(i).name == name)
                row = i;
        ASSERT_GE(row, 0) << name << " is not in the table";
        clickAt(view.table, view.table.getRowPosition(row, true).getCentre(), button);
    }

    /** Clicks a folder of the browser's tree; the table then lists the presets below it. */
    void clickFolder(const juce::String& folderName)
    {
        auto* item = edtest::findFolder(browser().folderTree.rootItem.get(), folderName);
        ASSERT_NE(item, nullptr) << folderName;
        auto& view = browser().folderTree.treeView;
        clickAt(view, edtest::rowCentre(*item));
    }

    juce::String highlighted() { return edtest::highlightedName(browser().presetTable); }

    /** The toasts' messages, oldest first. */
    juce::StringArray toasts() { return testsupport::toastTexts(open->processor.toastManager); }

    /** Clears the toasts as the user does: "DISMISS" at the right end of each, while the overlay over
        the editor takes every other click. */
    void dismissToasts()
    {
        auto& overlay = open->processor.toastManager;
        for (int i = 0; i < 10 && !overlay.toasts.isEmpty(); ++i)
        {
            auto& toast = *overlay.toasts.getFirst();
            clickAt(toast, {toast.getWidth() - 30, toast.getHeight() / 2});
            pumpUntil([&] { return !overlay.toasts.contains(&toast); });
        }
        EXPECT_TRUE(overlay.toasts.isEmpty());
        EXPECT_FALSE(overlay.isVisible());
    }

    /** A key through the window's peer, which hands it to the focused component. */
    void key(int keyCode)
    {
        window().content.getPeer()->handleKeyPress(juce::KeyPress(keyCode));
        comptest::pump();
    }

    /** Opens the combo box's menu with a click in the window and waits for it; the themes open it
        inside the editor, so that it follows the editor's scale. */
    juce::Component* openMenu(juce::ComboBox& box)
    {
        const auto before = editor().getChildren();
        click(box);
        juce::Component* menu = nullptr;
        pumpUntil(
            [&]
            {
                const auto found = comptest::newChildren(editor(), before);
                menu = found.size() == 1 ? found.front() : nullptr;
                return menu != nullptr;
            },
            3000);
        return menu;
    }

    bool menuOpen()
    {
        return topBar().presetComboBox.isPopupActive() ||
               editor().settingsModal.scaleComboBox.isPopupActive();
    }

    std::unique_ptr<OpenEditor> open;
    edtest::FreshProductFolder fresh;
};

TEST_F(EditorWorkflow, TheBrowserPicksPresetsByClickAndArrowKeysAndTheTopBarFollows)
{
    ASSERT_EQ(current(), "Initial Patch");
    ASSERT_FALSE(browser().isVisible());

    click(topBar().presetBrowserButton);
    ASSERT_TRUE(browser().isVisible());
    EXPECT_TRUE(topBar().presetBrowserButton.getToggleState());

    // The browser lies above the content: the click at a row picks the preset, not a knob below.
    const auto threshold = edtest::parameterValue(open->processor, "threshold");
    clickRow("Beta");
    EXPECT_EQ(current(), "Beta");
    EXPECT_EQ(comboText(), "Beta");
    EXPECT_EQ(edtest::parameterValue(open->processor, "threshold"), threshold);

    // The factory folder's rows: Initial Patch, Alpha, Beta, Gamma (from Keys).
    ASSERT_TRUE(browser().presetTable.hasKeyboardFocus(false)) << "the table takes the keys";
    const std::pair<int, const char*> steps[] = {{juce::KeyPress::upKey, "Alpha"},
                                                 {juce::KeyPress::downKey, "Beta"},
                                                 {juce::KeyPress::downKey, "Gamma"},
                                                 {juce::KeyPress::downKey, "Gamma"}}; // the last row: stays
    for (const auto& [keyCode, expected] : steps)
    {
        key(keyCode);
        EXPECT_EQ(current(), juce::String(expected));
        EXPECT_EQ(comboText(), juce::String(expected));
    }

    clickFolder("User");
    clickRow("Zed");
    EXPECT_EQ(current(), "Zed");
    EXPECT_EQ(comboText(), "Zed");
    key(juce::KeyPress::upKey);
    EXPECT_EQ(current(), "Mine");
    EXPECT_EQ(comboText(), "Mine");

    click(topBar().presetBrowserButton);
    EXPECT_FALSE(browser().isVisible());
    EXPECT_FALSE(topBar().presetBrowserButton.getToggleState());
    EXPECT_EQ(current(), "Mine");
}

TEST_F(EditorWorkflow, PreviousAndNextStepThroughTheListAndStopAtItsEnds)
{
    ASSERT_EQ(current(), "Initial Patch");
    EXPECT_FALSE(topBar().previousPresetButton.isEnabled());
    click(topBar().previousPresetButton);
    EXPECT_EQ(current(), "Initial Patch");

    for (const juce::String name : {"Alpha", "Beta", "Gamma", "Mine", "Zed"})
    {
        click(topBar().nextPresetButton);
        EXPECT_EQ(current(), name);
        EXPECT_EQ(comboText(), name);
    }
    EXPECT_FALSE(topBar().nextPresetButton.isEnabled());
    click(topBar().nextPresetButton);
    EXPECT_EQ(current(), "Zed");

    click(topBar().previousPresetButton);
    EXPECT_EQ(current(), "Mine");
    EXPECT_EQ(comboText(), "Mine");
    EXPECT_TRUE(topBar().nextPresetButton.isEnabled());
}

TEST_F(EditorWorkflow, ThePresetMenuLoadsTheChosenPresetAlsoFromTheUserSubMenu)
{
    // Rows of the menu: Initial Patch, Alpha, Beta, Keys >, separator, User >.
    auto* menu = openMenu(topBar().presetComboBox);
    ASSERT_NE(menu, nullptr) << "the combo box opened no menu";
    ASSERT_EQ(menu->getNumChildComponents(), 6);
    ASSERT_TRUE(comptest::chooseMenuRow(*menu, 2)) << "the menu closed early";
    ASSERT_TRUE(pumpUntil([&] { return !menuOpen(); }, 3000));
    EXPECT_EQ(current(), "Beta");
    EXPECT_EQ(comboText(), "Beta");

    const auto before = editor().getChildren();
    menu = openMenu(topBar().presetComboBox);
    ASSERT_NE(menu, nullptr);
    // Resting on "User" opens its sub-menu beside the menu; the menu polls the display's pointer for it.
    juce::Component::SafePointer<juce::Component> user(menu->getChildComponent(5));
    ASSERT_NE(user, nullptr);
    juce::Desktop::setMousePosition(user->getScreenBounds().getCentre());
    juce::Component* subMenu = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            if (user != nullptr)
                comptest::mouseThroughPeer(window().content, comptest::centreInWindow(*user));
            const auto found = comptest::newChildren(editor(), before);
            subMenu = found.size() == 2 ? (found[0] == menu ? found[1] : found[0]) : nullptr;
            return subMenu != nullptr;
        },
        3000))
        << "no sub-menu";
    ASSERT_EQ(subMenu->getNumChildComponents(), 2); // Mine, Zed
    ASSERT_TRUE(comptest::chooseMenuRow(*subMenu, 1)) << "the menu closed early";
    ASSERT_TRUE(pumpUntil([&] { return !menuOpen(); }, 3000));
    EXPECT_EQ(current(), "Zed");
    EXPECT_EQ(comboText(), "Zed");
    EXPECT_EQ(topBar().presetComboBox.getSelectedId(), manager().currentPreset.index + 1);
}

TEST_F(EditorWorkflow, APresetThatFailsToLoadFromTheMenuLeavesTheCurrentOneShown)
{
    click(topBar().presetBrowserButton);
    ASSERT_TRUE(browser().isVisible());
    clickRow("Alpha");
    ASSERT_EQ(current(), "Alpha");

    // Beta's file goes after the scan; the menu still lists it.
    ASSERT_TRUE(factoryFolder().getChildFile("Beta.kpre").deleteFile());
    auto* menu = openMenu(topBar().presetComboBox);
    ASSERT_NE(menu, nullptr) << "the combo box opened no menu";
    ASSERT_TRUE(comptest::chooseMenuRow(*menu, 2)) << "the menu closed early"; // Beta
    ASSERT_TRUE(pumpUntil([&] { return !menuOpen(); }, 3000));
    comptest::pump();

    EXPECT_EQ(current(), "Alpha");
    EXPECT_EQ(toasts(), juce::StringArray({"ERROR: Unable to load preset"}));
    EXPECT_EQ(comboText(), "Alpha");
    EXPECT_EQ(topBar().presetComboBox.getSelectedId(), manager().currentPreset.index + 1);
    EXPECT_EQ(highlighted(), "Alpha");
    EXPECT_EQ(browser().presetDisplay.preset.name, "Alpha");
    dismissToasts();

    // The menu goes on from the preset that is current.
    click(topBar().nextPresetButton);
    EXPECT_EQ(current(), "Alpha") << "next is Beta, which is gone";
    EXPECT_EQ(comboText(), "Alpha");
    dismissToasts();
    menu = openMenu(topBar().presetComboBox);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(comptest::chooseMenuRow(*menu, 0)) << "the menu closed early"; // Initial Patch
    ASSERT_TRUE(pumpUntil([&] { return !menuOpen(); }, 3000));
    EXPECT_EQ(current(), "Initial Patch");
    EXPECT_EQ(comboText(), "Initial Patch");
    EXPECT_EQ(highlighted(), "Initial Patch");
}

/** The processor's state as a host keeps it, its document changed first by `edit` when given. */
juce::MemoryBlock hostState(juce::AudioProcessor& processor,
                            const std::function<void(juce::XmlElement&)>& edit = nullptr)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    if (edit == nullptr)
        return state;
    auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), (int)state.getSize());
    if (xml == nullptr)
        return {};
    edit(*xml);
    state.reset();
    juce::AudioProcessor::copyXmlToBinary(*xml, state);
    return state;
}

TEST_F(EditorWorkflow, AStateRestoredWhileTheEditorIsOpenShowsItsPresetEverywhere)
{
    // The project keeps Beta (index 2 of 6) with a changed threshold.
    click(topBar().nextPresetButton);
    click(topBar().nextPresetButton);
    ASSERT_EQ(current(), "Beta");
    edtest::setParameterValue(open->processor, "threshold", -3.0f);

    struct Case
    {
        const char* name;
        juce::MemoryBlock state;
        juce::String restored, next;
    };
    const Case cases[] = {
        {"its own preset", hostState(open->processor), "Beta", "Gamma"},
        {"a preset no longer there",
         hostState(open->processor, [](auto& xml) { xml.setAttribute("preset_path", "/gone/Beta.kpre"); }),
         "Initial Patch", "Alpha"},
        {"no preset path (the built-in one's)",
         hostState(open->processor, [](auto& xml) { xml.removeAttribute("preset_path"); }), "Initial Patch",
         "Alpha"},
    };

    click(topBar().presetBrowserButton);
    ASSERT_TRUE(browser().isVisible());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.state.getSize(), 0u);
        // The user has moved on to the last preset: next is disabled, the factory folder shows no highlight.
        clickFolder("User");
        clickRow("Zed");
        clickFolder("Factory");
        ASSERT_EQ(current(), "Zed");
        ASSERT_FALSE(topBar().nextPresetButton.isEnabled());
        ASSERT_EQ(highlighted(), "-");
        edtest::setParameterValue(open->processor, "threshold", -12.0f);

        // The host recalls the project (on its UI thread, which is this message thread).
        open->processor.setStateInformation(c.state.getData(), (int)c.state.getSize());
        EXPECT_EQ(current(), c.restored);
        EXPECT_EQ(edtest::parameterValue(open->processor, "threshold"), -3.0f);
        EXPECT_TRUE(pumpUntil([&] { return comboText() == c.restored; })) << comboText();

        const int index = manager().currentPreset.index;
        EXPECT_EQ(topBar().presetComboBox.getSelectedId(), index + 1);
        EXPECT_EQ(topBar().previousPresetButton.isEnabled(), index > 0);
        EXPECT_TRUE(topBar().nextPresetButton.isEnabled());
        EXPECT_EQ(highlighted(), c.restored);
        EXPECT_EQ(browser().presetDisplay.preset.name, c.restored);

        // Next goes on from the restored preset.
        click(topBar().nextPresetButton);
        EXPECT_EQ(current(), c.next);
        EXPECT_EQ(comboText(), c.next);
        EXPECT_EQ(highlighted(), c.next);
    }
}

/** The share of pixels that differ between two pictures of the same size (1 for different sizes). */
double differingShare(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return (double)differing / (a.getWidth() * a.getHeight());
}

TEST_F(EditorWorkflow, BypassGreysTheContentAndBack)
{
    const juce::Component* content[] = {&editor().waveformGraph, &editor().clipperPanel,
                                        &editor().outputPanel};
    for (auto* c : content)
        ASSERT_TRUE(c->isEnabled());
    const auto enabledLook = comptest::snapshot(editor().clipperPanel);

    click(topBar().bypassButton);
    EXPECT_EQ(edtest::parameterValue(open->processor, "enable"), 0.0f);
    EXPECT_TRUE(pumpUntil(
        [&] {
            return std::none_of(std::begin(content), std::end(content),
                                [](auto* c) { return c->isEnabled(); });
        }));
    EXPECT_GT(differingShare(comptest::snapshot(editor().clipperPanel), enabledLook), 0.05) << "greyed";

    click(topBar().bypassButton);
    EXPECT_EQ(edtest::parameterValue(open->processor, "enable"), 1.0f);
    EXPECT_TRUE(pumpUntil(
        [&] {
            return std::all_of(std::begin(content), std::end(content),
                               [](auto* c) { return c->isEnabled(); });
        }));
    EXPECT_EQ(differingShare(comptest::snapshot(editor().clipperPanel), enabledLook), 0.0) << "as before";
}

TEST_F(EditorWorkflow, AValueTypedIntoAKnobReadsAsTheKnobShowsIt)
{
    auto& panel = editor().clipperPanel;
    struct Case
    {
        vexa::params::Knob& knob;
        const char* id;
        const char* typed;
        float value; // in the parameter's own units
        const char* shown;
    };
    // Each row changes the value, so that each shows its own effect.
    const Case cases[] = {
        {panel.softnessKnob, "shape", "35", 0.35f, "35%"},
        {panel.softnessKnob, "shape", "40%", 0.4f, "40%"},
        {panel.softnessKnob, "shape", "45 %", 0.45f, "45%"},
        {panel.softnessKnob, "shape", "12,5", 0.125f, "12%"},
        {panel.softnessKnob, "shape", "150", 1.0f, "100%"},
        {panel.softnessKnob, "shape", "-5", 0.0f, "0%"},
        {panel.softnessKnob, "shape", "62.4", 0.624f, "62%"},
        {panel.softnessKnob, "shape", "words", 0.0f, "0%"}, // no number: 0
        {panel.softnessKnob, "shape", "nan", 0.0f, "0%"},   // refused: as it was
        // The decibel knobs read decibels, as they always have.
        {panel.thresholdKnob, "threshold", "-6", -6.0f, "-6.0dB"},
        {panel.thresholdKnob, "threshold", "-7,5 dB", -7.5f, "-7.5dB"},
    };
    for (const auto& c : cases)
    {
        // A click opens the label's editor with the shown text selected; the keys replace it.
        dialogtest::typeInto(c.knob.valueLabel, c.typed);
        ASSERT_TRUE(c.knob.valueLabel.isBeingEdited()) << c.typed;
        key(juce::KeyPress::returnKey);

        EXPECT_FLOAT_EQ(edtest::parameterValue(open->processor, c.id), c.value) << c.typed;
        EXPECT_EQ(c.knob.valueLabel.getText(), c.shown) << c.typed;
        EXPECT_FALSE(c.knob.valueLabel.isBeingEdited()) << c.typed;
    }
}

/** A preset file's root attribute. */
juce::String attributeOf(const juce::File& file, const char* name)
{
    const auto xml = juce::XmlDocument::parse(file);
    return xml != nullptr ? xml->getStringAttribute(name) : juce::String("(unreadable)");
}

struct SaveThroughTheDialog : EditorWorkflow
{
    kestrune::SavePresetModal& dialog() { return editor().savePresetModal; }

    juce::AlertWindow* question() { return dynamic_cast<juce::AlertWindow*>(dialog().overwriteQuestion()); }

    /** Saves again under the current name (the dialog fills it in) with a changed description, and
        answers the question with the button. */
    void saveAgainAnswering(const juce::String& answer)
    {
        click(topBar().savePresetButton);
        ASSERT_TRUE(dialog().isVisible());
        dialogtest::typeInto(dialog().descriptionEditor, " again");
        click(dialog().saveButton);
        ASSERT_TRUE(pumpUntil([&] { return question() != nullptr; }));
        auto* button = dialogtest::buttonOf(*question(), answer);
        ASSERT_NE(button, nullptr) << answer;
        clickThroughPeer(*button);
        ASSERT_TRUE(pumpUntil([&] { return question() == nullptr; }));
        comptest::pump();
    }
};

TEST_F(SaveThroughTheDialog, SavesTheTypedFieldsAndAsksBeforeOverwriting)
{
    click(topBar().savePresetButton);
    ASSERT_TRUE(dialog().isVisible());
    // The dialog lies above the content: a click on its box's field reaches the field.
    dialogtest::typeInto(dialog().nameEditor, "Aardvark");
    dialogtest::typeInto(dialog().authorEditor, "Tess Ter");
    dialogtest::typeInto(dialog().descriptionEditor, "Warm, round.");
    dialogtest::typeInto(dialog().categoriesEditor, "Bass,Lead");
    click(dialog().saveButton);
    comptest::pump();

    const auto file = userFolder().getChildFile("Aardvark.kpre");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(attributeOf(file, "author"), "Tess Ter");
    EXPECT_EQ(attributeOf(file, "description"), "Warm, round.");
    EXPECT_EQ(attributeOf(file, "categories"), "Bass,Lead");
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(current(), "Aardvark");
    EXPECT_EQ(comboText(), "Aardvark");
    // The confirmation lies over the whole editor until dismissed, and takes the clicks meant for
    // what lies below it.
    EXPECT_EQ(toasts().size(), 1);
    click(topBar().savePresetButton);
    EXPECT_FALSE(dialog().isVisible());
    dismissToasts();

    const auto saved = file.loadFileAsString();
    saveAgainAnswering("Cancel");
    EXPECT_EQ(file.loadFileAsString(), saved) << "Cancel keeps the file";
    EXPECT_TRUE(dialog().isVisible()) << "the dialog stays for another name";
    click(dialog().cancelButton);
    EXPECT_FALSE(dialog().isVisible());

    saveAgainAnswering("OK");
    EXPECT_EQ(attributeOf(file, "description"), "Warm, round. again") << "OK overwrites";
    EXPECT_EQ(toasts().size(), 1);
    dismissToasts();
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(current(), "Aardvark");
}

TEST_F(SaveThroughTheDialog, WithTheBrowserOpenARowClickedAfterASaveLoadsThatRowsPreset)
{
    click(topBar().presetBrowserButton);
    ASSERT_TRUE(browser().isVisible());
    clickFolder("User");
    clickRow("Mine");
    ASSERT_EQ(current(), "Mine");

    // The save button lies in the top bar, clear of the browser; the dialog opens above the browser.
    click(topBar().savePresetButton);
    ASSERT_TRUE(dialog().isVisible());
    dialogtest::typeInto(dialog().nameEditor, "Aardvark"); // "MineAardvark", sorted before "Zed"
    click(dialog().saveButton);
    comptest::pump();
    ASSERT_TRUE(userFolder().getChildFile("MineAardvark.kpre").existsAsFile());
    ASSERT_FALSE(dialog().isVisible());
    EXPECT_EQ(current(), "MineAardvark");
    dismissToasts();

    // The list was renumbered by the save while the table kept its rows (a saved preset joins them
    // when the browser shows again); each click loads the preset of the row clicked.
    for (const juce::String name : {"Zed", "Mine", "Zed"})
    {
        clickRow(name);
        EXPECT_EQ(current(), name);
        EXPECT_EQ(comboText(), name);
    }
    click(topBar().presetBrowserButton);
    click(topBar().presetBrowserButton);
    ASSERT_TRUE(browser().isVisible());
    clickFolder("User");
    clickRow("MineAardvark");
    EXPECT_EQ(current(), "MineAardvark");
}

// The manual, the log file's folder and a preset's folder, each opened through the editor's own
// controls, with a desktop handler that opens things and with one that fails (as when there is no
// program to open them): a failure is said in an error toast, which names what could not be opened.
TEST_F(EditorWorkflow, OpeningTheManualOrAFolderSaysWhenTheDesktopCannot)
{
    ASSERT_TRUE(kestrune::TopBar::manualFile().create()); // installed
    const auto logFolder = juce::File(kestrune::logFilePath()).getParentDirectory().getFullPathName();
    const auto error = [](const char* text, const juce::String& path = {})
    { return "ERROR: " + juce::String(text) + path; };

    for (const int exitCode : {0, 3})
    {
        SCOPED_TRACE("the handler's exit code " + juce::String(exitCode));
        testsupport::StubDesktopHandler handler;
        handler.setExitCode(exitCode);
        const bool fails = exitCode != 0;
        // The handler's runs so far, then the toasts its outcome brings: a failure's is awaited, the
        // absence of one only given a moment.
        const auto opened = [&](size_t runs, const juce::String& expectedToasts)
        {
            EXPECT_TRUE(pumpUntil([&] { return handler.calls().size() == runs; }, 5000));
            if (expectedToasts.isEmpty())
                comptest::pump(200);
            else
                pumpUntil([&] { return toasts().joinIntoString("\n") == expectedToasts; }, 5000);
            EXPECT_EQ(toasts().joinIntoString("\n"), expectedToasts);
        };

        click(topBar().manualButton);
        // After a failure, the download page.
        opened(fails ? 2 : 1, fails ? error(kestrune::TopBar::manualUnopenedText) : "");
        dismissToasts();

        click(topBar().settingsButton);
        ASSERT_TRUE(editor().settingsModal.isVisible());
        click(editor().settingsModal.showLogFileButton);
        opened(fails ? 3 : 2, fails ? error(kestrune::SettingsModal::logFolderUnopenedText, logFolder) : "");
        EXPECT_EQ(handler.calls().back(), std::vector<std::string>{logFolder.toStdString()});
        dismissToasts();
        clickAt(editor(), {10, 650}); // outside the dialog's box: closes it
        ASSERT_FALSE(editor().settingsModal.isVisible());

        click(topBar().presetBrowserButton);
        clickFolder("User");
        auto& table = browser().presetTable;
        const auto before = table.getChildren();
        clickRow("Mine", comptest::rightButton);
        juce::Component* menu = nullptr;
        ASSERT_TRUE(pumpUntil(
            [&]
            {
                const auto found = comptest::newChildren(table, before);
                menu = found.size() == 1 ? found.front() : nullptr;
                return menu != nullptr;
            },
            3000))
            << "the row opened no menu";
        ASSERT_TRUE(comptest::chooseMenuRow(*menu, 0)) << "the menu closed early"; // "Reveal location"
        const auto presetFolder = userFolder().getFullPathName();
        opened(fails ? 4 : 3,
               fails ? error(kestrune::PresetTableView::folderUnopenedText, presetFolder) : "");
        EXPECT_EQ(handler.calls().back(), std::vector<std::string>{presetFolder.toStdString()});
        dismissToasts();
        click(topBar().presetBrowserButton);
        ASSERT_FALSE(browser().isVisible());
    }
}

using edtest::transformScale;

TEST_F(EditorWorkflow, AScaleChosenInTheSettingsDialogRescalesThisAndEveryOtherOpenEditor)
{
    // A second instance in the same process, its editor open in a window of its own, clear of the
    // first one's top bar and dialog box (the display gives a point to the window in front there).
    OpenEditor second({700, 500});
    ASSERT_TRUE(second.ready());
    ASSERT_FLOAT_EQ(transformScale(editor()), 1.0f);
    ASSERT_FLOAT_EQ(transformScale(*second.editor), 1.0f);
    // The watchers see whole seconds: the file changes in a later second than they started in.
    juce::Thread::sleep(1100);
    click(topBar().settingsButton);
    auto& settings = editor().settingsModal;
    ASSERT_TRUE(settings.isVisible());
    ASSERT_TRUE(comptest::takeInputFocus(window().content));
    auto* menu = openMenu(settings.scaleComboBox);
    ASSERT_NE(menu, nullptr) << "the scale box opened no menu";
    ASSERT_TRUE(comptest::chooseMenuRow(*menu, 4)) << "the menu closed early"; // "Bigger", 1.5

    EXPECT_TRUE(pumpUntil([&] { return std::abs(transformScale(editor()) - 1.5f) < 1e-5f; }));
    EXPECT_EQ(kestrune::SettingsFile(juce::File(kestrune::settingsFilePath())).getValue("scale"), "1.5");
    EXPECT_TRUE(pumpUntil([&] { return std::abs(transformScale(*second.editor) - 1.5f) < 1e-5f; }, 2500))
        << "the other editor follows within about a second";
    EXPECT_FLOAT_EQ(transformScale(editor()), 1.5f);
}
} // namespace
