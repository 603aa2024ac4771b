/*
 * Runs the preset manager's load and save paths against real files in the folders laid out by
 * PresetFolderTest. Each test writes its preset files first and then builds the processor through
 * makeProcessor. makeProcessor installs a scripted overwrite answer and a listener that records
 * saved and loaded presets, and it clears the construction toasts. The test then calls loadPreset
 * or savePreset and checks the parameters, the state tree, the current preset, the toasts, the
 * listener calls and the author stored in the settings file. A load that fails, or a save that is
 * refused or cannot be written, must leave all of these as they were. Steps that could hang or
 * need a resource limit run in a child process.
 */
#include "PresetTestSupport.h"
#include "support/Files.h"
#include "support/WindowManagerAtoms.h"

#include <cmath>
#include <csignal>
#include <sys/stat.h>
#include <vector>

using namespace presettest;
using kestrune::PresetManager;

namespace
{
// Keeps a copy of every notification in order. A test can then check that a listener was told, and
// also that a failed operation told it nothing.
struct RecordingListener : PresetManager::Listener
{
    std::vector<PresetManager::PresetInfo> saved, loaded;
    void presetSaved(PresetManager::PresetInfo preset) override { saved.push_back(preset); }
    void presetLoaded(PresetManager::PresetInfo preset) override { loaded.push_back(preset); }
};

// The seven parameter IDs, used to check that Initial Patch returns each one to its default.
const juce::StringArray allParameterIds{"enable",   "threshold",      "shape", "in_gain",
                                        "out_gain", "enable_clipper", "link"};

// Builds the ID-to-value text pairs handed to writePreset. The values stay strings so that a test
// can store text that is not a valid number.
juce::StringPairArray parameters(std::initializer_list<std::pair<const char*, const char*>> values)
{
    juce::StringPairArray result;
    for (const auto& [id, value] : values)
        result.set(id, value);
    return result;
}

// A full in-range set. Several tests read its threshold of -6 and its in_gain of 3 back as the
// state that a failed load must keep.
const auto loudParameters = parameters({{"enable", "1"},
                                        {"threshold", "-6"},
                                        {"shape", "0.5"},
                                        {"in_gain", "3"},
                                        {"out_gain", "0"},
                                        {"enable_clipper", "1"},
                                        {"link", "1"}});

using testsupport::fileBytes;

// Counts .kpre files at any depth below the folder, so a file written outside the user folder but
// under the test home still shows up.
int presetFilesBelow(const juce::File& folder)
{
    return (int)folder.findChildFiles(juce::File::findFiles, true, "*.kpre").size();
}

/** A processor whose preset folders were laid out before it was built, with the overwrite question
    answered by the test and the construction toasts cleared. */
class PresetLoadSave : public PresetFolderTest
{
protected:
    // Must be called after the files a test needs are in place, since the scan runs when the
    // processor is built.
    void makeProcessor()
    {
        processor = std::make_unique<BrinzelAudioProcessor>();
        // Counts every question and returns overwriteAnswer, so a test can see whether an
        // overwrite was asked and can steer the result.
        manager().confirmOverwrite = [this]
        {
            ++overwriteQuestions;
            return overwriteAnswer;
        };
        manager().listeners.add(&listener);
        // Leaves only the toasts raised by the test's own calls.
        processor->toastManager.toasts.clear();
    }

    void TearDown() override
    {
        // A test that never called makeProcessor has no manager to detach the listener from.
        if (processor != nullptr)
            manager().listeners.remove(&listener);
        // The processor is destroyed before the base class removes the folders.
        processor.reset();
        PresetFolderTest::TearDown();
    }

    PresetManager& manager() { return processor->presetManager; }
    juce::StringArray toasts() const { return toastTexts(processor->toastManager); }
    float value(const juce::String& id) { return parameterValue(*processor, id); }
    void set(const juce::String& id, float newValue) { setParameterValue(*processor, id, newValue); }

    // Returns -1 for a name that is not listed, an index loadPreset refuses.
    int indexOf(const juce::String& name)
    {
        for (const auto& preset : manager().presets)
            if (preset.name == name)
                return preset.index;
        return -1;
    }

    juce::String storedAuthor() const
    {
        // Read back from disk, so the test sees what was saved, not what is pending.
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile settings(testsupport::productFolder().getChildFile("settings.settings"),
                                      options);
        // The default text marks "never stored", which the tests of failed saves expect.
        return settings.getValue("preset_author_name", "<none>");
    }

