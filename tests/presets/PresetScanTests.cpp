/*
 * Scans real preset folders below the temporary HOME through a freshly built PresetManager, then
 * checks both the presetTree it builds and the flat presets list. Each test writes its files
 * before constructing the manager, because the results are read right after construction; rescans
 * go through loadPresets. The tree has a "presets" root holding a factory and a user root, folder
 * nodes typed from their names, and preset nodes carrying the same preset_index as the list. Other
 * tests cover sorting, filtering of foreign or unreadable files, folder descriptions, link cycles,
 * fifos and devices, listener behaviour on rescan, and PresetTreeComparator on its own.
 */
#include "PresetTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace presettest;
using kestrune::PresetManager;

namespace
{
// A manager without processor: it only scans, which is all these tests need.
std::unique_ptr<PresetManager> scan()
{
    // Each call builds a new manager, so files written after this call are only seen after
    // loadPresets.
    return std::make_unique<PresetManager>(nullptr, nullptr, nullptr, nullptr);
}

// Inherits the fixture that empties the product folder before and after each test, so no files
// carry over between tests.
class PresetScan : public PresetFolderTest
{
};
} // namespace

// With only a user preset, the factory root still exists but stays empty and no built-in Initial
// Patch is added; the first listed user preset becomes current.
TEST_F(PresetScan, WithoutFactoryFolderTheListStartsWithTheUserPresets)
{
    writePreset(userFolder().getChildFile("Mine.kpre"));

    const auto manager = scan();

    EXPECT_FALSE(manager->factoryPresetsFound);
    // Exactly two roots, factory at index 0 and user at index 1; the later tests rely on
    // getChild(1) being the user root.
    ASSERT_EQ(manager->presetTree.getNumChildren(), 2);
    EXPECT_EQ(manager->presetTree.getType().toString(), "presets");
    EXPECT_EQ(manager->presetTree.getChild(0).getType().toString(), "f_factory");
    EXPECT_EQ(manager->presetTree.getChild(0).getNumChildren(), 0);
    EXPECT_EQ(manager->presetTree.getChild(1).getType().toString(), "f_user");
    EXPECT_EQ(manager->presetTree.getChild(1)["folder_name"].toString(), "User");

    EXPECT_EQ(listedNames(*manager), juce::StringArray("Mine"));
    EXPECT_EQ(manager->currentPreset.name, "Mine");
    EXPECT_FALSE(manager->currentPreset.factory);
}

// Without any preset, currentPreset keeps an empty name and index 0 instead of pointing into the
// empty list.
TEST_F(PresetScan, NoFoldersGiveTwoEmptyRootsAndNoPresets)
{
    const auto manager = scan();

    EXPECT_EQ(manager->presetTree.getNumChildren(), 2);
    EXPECT_TRUE(manager->presets.isEmpty());
    EXPECT_EQ(manager->currentPreset.name, "");
    EXPECT_EQ(manager->currentPreset.index, 0);
}

TEST_F(PresetScan, OrdersInitialPatchThenPresetsThenFoldersAndNumbersInPreOrder)
{
    // Files are written out of order so the result shows the scan's own sorting rather than
    // directory order.
    writePreset(factoryFolder().getChildFile("b.kpre"));
    writePreset(factoryFolder().getChildFile("A/c.kpre"));
    writePreset(factoryFolder().getChildFile("a.kpre"));
    writePreset(userFolder().getChildFile("z.kpre"));
    writePreset(userFolder().getChildFile("Sub/B/x.kpre"));
    writePreset(userFolder().getChildFile("Sub/y.kpre"));
    writePreset(userFolder().getChildFile("Sub2/w.kpre"));

    const auto manager = scan();

    const auto factory = manager->presetTree.getChild(0);
    // Initial Patch comes first, then the presets sorted by name, and folder A comes last even
    // though its name sorts before a and b.
    EXPECT_EQ(childNames(factory), juce::StringArray({"Initial Patch", "a", "b", "[A]"}));
    EXPECT_EQ(childNames(manager->presetTree.getChild(1)), juce::StringArray({"z", "[Sub]", "[Sub2]"}));

    // Pre-order: a folder's own presets, then each sub-folder's contents, factory before user.
    EXPECT_EQ(listedNames(*manager), juce::StringArray({"Initial Patch", "a", "b", "c", "z", "y", "x", "w"}));
    // Each record's index equals its position in the list.
    for (int i = 0; i < manager->presets.size(); ++i)
        EXPECT_EQ(manager->presets[i].index, i);

    // The tree carries the same numbers.
    EXPECT_EQ((int)factory.getChildWithName("f_a").getChild(0)["preset_index"], 3);
    // User numbering continues with z 4, Sub's own y 5, then x inside Sub/B 6, so x's node holds
    // 6.
    EXPECT_EQ((int)manager->presetTree.getChild(1).getChildWithName("f_sub").getChildWithName("f_b").getChild(
                  0)["preset_index"],
              6);

    EXPECT_TRUE(manager->factoryPresetsFound);
    // Because factory presets were found, the built-in Initial Patch at index 0 becomes current.
    EXPECT_EQ(manager->currentPreset.name, "Initial Patch");
}

