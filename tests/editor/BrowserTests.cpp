// The preset browser in a real window under the test display: rows chosen with the mouse and the
// arrow keys, the folder tree, the category filters, the random choice and the row menu, on preset
// folders written below the temporary HOME.
#include "EditorTestSupport.h"
#include "components/ComponentTestSupport.h"
#include "editor/PresetBrowser.h"
#include "lookandfeel/VexaLibLookAndFeel.h"
#include "plugin/PluginProcessor.h"
#include "support/PngFiles.h"
#include "support/PresetFiles.h"
#include "support/StubDesktopHandler.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace juce
{
// Readable failures for lists of names.
inline void PrintTo(const StringArray& array, std::ostream* os)
{
    *os << "{" << array.joinIntoString("|") << "}";
}
} // namespace juce

namespace
{
using testsupport::factoryFolder;
using testsupport::userFolder;
using testsupport::writePreset;

// Builds the attribute text that writePreset is given, for example attributes("Bass") gives
// author="Tester" categories="Bass" description="". Categories stay one comma-separated string
// here, and the browser is left to split it.
juce::String attributes(const juce::String& categories, const juce::String& description = {})
{
    return "author=\"Tester\" categories=\"" + categories + "\" description=\"" + description + "\"";
}

/** Factory: Initial Patch (Tools), Alpha (Bass), Beta (Lead, Pad), Keys/Gamma (Pad); user: Mine, Zed. */
void writeFixturePresets()
{
    writePreset(factoryFolder().getChildFile("Alpha.kpre"), attributes("Bass", "A round, warm low end."));
    // "Pad, Lead" has a space after the comma and Mine's "Bass,Lead" has none, so both ways of
    // separating categories are covered. The badge test expects both to give the same Lead and Pad
    // badges.
    writePreset(factoryFolder().getChildFile("Beta.kpre"), attributes("Pad, Lead"));
    writePreset(factoryFolder().getChildFile("Keys/Gamma.kpre"), attributes("Pad"));
    writePreset(userFolder().getChildFile("Mine.kpre"), attributes("Bass,Lead"));
    writePreset(userFolder().getChildFile("Zed.kpre"), attributes("Lead"));
}

/** Counts the manager's load notifications. */
struct LoadCounter : kestrune::PresetManager::Listener
{
    // Saves are ignored, so a save in a test never changes the count of loads.
    void presetSaved(kestrune::PresetManager::PresetInfo) override {}
    void presetLoaded(kestrune::PresetManager::PresetInfo) override { ++loads; }
    int loads = 0;
};

/** A processor on the preset folders as they are on disk, and its browser shown in a window of the
    editor's browser area. */
class OpenBrowser
{
public:
    // The theme defaults to the classic one, and the pictures test passes each theme in turn. The
    // browser is added hidden and sized before it is made visible, so it goes through its showing
    // path at its final size. The counter is registered before that, so any load made while
    // showing would be counted.
    explicit OpenBrowser(
        std::unique_ptr<juce::LookAndFeel> lookAndFeel = std::make_unique<vexa::ClassicTheme>())
        : theme(std::move(lookAndFeel))
    {
        window.content.setLookAndFeel(theme.get());
        manager.listeners.add(&counter);
        window.content.addChildComponent(browser);
        browser.setBounds(window.content.getLocalBounds());
        browser.setVisible(true);
        // Lets the window's queued events arrive, so the rows, the highlight and the focus are in
        // place before any test looks at them.
        comptest::pump(100);
    }

    // Runs before any member is destroyed. The counter dies before the processor that owns the
    // manager, so it must leave the manager's listener list first. The browser is detached from
    // the window content and the content's look and feel is cleared while all of them still exist.
    ~OpenBrowser()
    {
        manager.listeners.remove(&counter);
        window.content.removeChildComponent(&browser);
        window.content.setLookAndFeel(nullptr);
    }

    bool ready() const { return window.ready(); }

    // Window clicks take points in the content's coordinates, so points local to a child component
    // are converted here.
    juce::Point<int> inWindow(juce::Component& component, juce::Point<int> local)
    {
        return window.content.getLocalPoint(&component, local);
    }

    // The pump after each click lets the loads and repaints that the click starts finish before
    // the caller checks anything.
    void click(juce::Point<int> at, juce::ModifierKeys button = comptest::leftButton)
    {
        window.click(at, button);
        comptest::pump(30);
    }