    std::unique_ptr<BrinzelAudioProcessor> processor;
    RecordingListener listener;
    int overwriteQuestions = 0;
    // False unless a test sets it, so an unexpected question never overwrites anything.
    bool overwriteAnswer = false;
};
} // namespace

TEST_F(PresetLoadSave, LoadingAPresetAppliesItAndInitialPatchRestoresTheDefaults)
{
    // A factory preset with an author attribute, so loading can be seen to copy the author into
    // the state tree.
    writePreset(factoryFolder().getChildFile("Loud.kpre"), "author=\"Kestrune\" categories=\"Loud\"",
                loudParameters);
    makeProcessor();
    ASSERT_EQ(listedNames(manager()), juce::StringArray({"Initial Patch", "Loud"}));

    // Index 1, because Initial Patch takes index 0 once a factory folder exists.
    EXPECT_TRUE(manager().loadPreset(1));
    EXPECT_FLOAT_EQ(value("threshold"), -6.0f);
    EXPECT_FLOAT_EQ(value("shape"), 0.5f);
    EXPECT_FLOAT_EQ(value("in_gain"), 3.0f);
    EXPECT_FLOAT_EQ(value("link"), 1.0f);
    EXPECT_EQ(manager().currentPreset.name, "Loud");
    EXPECT_EQ(manager().currentPreset.index, 1);
    EXPECT_EQ(processor->valueTreeState.state["author"].toString(), "Kestrune");
    ASSERT_EQ(listener.loaded.size(), 1u);
    EXPECT_EQ(listener.loaded[0].name, "Loud");

    EXPECT_TRUE(manager().loadPreset(0));
    for (const auto& id : allParameterIds)
    {
        auto* parameter = processor->valueTreeState.getParameter(id);
        // getDefaultValue is normalised. Converting it back gives the default in the parameter's
        // own units.
        EXPECT_FLOAT_EQ(value(id), parameter->convertFrom0to1(parameter->getDefaultValue())) << id;
    }
    EXPECT_EQ(manager().currentPreset.name, "Initial Patch");
    // Initial Patch carries no author, and loading it removes the author left by the previous
    // preset.
    EXPECT_FALSE(processor->valueTreeState.state.hasProperty("author"));
    ASSERT_EQ(listener.loaded.size(), 2u);
    EXPECT_EQ(listener.loaded[1].name, "Initial Patch");
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(PresetLoadSave, IndicesOutsideTheListChangeNothing)
{
    writePreset(factoryFolder().getChildFile("Loud.kpre"), {}, loudParameters);
    makeProcessor();
    set("threshold", -3.0f);

    // One below the list, exactly one past its end, and well past it.
    for (int index : {-1, manager().presets.size(), manager().presets.size() + 5})
    {
        EXPECT_FALSE(manager().loadPreset(index)) << index;
        EXPECT_FLOAT_EQ(value("threshold"), -3.0f);
        EXPECT_EQ(manager().currentPreset.name, "Initial Patch");
    }
    EXPECT_TRUE(listener.loaded.empty());
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(PresetLoadSave, APresetThatCannotBeAppliedChangesNothing)
{
    struct Case
    {
        const char* name;
        // Damages the file after the scan has listed it.
        std::function<void(const juce::File&)> spoil;
        const char* toast;
    };
    const Case cases[] = {
        {"Deleted", [](const juce::File& f) { f.deleteFile(); }, "ERROR: Unable to load preset"},
        {"Malformed", [](const juce::File& f) { f.replaceWithText("<drovaquen><PARAM"); },
         "ERROR: Unable to load preset"},
        {"Emptied", [](const juce::File& f) { f.replaceWithText(""); }, "ERROR: Unable to load preset"},
        // Text after a processing instruction among the children makes JUCE's parser loop for ever.
        {"Instruction",
         [](const juce::File& f)
         {
             f.replaceWithText(
                 "<?xml version=\"1.0\"?>\n<drovaquen>\n  <PARAM id=\"threshold\" value=\"-12\"/>\n"
                 "  <?xml version=\"1.0\"?>\n  text\n</drovaquen>\n");
         },
         "ERROR: Unable to load preset"},
        {"Foreign", [](const juce::File& f) { writePreset(f, {}, loudParameters, "otherproduct"); },
         "ERROR: Invalid preset"},
    };

    // Good is loaded first, to give a known state that each failed load must leave intact.
    writePreset(userFolder().getChildFile("Good.kpre"), {}, loudParameters);
    for (const auto& c : cases)
        writePreset(userFolder().getChildFile(juce::String(c.name) + ".kpre"), {},
                    parameters({{"threshold", "-12"}, {"in_gain", "-9"}}));
    makeProcessor();

    ASSERT_TRUE(manager().loadPreset(indexOf("Good")));
    set("shape", 0.75f);
    // A change made after the load, which a failed load must keep as well.
    const auto loadsBefore = listener.loaded.size();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int index = indexOf(c.name);
        ASSERT_GE(index, 0);
        // Spoilt only now, so the preset is still listed when loadPreset reaches it.
        c.spoil(userFolder().getChildFile(juce::String(c.name) + ".kpre"));
        // Clearing the toasts means each case expects exactly one toast of its own.
        processor->toastManager.toasts.clear();

        EXPECT_FALSE(manager().loadPreset(index));

        EXPECT_EQ(toasts(), juce::StringArray(c.toast));
        EXPECT_EQ(manager().currentPreset.name, "Good");
        EXPECT_FLOAT_EQ(value("threshold"), -6.0f);
        EXPECT_FLOAT_EQ(value("in_gain"), 3.0f);
        EXPECT_FLOAT_EQ(value("shape"), 0.75f);
        EXPECT_EQ(listener.loaded.size(), loadsBefore);
    }
}

TEST_F(PresetLoadSave, ARootTagInCapitalsStillLoads)
{
    // Written with the usual tag, so the scan lists it.
    writePreset(userFolder().getChildFile("Shout.kpre"), {}, parameters({{"threshold", "-6"}}));
    makeProcessor();
    // Changed after the scan, which lists only the exact tag.
    writePreset(userFolder().getChildFile("Shout.kpre"), {}, parameters({{"threshold", "-9"}}), "DROVAQUEN");

    EXPECT_TRUE(manager().loadPreset(indexOf("Shout")));
    EXPECT_FLOAT_EQ(value("threshold"), -9.0f);
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(PresetLoadSave, NonFiniteValuesNeverReachAParameterAndRangesAreClamped)
{
    // Each value here is unusable in its own way, except enable_clipper's 0.
    writePreset(userFolder().getChildFile("Bad.kpre"), {},
                parameters({{"enable", ""},
                            {"threshold", "nan"},
                            {"shape", "inf"},
                            {"in_gain", "-inf"},
                            {"out_gain", "abc"},
                            {"link", "1e999"},
                            {"enable_clipper", "0"}}));
    writePreset(userFolder().getChildFile("Wide.kpre"), {},
                parameters({{"threshold", "-40"}, {"shape", "2"}, {"in_gain", "99"}, {"out_gain", "-1e6"}}));
    // Each preset is listed by the scan in makeProcessor, so both files must exist first.
    makeProcessor();

    set("threshold", -3.0f);
    set("shape", 0.25f);
    set("in_gain", 2.0f);
    set("out_gain", -2.0f);

    // The load still succeeds: unusable values are skipped one by one, and they are not fatal to
    // the file.
    ASSERT_TRUE(manager().loadPreset(indexOf("Bad")));

    EXPECT_FLOAT_EQ(value("enable"), 1.0f);
    EXPECT_FLOAT_EQ(value("threshold"), -3.0f);
    EXPECT_FLOAT_EQ(value("shape"), 0.25f);
    EXPECT_FLOAT_EQ(value("in_gain"), 2.0f);
    EXPECT_FLOAT_EQ(value("out_gain"), -2.0f);
    // 1e999 overflows to infinity and is skipped, so link keeps the value it had.
    EXPECT_FLOAT_EQ(value("link"), 0.0f);
    EXPECT_FLOAT_EQ(value("enable_clipper"), 0.0f); // the good value of the same file applies

    // Nothing non-finite or foreign sits in the state tree either.
    for (const auto& param : processor->valueTreeState.state)
    {
        const auto id = param["id"].toString();
        const double stored = param["value"];
        EXPECT_TRUE(std::isfinite(stored)) << id;
        // The stored value must match the live parameter, so the tree and the parameters never
        // disagree.
        EXPECT_FLOAT_EQ((float)stored, value(id)) << id;
    }

    ASSERT_TRUE(manager().loadPreset(indexOf("Wide")));
    // Out-of-range values are pulled to the range ends: -40 becomes -18, 2 becomes 1, 99 becomes
    // 18 and -1e6 becomes -18.
    const std::pair<const char*, float> clamped[] = {
        {"threshold", -18.0f}, {"shape", 1.0f}, {"in_gain", 18.0f}, {"out_gain", -18.0f}};
    for (const auto& [id, expected] : clamped)
    {
        EXPECT_FLOAT_EQ(value(id), expected) << id;
        // The stored value in the state tree is clamped too, not only the parameter.
        EXPECT_FLOAT_EQ(
            (float)(double)processor->valueTreeState.state.getChildWithProperty("id", id)["value"], expected)
            << id;
    }
}

TEST_F(PresetLoadSave, WithoutFactoryFolderIndexZeroIsTheFirstUserPreset)
{
    writePreset(userFolder().getChildFile("First.kpre"), {}, parameters({{"threshold", "-6"}}));
    makeProcessor();
    set("threshold", -1.0f);

    // With no factory folder there is no Initial Patch entry, so index 0 is the first user preset.
    EXPECT_TRUE(manager().loadPreset(0));

    EXPECT_EQ(manager().currentPreset.name, "First");
    EXPECT_FLOAT_EQ(value("threshold"), -6.0f);
}

//==============================================================================
TEST_F(PresetLoadSave, SavedFileMatchesTheFormatAndLoadsBack)
{
    // An empty factory preset, so the new user preset lands after it, at index 2.
    writePreset(factoryFolder().getChildFile("Factory One.kpre"));
    userFolder().createDirectory();
    makeProcessor();

    set("threshold", -4.5f);
    set("shape", 0.25f);
    set("in_gain", 3.0f);
    set("out_gain", -1.5f);
    set("link", 1.0f);
    set("enable_clipper", 0.0f);
    // A stale path in the state must not decide where the save goes. The file lands in the user
    // folder, under its name.
    processor->valueTreeState.state.setProperty("preset_path", "/somewhere/else.kpre", nullptr);

    // Holds the characters XML must escape, so the test can see them turned into entities.
    const juce::String author = "Tom & Jerry <3 \"Q\"";
    // A description beyond ASCII and with a newline, which the expected file writes as numeric
    // references.
    const auto description = juce::String::fromUTF8("Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
                                                    "e \xe2\x80\x93 \xe2\x9c\x93\nline 2");
    manager().savePreset({"My Preset", author, description, "Loud, Tools"});

    // The format: CRLF line ends, attributes wrapped and aligned under the first one, PARAM
    // elements sorted by ID, and every value written with a decimal point.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<drovaquen version=\"1.1.0\" author=\"Tom &amp; Jerry &lt;3 &quot;Q&quot;\"\r\n"
        "           description=\"Cr&#232;me br&#251;l&#233;e &#8211; &#10003;&#10;line 2\"\r\n"
        "           categories=\"Loud, Tools\">\r\n"
        "  <PARAM id=\"enable\" value=\"1.0\"/>\r\n"
        "  <PARAM id=\"enable_clipper\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"in_gain\" value=\"3.0\"/>\r\n"
        "  <PARAM id=\"link\" value=\"1.0\"/>\r\n"
        "  <PARAM id=\"out_gain\" value=\"-1.5\"/>\r\n"
        "  <PARAM id=\"shape\" value=\"0.25\"/>\r\n"
        "  <PARAM id=\"threshold\" value=\"-4.5\"/>\r\n"
        "</drovaquen>\r\n";
    const auto file = userFolder().getChildFile("My Preset.kpre");
    EXPECT_EQ(fileBytes(file), expected);

    // Listed at once, current, announced, and the author remembered.
    EXPECT_EQ(listedNames(manager()), juce::StringArray({"Initial Patch", "Factory One", "My Preset"}));
    const auto& saved = manager().currentPreset;
    EXPECT_EQ(saved.name, "My Preset");
    EXPECT_EQ(saved.index, 2);
    EXPECT_EQ(saved.path, file.getFullPathName());
    EXPECT_FALSE(saved.factory);
    EXPECT_EQ(saved.author, author);
    EXPECT_EQ(saved.description, description);
    EXPECT_EQ(saved.categories, juce::StringArray({"Loud", "Tools"}));
    EXPECT_EQ(toasts(), juce::StringArray("Preset saved"));
    EXPECT_EQ(processor->toastManager.toasts[0]->type, (int)vexa::Toast::success);
    ASSERT_EQ(listener.saved.size(), 1u);
    EXPECT_EQ(listener.saved[0].name, "My Preset");
    // A successful save remembers the author in the settings file.
    EXPECT_EQ(storedAuthor(), author);
    // A new name raises no overwrite question.
    EXPECT_EQ(overwriteQuestions, 0);

    // Loads back to the same values.
    ASSERT_TRUE(manager().loadPreset(0));
    ASSERT_TRUE(manager().loadPreset(2));
    EXPECT_FLOAT_EQ(value("threshold"), -4.5f);
    EXPECT_FLOAT_EQ(value("shape"), 0.25f);
    EXPECT_FLOAT_EQ(value("in_gain"), 3.0f);
    EXPECT_FLOAT_EQ(value("out_gain"), -1.5f);
    EXPECT_FLOAT_EQ(value("link"), 1.0f);
    EXPECT_FLOAT_EQ(value("enable_clipper"), 0.0f);
    // Loading adds no toast of its own.
    EXPECT_EQ(toasts(), juce::StringArray("Preset saved"));
}

// What the save dialog can make, each field at its limit there (name 40 characters, author and
// categories 100, the description its maximum) in every kind of text a user may type or paste, or
// that comes into the fields from the current preset: saved, it is listed, found by its path, with
// the fields as they were saved.
TEST_F(PresetLoadSave, EveryPresetTheDialogCanMakeIsListedWithItsFields)
{
    // `length` characters (code points, as the dialog counts them) of the piece, repeated.
    const auto filled = [](const char* utf8Piece, int length)
    {
        const auto piece = juce::String::fromUTF8(utf8Piece);
        juce::String text;
        while (text.length() < length)
            text += piece;
        // substring cuts at exactly length code points, which may split the piece partway through.
        return text.substring(0, length);
    };
    // Categories of about 100 characters: the piece and a number, in the order the list keeps.
    const auto categories = [](const char* utf8Piece)
    {
        juce::StringArray names;
        // Adds two-digit numbered names until the comma-joined text reaches 94 characters, so the
        // final length lands at about 100.
        for (int i = 10; names.joinIntoString(",").length() < 100 - 6; ++i)
            names.add(juce::String::fromUTF8(utf8Piece) + juce::String(i));
        return names;
    };
    struct Case
    {
        const char* what;
        const char* piece;
    };
    const Case cases[] = {
        {"letters and XML's own characters", "<a&b> \"q\" 'x' ]]> &amp; "},
        {"Chinese", "\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97"},
        {"emoji, one with joiners",
         "\xf0\x9f\x98\x80\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"},
        {"combining marks", "e\xcc\x81"
                            "a\xcc\x80\xcc\x81\xcc\x82o\xcc\x88"},
        {"right-to-left with direction marks",
         "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d "
         "\xe2\x80\x8f\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7\xe2\x80\x8e "},
        {"the highest code point and the replacement character", "\xf4\x8f\xbf\xbf\xef\xbf\xbd"},
    };

    userFolder().createDirectory();
    makeProcessor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        processor->toastManager.toasts.clear();
        // Trimmed, so the expected name carries no spaces at either end.
        const auto name = filled(c.piece, 40).trim();
        const auto author = filled(c.piece, 100);
        // Line breaks only where the dialog's field has lines.
        const auto description = filled(c.piece, PresetManager::maxDescriptionLength - 4) + "\n\r\n\t";
        const auto listedCategories = categories(c.piece);
        ASSERT_EQ(description.length(), PresetManager::maxDescriptionLength);

        // Joined with bare commas. The list read back must keep the same names in the same order.
        manager().savePreset({name, author, description, listedCategories.joinIntoString(",")});

        const auto path = userFolder().getChildFile(name + ".kpre").getFullPathName();
        // Looked up by path rather than by position, since names in mixed scripts may sort
        // anywhere.
        const auto* saved = manager().findPreset(path);
        ASSERT_NE(saved, nullptr) << "not listed";
        EXPECT_EQ(saved->name, name);
        EXPECT_EQ(saved->author, author);
        EXPECT_EQ(saved->description, description);
        EXPECT_EQ(saved->categories, listedCategories);
        EXPECT_EQ(manager().currentPreset.path, path);
        EXPECT_EQ(toasts(), juce::StringArray("Preset saved"));
    }
}

// Texts no user can type but that may come from elsewhere (a stored author, a foreign preset made
// current) can be more than the scan reads: such a preset would be listed nowhere. Nothing is
// written, an existing preset of the name stays as it was, and the save says it failed.
TEST_F(PresetLoadSave, APresetThatWouldNotReadBackIsNotWritten)
{
    userFolder().createDirectory();
    makeProcessor();
    // A small preset whose bytes must survive every oversized save that follows.
    manager().savePreset({"Kept", "A", "", ""});
    const auto kept = userFolder().getChildFile("Kept.kpre");
    const auto keptBytes = fileBytes(kept);
    // Overwriting is allowed, so the refusal for Kept comes from the size and not from the
    // question.
    overwriteAnswer = true;

    // Every character beyond ASCII is written as a reference, which the reader counts.
    const auto tooMuch = juce::String::repeatedString(juce::String::fromUTF8("\xe4\xb8\xad"), 12000);
    // Overwriting an existing preset, a new preset with a long description, and a new preset with
    // a long author.
    const PresetManager::PresetSaveRequest requests[] = {
        {"Kept", "B", tooMuch, ""},
        {"New", "B", tooMuch, ""},
        {"New", tooMuch, "", ""},
    };
    for (const auto& request : requests)
    {
        SCOPED_TRACE(request.name);
        processor->toastManager.toasts.clear();

        manager().savePreset(request);

        EXPECT_EQ(toasts(), juce::StringArray("ERROR: Couldn't save preset!"));
        // Compared with == and a message, rather than EXPECT_EQ, so huge byte strings stay out of
        // the failure output.
        EXPECT_TRUE(fileBytes(kept) == keptBytes) << "the preset of that name changed";
        EXPECT_FALSE(userFolder().getChildFile("New.kpre").exists());
        EXPECT_EQ(manager().currentPreset.path, kept.getFullPathName());
        EXPECT_EQ(listener.saved.size(), 1u);
        EXPECT_EQ(storedAuthor(), "A");
    }
}

TEST_F(PresetLoadSave, AnExistingNameIsOverwrittenOnlyAfterOk)
{
    userFolder().createDirectory();
    makeProcessor();
    set("threshold", -2.0f);
    // The first save of a name asks no question.
    manager().savePreset({"Same", "A", "", ""});
    ASSERT_EQ(overwriteQuestions, 0);
    const auto file = userFolder().getChildFile("Same.kpre");
    const auto firstBytes = fileBytes(file);

    set("threshold", -8.0f);
    processor->toastManager.toasts.clear();
    // Cleared, so the test can show that a declined overwrite does not make the preset current.
    manager().currentPreset = {};
    overwriteAnswer = false;
    manager().savePreset({"Same", "B", "", ""});

    EXPECT_EQ(overwriteQuestions, 1);
    EXPECT_EQ(fileBytes(file), firstBytes);
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(manager().currentPreset.name, "");
    EXPECT_EQ(listener.saved.size(), 1u);
    EXPECT_EQ(storedAuthor(), "A");

    overwriteAnswer = true;
    manager().savePreset({"Same", "B", "", ""});

    EXPECT_EQ(overwriteQuestions, 2);
    // -8.0 appears only if the second save actually wrote the file.
    EXPECT_NE(fileBytes(file).find("value=\"-8.0\""), std::string::npos);
    EXPECT_EQ(toasts(), juce::StringArray("Preset saved"));
    EXPECT_EQ(manager().currentPreset.name, "Same");
    EXPECT_EQ(manager().currentPreset.author, "B");
    EXPECT_EQ(storedAuthor(), "B");
}

TEST_F(PresetLoadSave, NamesThatEscapeTheUserFolderAreRefused)
{
    userFolder().getChildFile("Sub").createDirectory();
    makeProcessor();
    // Counted under the whole test home, so a file written anywhere outside the user folder is
    // caught.
    const auto kpreFilesBefore = presetFilesBelow(testsupport::testHome());

    // Empty and blank names, an absolute path, and relative paths that climb out of the user
    // folder, directly or after entering Sub. 'Sub/' and 'Sub/ ' have no file name after the
    // folder.
    for (auto name : {"", "   ", "/tmp/presets-escape", "../escape", "Sub/../../escape", "./../escape",
                      "Sub/", "Sub/ ", "Sub/../../Sub/../.."})
    {
        SCOPED_TRACE(name);
        processor->toastManager.toasts.clear();

        manager().savePreset({name, "Eve", "", ""});

        EXPECT_EQ(toasts(), juce::StringArray("ERROR: Unable to create a suitable preset file"));
        EXPECT_EQ(presetFilesBelow(testsupport::testHome()), kpreFilesBefore);
    }
    // /tmp lies outside the test home, so it is checked on its own.
    EXPECT_FALSE(juce::File("/tmp/presets-escape.kpre").exists());
    EXPECT_TRUE(manager().presets.isEmpty());
    EXPECT_TRUE(listener.saved.empty());
    // A refused save never stores the author.
    EXPECT_EQ(storedAuthor(), "<none>");
}

TEST_F(PresetLoadSave, NamesWithFoldersStayInsideTheUserFolder)
{
    struct Case
    {
        const char* name;
        const char* expectedFile; // relative to the user folder
        const char* expectedFolderNode;
    };
    // Dot segments and doubled slashes are resolved inside the user folder. Only names that end up
    // inside Sub appear under the f_sub node.
    const Case cases[] = {
        {"Sub/Inner", "Sub/Inner.kpre", "f_sub"},
        {"Sub/../Flat", "Flat.kpre", nullptr},
        {"./Dotted", "Dotted.kpre", nullptr},
        {"Sub//Double", "Sub/Double.kpre", "f_sub"},
    };

    userFolder().getChildFile("Sub").createDirectory();
    makeProcessor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        processor->toastManager.toasts.clear();

        manager().savePreset({c.name, "Ann", "", ""});

        const auto file = userFolder().getChildFile(c.expectedFile);
        EXPECT_TRUE(file.existsAsFile());
        EXPECT_EQ(toasts(), juce::StringArray("Preset saved"));
        EXPECT_EQ(manager().currentPreset.path, file.getFullPathName());

        // Child 1 of the tree is the user branch, even with no factory folder present.
        auto parent = manager().presetTree.getChild(1);
        if (c.expectedFolderNode != nullptr)
            parent = parent.getChildWithName(c.expectedFolderNode);
        EXPECT_TRUE(parent.getChildWithProperty("path", file.getFullPathName()).isValid());
    }
}