// Code-point order puts every upper-case name before every lower-case one, so Zebra precedes apple
// and B2 precedes b1; folders keep the same rule among themselves, after all presets.
TEST_F(PresetScan, SortsNamesCaseSensitivelyByCodePoint)
{
    for (auto name : {"b1", "apple", "Zebra", "B2"})
        writePreset(userFolder().getChildFile(juce::String(name) + ".kpre"));
    for (auto folder : {"delta", "Echo"})
        writePreset(userFolder().getChildFile(juce::String(folder) + "/p.kpre"));

    const auto manager = scan();

    EXPECT_EQ(childNames(manager->presetTree.getChild(1)),
              juce::StringArray({"B2", "Zebra", "apple", "b1", "[Echo]", "[delta]"}));
}

// The factory holds only sub-folders, so after the built-in Initial Patch the list goes Loud's l,
// then Tools' t; the user's own Initial Patch file is a separate record.
TEST_F(PresetScan, InitialPatchLeadsAndAFactoryOfSubFoldersFollowsFolderOrder)
{
    writePreset(factoryFolder().getChildFile("Tools/t.kpre"));
    writePreset(factoryFolder().getChildFile("Loud/l.kpre"));
    writePreset(userFolder().getChildFile("Alpha.kpre"));
    writePreset(userFolder().getChildFile("Initial Patch.kpre"));

    const auto manager = scan();

    EXPECT_EQ(listedNames(*manager),
              juce::StringArray({"Initial Patch", "l", "t", "Initial Patch", "Alpha"}));

    // The built-in record is made without a file: fixed author, description and category, and an
    // empty path.
    const auto& builtIn = manager->presets[0];
    EXPECT_TRUE(builtIn.factory);
    EXPECT_EQ(builtIn.author, "Kestrune");
    EXPECT_EQ(builtIn.description, "A blank patch");
    EXPECT_EQ(builtIn.categories, juce::StringArray("Tools"));
    EXPECT_EQ(builtIn.path, "");

    // A user file of that name sorts first in its folder, like the built-in one.
    EXPECT_FALSE(manager->presets[3].factory);
    // Index 3 follows Initial Patch, l and t, and its path points at the user file.
    EXPECT_EQ(manager->presets[3].path, userFolder().getChildFile("Initial Patch.kpre").getFullPathName());
}

// Only files ending in lower-case .kpre whose XML parses and whose root tag matches exactly are
// kept; a foreign tag, another case, an underscore, an upper-case extension, another extension,
// truncated XML, an empty file and plain text are all dropped.
TEST_F(PresetScan, LeavesOutFilesThatAreNotOurPresets)
{
    writePreset(factoryFolder().getChildFile("Foreign.kpre"), {}, {}, "otherproduct");
    writePreset(userFolder().getChildFile("Ours.kpre"));
    writePreset(userFolder().getChildFile("Cased.kpre"), {}, {}, "DrovaQuen");
    writePreset(userFolder().getChildFile("Spaced.kpre"), {}, {}, "drova_quen");
    writePreset(userFolder().getChildFile("Upper.KPRE"));
    writePreset(userFolder().getChildFile("Other.xml"));
    userFolder().getChildFile("Broken.kpre").replaceWithText("<drovaquen version=\"1.1.0\"><PARAM");
    userFolder().getChildFile("Empty.kpre").replaceWithText("");
    userFolder().getChildFile("Text.kpre").replaceWithText("just some text");

    const auto manager = scan();

    EXPECT_EQ(listedNames(*manager), juce::StringArray({"Initial Patch", "Ours"}));
    // A factory file counts as found even when it is then refused.
    EXPECT_TRUE(manager->factoryPresetsFound);
}