    void click(juce::Component& component, juce::ModifierKeys button = comptest::leftButton)
    {
        click(inWindow(component, component.getLocalBounds().getCentre()), button);
    }

    // getRowPosition(row, true) is relative to the table, so it is converted like any other
    // component point. Without the wait, clicking two rows in quick succession could turn into a
    // double click.
    void clickRow(int row, juce::ModifierKeys button = comptest::leftButton)
    {
        auto& table = browser.presetTable.table;
        // Clear of the last click's time, so that no click counts as a double click.
        juce::Thread::sleep(juce::MouseEvent::getDoubleClickTimeout() + 10);
        click(inWindow(table, table.getRowPosition(row, true).getCentre()), button);
    }

    void clickFolder(const juce::String& folderName)
    {
        // A failed ASSERT here returns only from this helper. The test goes on with a fatal
        // failure recorded.
        auto* item = edtest::findFolder(browser.folderTree.rootItem.get(), folderName);
        ASSERT_NE(item, nullptr) << folderName;
        auto& view = browser.folderTree.treeView;
        click(inWindow(view, edtest::rowCentre(*item)));
    }

    /** A key through the window's peer, which hands it to the focused component. Other test programs'
        windows on the display may take the focus meanwhile; it is taken back first. */
    void key(int keyCode)
    {
        // Up to 50 tries of 20 ms each, about one second. The key is then sent even if the focus
        // never came back.
        for (int attempt = 0; attempt < 50 && !browser.presetTable.hasKeyboardFocus(false); ++attempt)
        {
            browser.presetTable.grabKeyboardFocus();
            comptest::pump(20);
        }
        window.content.getPeer()->handleKeyPress(juce::KeyPress(keyCode));
    }

    // Gives nullptr when no badge has this text. The filter test asserts that one exists before it
    // dereferences badges.
    kestrune::CategoryBadge* badge(const juce::String& text)
    {
        for (auto* b : browser.categoryBadges)
            if (b->text == text)
                return b;
        return nullptr;
    }

    // Reads the table's own rows rather than its row count. An empty folder gives an empty list
    // here, although the table still reports one row.
    juce::StringArray visibleNames() const
    {
        juce::StringArray names;
        for (const auto& row : browser.presetTable.visibleRows)
            names.add(row.name);
        return names;
    }

    /** The name of the highlighted row, or "-" when none is. */
    juce::String highlightedName() const { return edtest::highlightedName(browser.presetTable); }

    // Hiding and showing again runs the browser's showing path once more. The tests rely on three
    // results of that: the table goes back to the factory folder, the rows are rebuilt from disk,
    // and the category filter is kept.
    void reopen()
    {
        browser.setVisible(false);
        browser.setVisible(true);
        comptest::pump(30);
    }

    std::unique_ptr<juce::LookAndFeel> theme;
    // The declaration order is needed. The manager reference needs the processor built first, and
    // the browser, built last, takes a pointer to the manager. Destruction runs the other way, so
    // the browser goes first and the theme goes last.
    BrinzelAudioProcessor processor;
    kestrune::PresetManager& manager = processor.presetManager;
    LoadCounter counter;
    comptest::PeerWindow window{{100, 100, 820, 632}};
    kestrune::PresetBrowser browser{&processor.presetManager};
};

class BrowserTest : public ::testing::Test
{
protected:
    // Each test starts with no preset folders on disk and then writes its own. A tiny probe window
    // tells whether a display is usable, and without one the test body is skipped.
    void SetUp() override
    {
        testsupport::productFolder().deleteRecursively();
        comptest::PeerWindow probe{{0, 0, 10, 10}};
        if (!probe.ready())
            GTEST_SKIP() << "no display";
    }