TEST_F(PresetLoadSave, AFailedWriteReportsAndStoresNothing)
{
    // No user folder at all, then a sub-folder that does not exist, then a home-looking folder.
    makeProcessor();
    for (auto name : {"Plain", "Missing/Inner", "~/Home"})
    {
        SCOPED_TRACE(name);
        processor->toastManager.toasts.clear();
        // The user folder is created only after Plain, so the later cases fail on their own path.
        if (juce::String(name) != "Plain")
            userFolder().createDirectory();

        manager().savePreset({name, "Ann", "", ""});

        EXPECT_EQ(toasts(), juce::StringArray("ERROR: Couldn't save preset!"));
        EXPECT_TRUE(manager().presets.isEmpty());
        EXPECT_EQ(presetFilesBelow(testsupport::testHome()), 0);
    }
    EXPECT_TRUE(listener.saved.empty());
    EXPECT_EQ(storedAuthor(), "<none>");
}

TEST_F(PresetLoadSave, AWriteCutShortKeepsTheOldPresetAndReportsOnlyTheFailure)
{
    userFolder().createDirectory();
    makeProcessor();
    set("threshold", -2.0f);
    manager().savePreset({"Same", "A", "", ""});
    const auto file = userFolder().getChildFile("Same.kpre");
    const auto oldBytes = fileBytes(file);
    ASSERT_FALSE(oldBytes.empty());
    set("threshold", -8.0f);
    overwriteAnswer = true;

    // A full disk, as a file size limit: no byte fits, or only part of the file.
    for (const auto limit : {rlim_t(0), rlim_t(oldBytes.size() / 2)})
    {
        SCOPED_TRACE(limit);
        // In a child process, so the file size limit and the ignored signal do not touch the test
        // runner. Only the result bits and the files on disk come back.
        const int result = resultInChildProcess(
            [&]
            {
                // With SIGXFSZ ignored, a write past the limit fails with an error instead of
                // ending the process.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit fileSize{limit, limit};
                if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
                    return 100;
                processor->toastManager.toasts.clear();
                manager().savePreset({"Same", "B", "", ""});

                int failures = 0;
                if (toasts() != juce::StringArray("ERROR: Couldn't save preset!"))
                    failures |= 1;
                if (manager().currentPreset.name != "Same" || manager().currentPreset.author != "A")
                    failures |= 2;
                if (listener.saved.size() != 1)
                    failures |= 4;
                if (storedAuthor() != "A")
                    failures |= 8;
                return failures;
            });

        EXPECT_EQ(result, 0) << "bits: 1 toasts, 2 current preset changed, 4 listeners told, 8 author stored";
        // The old preset survives a write that was cut short.
        EXPECT_EQ(fileBytes(file), oldBytes);
        const auto left = userFolder().findChildFiles(juce::File::findFilesAndDirectories, false, "*");
        EXPECT_EQ(left, juce::Array<juce::File>(file)) << "the temporary file must be gone";
    }

    // Without a limit the same save goes through.
    manager().savePreset({"Same", "B", "", ""});
    EXPECT_NE(fileBytes(file).find("value=\"-8.0\""), std::string::npos);
    EXPECT_EQ(manager().currentPreset.author, "B");
}