TEST_F(PresetScan, ReadsAuthorDescriptionAndCategoriesIntoTheRecord)
{
    // Each case pairs a categories attribute with the list the record should end up with.
    struct Case
    {
        juce::String categories;
        juce::StringArray expected;
    };
    // Categories are split at commas and trimmed, and lead sorts before Pad, unlike the code-point
    // order used for names; an empty piece between or after commas stays as one empty entry, while
    // an empty attribute gives no categories.
    const Case cases[] = {
        {"Pad, lead ,,Bass", {"", "Bass", "lead", "Pad"}},
        {"", {}},
        {"Loud", {"Loud"}},
        {" b ,A,", {"", "A", "b"}},
    };

    // The attributes carry XML escapes, which must arrive in the record decoded, including the
    // encoded line break.
    for (int i = 0; i < (int)std::size(cases); ++i)
        writePreset(userFolder().getChildFile("p" + juce::String(i) + ".kpre"),
                    "author=\"Ann &amp; Bo\" description=\"Line one&#10;line two\" categories=\"" +
                        cases[i].categories + "\"");
    // A name with an inner dot keeps everything before the final extension, and a file without
    // attributes gets an empty author and no categories.
    writePreset(userFolder().getChildFile("x.y.kpre"));

    const auto manager = scan();
    // p0 to p3 sort before x.y, so position i lines up with case i and the dotted file is last.
    ASSERT_EQ(manager->presets.size(), (int)std::size(cases) + 1);

    for (int i = 0; i < (int)std::size(cases); ++i)
    {
        const auto& preset = manager->presets[i];
        EXPECT_EQ(preset.name, "p" + juce::String(i));
        EXPECT_EQ(preset.author, "Ann & Bo");
        EXPECT_EQ(preset.description, "Line one\nline two");
        EXPECT_EQ(preset.categories, cases[i].expected) << cases[i].categories;
        EXPECT_EQ(preset.path, userFolder().getChildFile("p" + juce::String(i) + ".kpre").getFullPathName());
        EXPECT_FALSE(preset.factory);
    }

    const auto& dotted = manager->presets.getLast();
    EXPECT_EQ(dotted.name, "x.y");
    EXPECT_EQ(dotted.author, "");
    EXPECT_TRUE(dotted.categories.isEmpty());
}

// A folder's _description.txt, line breaks intact, becomes the description property of that
// folder's node only; a folder without one gets no property at all.
TEST_F(PresetScan, FolderNodesCarryTheirOwnDescriptions)
{
    writePreset(userFolder().getChildFile("Drums/d.kpre"));
    writePreset(userFolder().getChildFile("Drums/Kick/k.kpre"));
    writePreset(userFolder().getChildFile("Bass/b.kpre"));
    userFolder()
        .getChildFile("Drums/_description.txt")
        .replaceWithText("All drums\nand more", false, false, nullptr);
    userFolder().getChildFile("Drums/Kick/_description.txt").replaceWithText("Kicks only");
    // A folder name starting with "~" is still a folder here, not somebody's home.
    const auto tilde = juce::File::createFileWithoutCheckingPath(userFolder().getFullPathName() + "/~Tilde");
    writePreset(tilde.getChildFile("t.kpre"));
    tilde.getChildFile("_description.txt").replaceWithText("Tilde folder");

    const auto manager = scan();

    const auto drums = manager->presetTree.getChild(1).getChildWithName("f_drums");
    EXPECT_EQ(drums["description"].toString(), "All drums\nand more");
    EXPECT_EQ(drums.getChildWithName("f_kick")["description"].toString(), "Kicks only");
    EXPECT_FALSE(manager->presetTree.getChild(1).getChildWithName("f_bass").hasProperty("description"));
    // The node type keeps the tilde and lower-cases the rest of the name.
    EXPECT_EQ(manager->presetTree.getChild(1).getChildWithName("f_~tilde")["description"].toString(),
              "Tilde folder");
}