    // Deletes the folders again, so one test's files never show up in the next test.
    void TearDown() override { testsupport::productFolder().deleteRecursively(); }
};

TEST_F(BrowserTest, ShowingListsTheFactoryFolderAndHighlightsTheCurrentPreset)
{
    writeFixturePresets();
    OpenBrowser b;
    ASSERT_TRUE(b.ready());

    // The folder's own presets come first and the Keys sub-folder's Gamma after them. Initial
    // Patch is not written by the fixture, yet it heads the factory list.
    EXPECT_EQ(b.visibleNames(), juce::StringArray({"Initial Patch", "Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(b.highlightedName(), "Initial Patch");
    EXPECT_EQ(b.browser.presetDisplay.preset.name, "Initial Patch");
    // Factory has a sub-folder, so the tree offers open/close buttons.
    EXPECT_TRUE(b.browser.folderTree.treeView.areOpenCloseButtonsVisible());
    // Showing takes the keyboard focus (it can only while the window has the display's focus).
    if (b.window.content.getPeer()->isFocused())
    {
        EXPECT_TRUE(b.browser.presetTable.hasKeyboardFocus(false));
    }
}

TEST_F(BrowserTest, ClickAndArrowKeysLoadPresetsAndTheHighlightFollows)
{
    writeFixturePresets();
    OpenBrowser b;

    b.clickRow(1);
    EXPECT_EQ(b.manager.currentPreset.name, "Alpha");
    EXPECT_EQ(b.highlightedName(), "Alpha");
    EXPECT_EQ(b.browser.presetDisplay.preset.name, "Alpha");

    b.key(juce::KeyPress::downKey);
    EXPECT_EQ(b.manager.currentPreset.name, "Beta");
    EXPECT_EQ(b.highlightedName(), "Beta");

    b.key(juce::KeyPress::downKey);
    b.key(juce::KeyPress::downKey); // on the last row: nothing
    EXPECT_EQ(b.manager.currentPreset.name, "Gamma");
    EXPECT_EQ(b.highlightedName(), "Gamma");

    b.key(juce::KeyPress::upKey);
    EXPECT_EQ(b.manager.currentPreset.name, "Beta");
    EXPECT_EQ(b.highlightedName(), "Beta");
    // Four loads: the click on Alpha, two down keys reaching Beta and then Gamma, and the up key
    // back to Beta. The down key on the last row loads nothing.
    EXPECT_EQ(b.counter.loads, 4);

    b.clickRow(0);
    EXPECT_EQ(b.manager.currentPreset.name, "Initial Patch");
    // At the top row the table does not consume the up key and returns false.
    EXPECT_FALSE(b.browser.presetTable.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
}

TEST_F(BrowserTest, RowsKeptAcrossASaveLoadThePresetTheyShow)
{
    writeFixturePresets();
    OpenBrowser b;
    b.clickFolder("User");
    ASSERT_EQ(b.visibleNames(), juce::StringArray({"Mine", "Zed"}));
    b.clickRow(1);
    ASSERT_EQ(b.manager.currentPreset.name, "Zed");

    // "Apple" sorts before both: every user preset's number moves up by one.
    b.manager.savePreset({"Apple", "Tester", "", "Lead"});
    ASSERT_EQ(b.manager.currentPreset.name, "Apple");
    EXPECT_EQ(b.visibleNames(), juce::StringArray({"Mine", "Zed"})) << "rows stay until shown again";
    EXPECT_EQ(b.highlightedName(), "-") << "the saved preset has no row yet";

    // The row still loads Mine, even though the save renumbered the user presets on disk.
    b.clickRow(0);
    EXPECT_EQ(b.manager.currentPreset.name, "Mine");
    EXPECT_EQ(b.highlightedName(), "Mine");

    b.key(juce::KeyPress::downKey);
    EXPECT_EQ(b.manager.currentPreset.name, "Zed");
    EXPECT_EQ(b.highlightedName(), "Zed");

    b.reopen();
    // The folder is chosen again because showing the browser returns to the factory folder. The
    // rebuilt rows then include Apple, and the highlight stays on Zed.
    b.clickFolder("User");
    EXPECT_EQ(b.visibleNames(), juce::StringArray({"Apple", "Mine", "Zed"}));
    EXPECT_EQ(b.highlightedName(), "Zed");
}

TEST_F(BrowserTest, AFailedLoadLeavesTheHighlightOnTheCurrentPreset)
{
    writeFixturePresets();
    OpenBrowser b;
    b.clickRow(1);
    ASSERT_EQ(b.manager.currentPreset.name, "Alpha");

    // Beta's row remains after its file is deleted, so clicking that row makes a load that fails.
    ASSERT_TRUE(factoryFolder().getChildFile("Beta.kpre").deleteFile());
    b.clickRow(2);
    EXPECT_EQ(b.manager.currentPreset.name, "Alpha");
    EXPECT_EQ(b.highlightedName(), "Alpha");
    EXPECT_EQ(b.browser.presetDisplay.preset.name, "Alpha");
}

TEST_F(BrowserTest, TheTreeSelectsAFolderAndTheTableShowsEverythingBelowIt)
{
    writeFixturePresets();
    writePreset(userFolder().getChildFile("Drums/Kick.kpre"), attributes("Perc"));
    // Gives the Drums sub-folder a description file, which is checked below as the folder item's
    // tooltip.
    userFolder().getChildFile("Drums/_description.txt").replaceWithText("Kicks and snares");
    OpenBrowser b;

    b.clickFolder("Keys");
    EXPECT_EQ(b.visibleNames(), juce::StringArray({"Gamma"}));
    EXPECT_EQ(b.highlightedName(), "-") << "the current preset lies elsewhere";

    b.clickFolder("User");
    // Kick comes from the Drums sub-folder and is listed after the User folder's own presets.
    EXPECT_EQ(b.visibleNames(), juce::StringArray({"Mine", "Zed", "Kick"}));

    b.clickRow(2);
    EXPECT_EQ(b.manager.currentPreset.name, "Kick");

    // A folder's items exist while it is open; a folder's description is its tooltip.
    auto* user = b.browser.folderTree.rootItem->getSubItem(1);
    EXPECT_EQ(user->getNumSubItems(), 0);
    user->setOpen(true);
    ASSERT_EQ(user->getNumSubItems(), 1);
    EXPECT_EQ(user->getSubItem(0)->getTooltip(), "Kicks and snares");

    // Every show starts again from the factory folder.
    b.reopen();
    EXPECT_EQ(b.visibleNames(), juce::StringArray({"Initial Patch", "Alpha", "Beta", "Gamma"}));
}

TEST_F(BrowserTest, AnEmptyFolderShowsOneRowThatDoesNothing)
{
    writePreset(factoryFolder().getChildFile("Alpha.kpre"), attributes("Bass"));
    OpenBrowser b;
    // The User item is in the tree even though nothing was written to the user folder.
    b.clickFolder("User");

    EXPECT_TRUE(b.visibleNames().isEmpty());
    // There are no preset names, but the table still draws a single placeholder row. Clicking it
    // or pressing a key on it must load nothing, as the zero load count shows.
    EXPECT_EQ(b.browser.presetTable.getNumRows(), 1);
    EXPECT_FALSE(b.browser.randomButton.isEnabled());
    b.clickRow(0);
    b.key(juce::KeyPress::downKey);
    EXPECT_EQ(b.counter.loads, 0);
}

// Describes one parametrized filter case. The name becomes the test's name, the badges are clicked
// in order, any switches to the second option of the all/any toggle, hide switches to the second
// option of the show/hide toggle, and expected is the list of factory rows left.
struct FilterCase
{
    const char* name;
    juce::StringArray badges;
    bool any, hide;
    juce::StringArray expected;
};

class CategoryFilterTest : public BrowserTest, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(CategoryFilterTest, BadgesAndTogglesFilterTheTable)
{
    writeFixturePresets();
    OpenBrowser b;
    ASSERT_NE(b.badge("Pad"), nullptr);

    // Any badge that is missing would be dereferenced here, which is why Pad is asserted to exist
    // first.
    for (const auto& text : GetParam().badges)
        b.click(*b.badge(text));
    if (GetParam().any)
        b.click(b.browser.allAnyToggle.secondOption);
    if (GetParam().hide)
        b.click(b.browser.showHideToggle.secondOption);

    EXPECT_EQ(b.visibleNames(), GetParam().expected);
    for (auto* badge : b.browser.categoryBadges)
        EXPECT_EQ(badge->selected, GetParam().badges.contains(badge->text)) << badge->text;
    // The random button is enabled only while at least one row is shown, as the NothingLeft case
    // checks.
    EXPECT_EQ(b.browser.randomButton.isEnabled(), !GetParam().expected.isEmpty());

    // The filter survives hiding and showing.
    b.reopen();
    EXPECT_EQ(b.visibleNames(), GetParam().expected);

    // A right click on any category badge clears the filter.
    b.click(*b.badge("Bass"), comptest::rightButton);
    EXPECT_TRUE(b.browser.categoryFilters.isEmpty());
    EXPECT_EQ(b.visibleNames().size(), 4);
}

// Traces: with all, Pad and Lead together match only Beta. Hiding that match leaves Initial Patch,
// Alpha and Gamma. With any, Pad matches Beta and Gamma, so hiding leaves Initial Patch and Alpha.
// No factory preset is both Tools and Bass, so NothingLeft shows no rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, CategoryFilterTest,
    ::testing::Values(
        FilterCase{"PadAllShow", {"Pad"}, false, false, {"Beta", "Gamma"}},
        FilterCase{"PadLeadAllShow", {"Pad", "Lead"}, false, false, {"Beta"}},
        FilterCase{"PadLeadAnyShow", {"Pad", "Lead"}, true, false, {"Beta", "Gamma"}},
        FilterCase{"PadLeadAllHide", {"Pad", "Lead"}, false, true, {"Initial Patch", "Alpha", "Gamma"}},
        FilterCase{"PadAnyHide", {"Pad"}, true, true, {"Initial Patch", "Alpha"}},
        FilterCase{"NothingLeft", {"Tools", "Bass"}, false, false, {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(BrowserTest, CategoryBadgesAreCollectedIgnoringCaseAndClickedSelectedOnesDeselect)
{
    writeFixturePresets();
    // Low's lowercase "bass" joins the existing Bass badge rather than adding a badge of its own.
    // The badges come from every folder, not only the shown one, and are listed in alphabetical
    // order.
    writePreset(userFolder().getChildFile("Low.kpre"), attributes("bass"));
    OpenBrowser b;

    juce::StringArray texts;
    for (auto* badge : b.browser.categoryBadges)
        texts.add(badge->text);
    EXPECT_EQ(texts, juce::StringArray({"Bass", "Lead", "Pad", "Tools"}));
    EXPECT_TRUE(b.browser.categoryFilterLabel.isVisible());

    b.click(*b.badge("Pad"));
    EXPECT_EQ(b.browser.categoryFilters, juce::StringArray({"Pad"}));
    b.click(*b.badge("Pad"));
    EXPECT_TRUE(b.browser.categoryFilters.isEmpty());

    // Clicking the option already selected changes nothing.
    int changes = 0;
    // The toggle starts on its first option. Clicking that option with the left button and then
    // the right button must not fire onChange.
    b.browser.showHideToggle.onChange = [&changes] { ++changes; };
    b.click(b.browser.showHideToggle.firstOption);
    b.click(b.browser.showHideToggle.firstOption, comptest::rightButton);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(b.browser.showHideToggle.firstSelected);
}

TEST_F(BrowserTest, RandomNeverPicksTheInitialPatch)
{
    writeFixturePresets();
    OpenBrowser b;

    for (int i = 0; i < 40; ++i)
    {
        b.click(b.browser.randomButton);
        // A pick always has a file path, which the built-in Initial Patch is checked not to have.
        ASSERT_TRUE(b.manager.currentPreset.path.isNotEmpty()) << "pick " << i;
        EXPECT_EQ(b.highlightedName(), b.manager.currentPreset.name);
    }
    // Forty clicks give forty loads, so a pick that repeats the current preset still counts as a
    // load.
    EXPECT_EQ(b.counter.loads, 40);

    // Only the built-in preset left: nothing to pick.
    b.click(*b.badge("Tools"));
    ASSERT_EQ(b.visibleNames(), juce::StringArray({"Initial Patch"}));
    const auto before = b.manager.currentPreset.name;
    for (int i = 0; i < 10; ++i)
        b.click(b.browser.randomButton);
    EXPECT_EQ(b.counter.loads, 40);
    EXPECT_EQ(b.manager.currentPreset.name, before);
}

TEST_F(BrowserTest, RandomPicksTheFirstListedPresetWithoutAFactoryFolder)
{
    // No factory folder is written, so only the user presets and the built-in one exist, and First
    // is listed first.
    writePreset(userFolder().getChildFile("First.kpre"), attributes("Bass"));
    writePreset(userFolder().getChildFile("Second.kpre"), attributes("Lead"));
    OpenBrowser b;
    ASSERT_EQ(b.manager.presets.getFirst().name, "First");

    b.clickFolder("User");
    b.clickRow(1);
    ASSERT_EQ(b.manager.currentPreset.name, "Second");

    // The Bass filter leaves First as the only shown candidate, so the random pick can only be
    // First.
    b.click(*b.badge("Bass"));
    ASSERT_EQ(b.visibleNames(), juce::StringArray({"First"}));
    b.click(b.browser.randomButton);
    EXPECT_EQ(b.manager.currentPreset.name, "First");
    EXPECT_EQ(b.highlightedName(), "First");
}

using Calls = std::vector<std::vector<std::string>>;

/** The runs of the stub handler, waiting up to a few seconds for the first. */
Calls waitForCalls(const testsupport::StubDesktopHandler& stub)
{
    // Waits for the first recorded call, then pumps a little longer so that a second call would
    // also be counted in the comparison.
    testsupport::pumpUntil([&] { return !stub.calls().empty(); }, 5000);
    comptest::pump(100);
    return stub.calls();
}

/** The action of the "Reveal location" item of a row's menu (empty when there is no such item). */
std::function<void()> revealAction(kestrune::PresetTableView& table, int row)
{
    // A fresh menu is built for the row, and its item is found by the text it shows. The empty
    // function returned when no item matches is what ASSERT_TRUE(action) rejects.
    const auto menu = table.createRowMenu(row);
    for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
        if (items.getItem().text == "Reveal location")
            return items.getItem().action;
    return {};
}

// The name holds command substitution, backticks, both kinds of quotes and spaces. If the path
// were run through a shell, files named pwned or pwned2 would appear.
const juce::String hostileFolderName = "$(touch pwned) `touch pwned2` \"it's\" here";

TEST_F(BrowserTest, RevealLocationOpensTheHostileFolderAsOneArgument)
{
    writeFixturePresets();
    const auto hostile = userFolder().getChildFile(hostileFolderName);
    writePreset(hostile.getChildFile("Evil.kpre"), attributes("Lead"));
    // The working folder is recorded before anything runs. A shell started there would have
    // created its files in it.
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    testsupport::StubDesktopHandler stub;
    OpenBrowser b;

    b.clickFolder("User");
    const int row = b.visibleNames().indexOf("Evil");
    ASSERT_GE(row, 0);
    b.clickRow(row, comptest::rightButton);
    // A right click only opens the row menu. Initial Patch stays loaded and has no row in the User
    // list, so nothing is highlighted.
    EXPECT_EQ(b.manager.currentPreset.name, "Initial Patch") << "a right click loads nothing";
    EXPECT_EQ(b.highlightedName(), "-");

    ASSERT_NE(juce::Component::getCurrentlyModalComponent(), nullptr) << "the menu is open";
    // Choosing the item: the menu's own action, run as the menu runs it. (A click on the item is
    // dropped whenever another test's window on the display takes the focus and closes the menu.)
    juce::PopupMenu::dismissAllActiveMenus();
    comptest::pump(30);
    const auto action = revealAction(b.browser.presetTable, row);
    ASSERT_TRUE(action);
    action();

    // One recorded call with exactly one argument, the folder's full path, shows that the name
    // reached the handler unsplit.
    EXPECT_EQ(waitForCalls(stub), Calls{{hostile.getFullPathName().toStdString()}});
    // These are the folders where a stray touch command would most likely have run.
    for (const auto& where : {workingFolder, hostile, userFolder(), testsupport::testHome()})
    {
        EXPECT_FALSE(where.getChildFile("pwned").exists()) << where.getFullPathName();
        EXPECT_FALSE(where.getChildFile("pwned2").exists()) << where.getFullPathName();
    }
}

TEST_F(BrowserTest, RevealLocationAfterTheTableIsGoneDoesNothing)
{
    writePreset(userFolder().getChildFile("Mine.kpre"), attributes("Lead"));
    BrinzelAudioProcessor processor;
    testsupport::StubDesktopHandler stub;

    const auto menuAction = [&processor](std::unique_ptr<kestrune::PresetTableView>& table)
    {
        // Builds a bare table with no browser around it, on the manager's preset tree. Row 0 is
        // then Mine, whose folder is the user folder.
        table = std::make_unique<kestrune::PresetTableView>();
        table->setTree(processor.presetManager.presetTree);
        return revealAction(*table, 0);
    };

    std::unique_ptr<kestrune::PresetTableView> table;
    auto action = menuAction(table);
    ASSERT_TRUE(action);
    // The table is destroyed before its menu action runs, and the 500 ms pump gives any late call
    // time to be recorded.
    table.reset();
    action();
    comptest::pump(500);
    EXPECT_TRUE(stub.calls().empty());

    // The same action with the table alive opens the folder.
    action = menuAction(table);
    action();
    EXPECT_EQ(waitForCalls(stub), Calls{{userFolder().getFullPathName().toStdString()}});
}

TEST_F(BrowserTest, ColumnsAndRightColumnFollowTheWidth)
{
    writeFixturePresets();
    OpenBrowser b;
    auto& header = b.browser.presetTable.table.getHeader();

    // The right column's width changes between 699 and 700 px: below that width the display is 140
    // wide, from 700 on it is 190.
    b.browser.setSize(699, 500);
    EXPECT_EQ(b.browser.presetDisplay.getWidth(), 140);
    b.browser.setSize(700, 500);
    EXPECT_EQ(b.browser.presetDisplay.getWidth(), 190);
    // At 700×500 the button ends at x 505+190 = 695 and y 475+20 = 495, which leaves a 5 px margin
    // on the right and at the bottom.
    EXPECT_EQ(b.browser.randomButton.getBounds(), juce::Rectangle<int>(505, 475, 190, 20));

    // At a table width of 399 column 5 is hidden. At 500 it is shown, 160 wide, and column 2 keeps
    // its 140.
    b.browser.presetTable.setSize(399, 300);
    EXPECT_EQ(header.getColumnWidth(2), 140);
    EXPECT_EQ(header.getColumnWidth(3), 100);
    EXPECT_FALSE(header.isColumnVisible(5));
    b.browser.presetTable.setSize(500, 300);
    EXPECT_EQ(header.getColumnWidth(2), 140);
    EXPECT_EQ(header.getColumnWidth(5), 160);
}

TEST_F(BrowserTest, WithoutCategoriesOrSubFoldersTheRightColumnHoldsOnlyTheButton)
{
    // This preset is written with no attributes, so it has no categories and no description.
    writePreset(userFolder().getChildFile("Plain.kpre"));
    OpenBrowser b;

    EXPECT_TRUE(b.browser.categoryBadges.isEmpty());
    EXPECT_FALSE(b.browser.categoryFilterLabel.isVisible());
    // In the 820×632 window the button sits 5 px from the left edge and 5 px from the bottom
    // (607+20 = 627).
    EXPECT_EQ(b.browser.randomButton.getBounds(), juce::Rectangle<int>(5, 607, 180, 20));
    EXPECT_TRUE(b.browser.showHideToggle.getBounds().isEmpty());
    EXPECT_FALSE(b.browser.folderTree.treeView.areOpenCloseButtonsVisible());

    // A preset without categories or description: the headings, nothing under them.
    b.clickFolder("User");
    b.clickRow(0);
    ASSERT_EQ(b.browser.presetDisplay.preset.name, "Plain");
    EXPECT_EQ(b.browser.presetDisplay.preset.description, "");
}

TEST_F(BrowserTest, ABadgeIsDrawnInThePrimaryColourWhenSelected)
{
    writeFixturePresets();
    OpenBrowser b;
    auto* bass = b.badge("Bass");
    // Repaints, then takes a fresh picture of the badge and reads a pixel 2 px in from its left
    // edge at half its height.
    const auto colourAtCorner = [&]
    {
        b.browser.repaint();
        return comptest::snapshot(*bass).getPixelAt(2, bass->getHeight() / 2);
    };
    const auto primary = bass->findColour(vexa::VexaLibLookAndFeel::themePrimaryColourId);
    const auto element = bass->findColour(vexa::VexaLibLookAndFeel::elementColourId);

    // The pointer is moved to the window corner so that hovering over the badge does not change
    // the colour read.
    b.window.mouse({1, 1});
    EXPECT_EQ(colourAtCorner(), element);
    b.click(*bass);
    b.window.mouse({1, 1});
    EXPECT_EQ(colourAtCorner(), primary);
}

TEST_F(BrowserTest, WritesPicturesOfTheOpenBrowser)
{
    writeFixturePresets();
    // The image folder comes from a build-time definition.
    const juce::File folder(DROVAQUEN_BROWSER_IMAGES_DIR);
    for (const auto& [name, make] : comptest::themeCases())
    {
        OpenBrowser b(make());
        b.clickRow(1);
        b.click(*b.badge("Bass"));
        b.click(b.browser.allAnyToggle.secondOption);
        // Each theme is saved at scale 1 and scale 2, under names such as browser-<name>-scale1.
        // Alpha is loaded, Bass is selected and the filter is in any mode in every picture.
        for (const float scale : {1.0f, 2.0f})
            ASSERT_NO_FATAL_FAILURE(
                testsupport::writePng(comptest::snapshot(b.browser, scale), folder,
                                      "browser-" + name + "-scale" + std::to_string((int)scale)));
    }
}
} // namespace