TEST_F(PresetLoadSave, APresetReplacedByAFifoOrDeviceFailsToLoadCleanly)
{
    // Written as valid presets first, so the scan in makeProcessor lists all three.
    for (auto name : {"Pipe", "Zero", "Gone"})
        writePreset(userFolder().getChildFile(name + juce::String(".kpre")), "", loudParameters);
    makeProcessor();
    ASSERT_EQ(listedNames(manager()), juce::StringArray({"Gone", "Pipe", "Zero"}));

    const auto pipe = userFolder().getChildFile("Pipe.kpre");
    const auto zero = userFolder().getChildFile("Zero.kpre");
    const auto gone = userFolder().getChildFile("Gone.kpre");
    for (const auto& file : {pipe, zero, gone})
        ASSERT_TRUE(file.deleteFile());
    // A FIFO with no writer makes a plain open for reading block.
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0644), 0);
    // /dev/zero never ends, so reading it whole never finishes.
    ASSERT_EQ(symlink("/dev/zero", zero.getFullPathName().toRawUTF8()), 0);
    // A link to a file that does not exist.
    ASSERT_EQ(symlink("missing.kpre", gone.getFullPathName().toRawUTF8()), 0);

    // First where a hang only costs a child process.
    const int result = resultInChildProcess(
        [&]
        {
            for (int index = 0; index < 3; ++index)
                if (manager().loadPreset(index))
                    return 1;
            return 0;
        });
    ASSERT_EQ(result, 0) << "142: loading hung";

    const auto before = manager().currentPreset.name;
    for (int index = 0; index < 3; ++index)
    {
        SCOPED_TRACE(index);
        processor->toastManager.toasts.clear();
        EXPECT_FALSE(manager().loadPreset(index));
        EXPECT_EQ(toasts(), juce::StringArray("ERROR: Unable to load preset"));
    }
    EXPECT_EQ(manager().currentPreset.name, before);
    // The preset's -6 threshold never arrived.
    EXPECT_NE(value("threshold"), -6.0f);
    EXPECT_TRUE(listener.loaded.empty());
}