// A description that is not valid UTF-8 or is this large is left out, while valid UTF-8 text
// beyond plain ASCII is kept.
TEST_F(PresetScan, UnreadableDescriptionsAreLeftOut)
{
    writePreset(userFolder().getChildFile("Broken/b.kpre"));
    writePreset(userFolder().getChildFile("Huge/h.kpre"));
    writePreset(userFolder().getChildFile("Accents/a.kpre"));
    const unsigned char malformed[] = {'A', 'b', 0xe2, 0x82}; // a character cut off at the end
    userFolder().getChildFile("Broken/_description.txt").replaceWithData(malformed, sizeof(malformed));
    userFolder()
        .getChildFile("Huge/_description.txt")
        .replaceWithText(juce::String::repeatedString("x", 70000));
    userFolder()
        .getChildFile("Accents/_description.txt")
        .replaceWithText(juce::CharPointer_UTF8("Caf\xc3\xa9"));

    const auto manager = scan();

    const auto user = manager->presetTree.getChild(1);
    EXPECT_FALSE(user.getChildWithName("f_broken").hasProperty("description"));
    EXPECT_FALSE(user.getChildWithName("f_huge").hasProperty("description"));
    EXPECT_EQ(user.getChildWithName("f_accents")["description"].toString(),
              juce::String(juce::CharPointer_UTF8("Caf\xc3\xa9")));
}

// Both names give the type f_my_dir, so their presets land in one node; which folder_name survives
// is not fixed, hence the contains check.
TEST_F(PresetScan, FoldersWhoseNamesGiveTheSameTypeMerge)
{
    writePreset(userFolder().getChildFile("My Dir/one.kpre"));
    writePreset(userFolder().getChildFile("my_dir/two.kpre"));

    const auto manager = scan();

    const auto user = manager->presetTree.getChild(1);
    ASSERT_EQ(user.getNumChildren(), 1);
    const auto merged = user.getChild(0);
    EXPECT_EQ(merged.getType().toString(), "f_my_dir");
    EXPECT_TRUE(juce::StringArray({"My Dir", "my_dir"}).contains(merged["folder_name"].toString()));
    EXPECT_EQ(childNames(merged), juce::StringArray({"one", "two"}));
}

TEST_F(PresetScan, AFolderNamedLikeAPresetIsStillAFolder)
{
    // A directory whose name ends in .kpre is walked as a folder, not read as a preset.
    writePreset(userFolder().getChildFile("Odd.kpre/inner.kpre"));

    const auto manager = scan();

    EXPECT_EQ(listedNames(*manager), juce::StringArray("inner"));
    EXPECT_EQ(childNames(manager->presetTree.getChild(1)), juce::StringArray("[Odd.kpre]"));
}

// Both links lead back to folders already scanned, yet the scan ends and top and inner each appear
// once.
TEST_F(PresetScan, SymbolicLinkCyclesDoNotMakeTheScanLoop)
{
    writePreset(userFolder().getChildFile("top.kpre"));
    writePreset(userFolder().getChildFile("Sub/inner.kpre"));

    // One link back to the folder itself by absolute path, one relative link up from a sub-folder.
    ASSERT_EQ(symlink(userFolder().getFullPathName().toRawUTF8(),
                      userFolder().getChildFile("Self").getFullPathName().toRawUTF8()),
              0);
    // Seen from Sub, ".." resolves to the user folder itself.
    ASSERT_EQ(symlink("..", userFolder().getChildFile("Sub/Up").getFullPathName().toRawUTF8()), 0);

    const auto manager = scan();

    EXPECT_EQ(listedNames(*manager), juce::StringArray({"top", "inner"}));
}

// A fifo would block on open, and /dev/zero would give data without end; a dangling link has
// nothing to read.
TEST_F(PresetScan, FifosDevicesAndDanglingLinksAreLeftOutWithoutBlocking)
{
    // Each kind once as a preset file and once as a folder's description, beside readable presets.
    writePreset(userFolder().getChildFile("Good.kpre"));
    writePreset(userFolder().getChildFile("Pipe/p.kpre"));
    writePreset(userFolder().getChildFile("Zero/z.kpre"));
    writePreset(userFolder().getChildFile("Dangling/d.kpre"));
    // Builds absolute paths for the POSIX calls, which take plain C strings.
    const auto path = [](const juce::String& relative)
    { return userFolder().getChildFile(relative).getFullPathName().toStdString(); };
    ASSERT_EQ(mkfifo(path("Pipe.kpre").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(path("Pipe/_description.txt").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", path("Zero.kpre").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", path("Zero/_description.txt").c_str()), 0);
    ASSERT_EQ(symlink("missing.kpre", path("Dangling.kpre").c_str()), 0);
    ASSERT_EQ(symlink("missing.txt", path("Dangling/_description.txt").c_str()), 0);
    // Each folder stays in the list through its readable preset, and Pipe.kpre, Zero.kpre and
    // Dangling.kpre are absent.
    const juce::StringArray expected{"Good", "d", "p", "z"};

    // First where a hang only costs a child process.
    const int result = resultInChildProcess([&] { return listedNames(*scan()) == expected ? 0 : 1; });
    ASSERT_EQ(result, 0) << "142: the scan hung; 139: it read without end; 1: other names listed";

    const auto manager = scan();

    EXPECT_EQ(listedNames(*manager), expected);
    const auto user = manager->presetTree.getChild(1);
    // The folders themselves stay in the tree, each without a description.
    EXPECT_EQ(childNames(user), juce::StringArray({"Good", "[Dangling]", "[Pipe]", "[Zero]"}));
    for (auto name : {"f_dangling", "f_pipe", "f_zero"})
        EXPECT_FALSE(user.getChildWithName(name).hasProperty("description")) << name;
}

// A rescan through loadPresets reaches listeners already on presetTree: one redirect, both roots
// added again, and one preset_index write per preset, so a listener attached once keeps working.
TEST_F(PresetScan, TreeListenersStayRegisteredAcrossARescan)
{
    struct Recorder : juce::ValueTree::Listener
    {
        int redirected = 0, rootsAdded = 0, indicesWritten = 0;
        void valueTreeRedirected(juce::ValueTree&) override { ++redirected; }
        void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree&) override
        {
            if (parent.hasType("presets"))
                ++rootsAdded;
        }
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
        {
            if (property.toString() == "preset_index")
                ++indicesWritten;
        }
    };

    writePreset(userFolder().getChildFile("one.kpre"));
    const auto manager = scan();

    Recorder recorder;
    manager->presetTree.addListener(&recorder);
    writePreset(userFolder().getChildFile("two.kpre"));
    manager->loadPresets();

    EXPECT_EQ(recorder.redirected, 1);
    EXPECT_EQ(recorder.rootsAdded, 2);
    EXPECT_EQ(recorder.indicesWritten, 2);
    EXPECT_EQ(listedNames(*manager), juce::StringArray({"one", "two"}));
    manager->presetTree.removeListener(&recorder);
}

// loadPresets rebuilds the list but leaves currentPreset untouched, even though b moves from
// position 0 to 1.
TEST_F(PresetScan, RescanLeavesTheCurrentPresetAlone)
{
    writePreset(userFolder().getChildFile("b.kpre"));
    const auto manager = scan();
    ASSERT_EQ(manager->currentPreset.name, "b");

    writePreset(userFolder().getChildFile("a.kpre"));
    manager->loadPresets();

    EXPECT_EQ(listedNames(*manager), juce::StringArray({"a", "b"}));
    EXPECT_EQ(manager->currentPreset.name, "b");
}

// compareElements returns -1, 0 or 1: Initial Patch before any other preset, presets before
// folders, then code-point order of name or folder_name.
TEST(PresetTreeComparator, InitialPatchFirstThenPresetsThenFolders)
{
    auto preset = [](const char* name) { return juce::ValueTree("preset", {{"name", name}}); };
    // A node of any type other than preset is treated as a folder here, and only its folder_name
    // is compared.
    auto folder = [](const char* name) { return juce::ValueTree("f_x", {{"folder_name", name}}); };
    using Comparator = PresetManager::PresetTreeComparator;

    EXPECT_EQ(Comparator::compareElements(preset("Initial Patch"), preset("Initial Patch")), 0);
    EXPECT_EQ(Comparator::compareElements(preset("Initial Patch"), preset("A")), -1);
    EXPECT_EQ(Comparator::compareElements(preset("A"), preset("Initial Patch")), 1);
    EXPECT_EQ(Comparator::compareElements(preset("z"), folder("a")), -1);
    EXPECT_EQ(Comparator::compareElements(folder("a"), preset("z")), 1);
    EXPECT_EQ(Comparator::compareElements(preset("Zebra"), preset("apple")), -1);
    EXPECT_EQ(Comparator::compareElements(preset("b1"), preset("B2")), 1);
    EXPECT_EQ(Comparator::compareElements(preset("same"), preset("same")), 0);
    EXPECT_EQ(Comparator::compareElements(folder("Echo"), folder("delta")), -1);
}