TEST_F(PresetLoadSave, ThePlugInAsksWithAModalOkCancelBox)
{
    const testsupport::WindowManagerAtoms atoms;
    // The box needs a display, so without one the test is skipped.
    if (!atoms.ready())
        GTEST_SKIP() << "needs an X display (the test script starts Xvfb)";

    userFolder().createDirectory();
    makeProcessor();
    // Replaces the scripted answer with the real modal question.
    manager().confirmOverwrite = &PresetManager::askToOverwrite;
    set("threshold", -2.0f);
    manager().savePreset({"Same", "A", "", ""});
    const auto file = userFolder().getChildFile("Same.kpre");
    const auto firstBytes = fileBytes(file);
    set("threshold", -8.0f);

    for (const juce::String answer : {"Cancel", "OK"})
    {
        SCOPED_TRACE(answer);
        struct Seen
        {
            juce::String title, description;
            juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
            int buttons = 0;
        } seen;

        // Answers from inside the modal loop, once the box is up.
        std::function<void()> answerWhenShown = [&]
        {
            auto* box = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
            if (box == nullptr)
                return juce::Timer::callAfterDelay(20, answerWhenShown);
            seen = {box->getName(), box->getDescription(), box->getAlertType(), box->getNumButtons()};
            box->triggerButtonClick(answer);
        };
        // Armed before savePreset, which does not return until the box has been answered.
        juce::Timer::callAfterDelay(20, answerWhenShown);

        manager().savePreset({"Same", "B", "", ""});

        EXPECT_EQ(seen.title, "Overwite Preset?");
        EXPECT_EQ(
            seen.description,
            "Overwite Preset?. A preset already exists with that name. Would you like to overwrite it?");
        EXPECT_EQ(seen.icon, juce::MessageBoxIconType::QuestionIcon);
        EXPECT_EQ(seen.buttons, 2);
        // The bytes stay unchanged exactly when the answer was Cancel.
        EXPECT_EQ(fileBytes(file) == firstBytes, answer == "Cancel");
    }
}
