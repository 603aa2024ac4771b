// The plug-in state block and the host programs, through the processor's public interface.

#include "plugin/PluginProcessor.h"
#include "support/RecordingLogger.h"
#include "support/PresetFiles.h"
#include "support/ProcessorReadings.h"
#include "support/StateBlocks.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{
using Values = std::map<juce::String, float>;

// The seven ids that current() reads, in this order. Tests compare current() with whole Values
// maps, so nonDefaults must hold exactly these keys for EXPECT_EQ(current(), nonDefaults) to pass.
const juce::StringArray parameterIds{"enable",   "threshold",      "shape", "in_gain",
                                     "out_gain", "enable_clipper", "link"};

// A value different from the default for every parameter, all exactly representable in text.
const Values nonDefaults{{"enable", 0.0f},    {"threshold", -12.5f},    {"shape", 0.25f}, {"in_gain", 6.0f},
                         {"out_gain", -3.5f}, {"enable_clipper", 0.0f}, {"link", 1.0f}};

/** A state block in the host layout; `lengthField` replaces the correct length when given. */
juce::MemoryBlock makeBlock(const std::string& text, std::optional<juce::uint32> lengthField = {})
{
    // The bytes come from testsupport::stateBlock and are copied into a MemoryBlock, which is the
    // form that restore() hands to setStateInformation.
    const auto bytes = testsupport::stateBlock(text, lengthField);
    return juce::MemoryBlock(bytes.data(), bytes.size());
}

std::string paramElement(const juce::String& id, const juce::String& value)
{
    // The value is inserted as given, with no quoting or checking, so tests can write texts such
    // as "nan", "" or "12dB" into a PARAM element.
    return ("<PARAM id=\"" + id + "\" value=\"" + value + "\"/>").toStdString();
}

/** The text of a state with the given values (as texts, so malformed ones can be written). */
std::string stateText(const std::map<juce::String, juce::String>& values, const juce::String& presetPath = {},
                      const juce::String& tag = "drovaquen")
{
    // The declaration and the root open on one line, split only by a space, as in the saved layout
    // the first test checks. The root carries version 1.1.0. The tag is a parameter so tests can
    // try other casings and foreign roots. An empty presetPath gives preset_path="", which the
    // restore treats as the Initial Patch when presets exist.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag.toStdString() +
                       " version=\"1.1.0\" preset_path=\"" + presetPath.toStdString() + "\">";
    // std::map iterates in key order, so the PARAM elements come out sorted by id, not in
    // parameterIds order.
    for (const auto& [id, value] : values)
        text += paramElement(id, value);
    return text + "</" + tag.toStdString() + ">";
}

std::map<juce::String, juce::String> asTexts(const Values& values)
{
    std::map<juce::String, juce::String> texts;
    for (const auto& [id, value] : values)
        texts[id] = juce::String(value);
    return texts;
}

void writePreset(const juce::File& file, const Values& values)
{
    // Only the listed parameters go into the file. Warm's and Mine's values are what the program
    // tests read back after setCurrentProgram.
    juce::StringPairArray parameters;
    for (const auto& [id, value] : asTexts(values))
        parameters.set(id, value);
    testsupport::writePresetText(
        file, testsupport::presetText("author=\"Tester\" description=\"\" categories=\"Test\"", parameters,
                                      "drovaquen", true));
}

/** Records the hooks of one processor. */
class RecordingProcessor : public BrinzelAudioProcessor
{
public:
    // Each hook adds one entry to calls in the order it fires. Tests compare the whole list, so
    // both an extra hook and a reordered one show up.
    void stateSaveStarting(bool isPreset, bool isInitial) override
    {
        record("saveStarting", isPreset, isInitial);
    }
    void stateSaveFinished(bool isPreset, bool isInitial) override
    {
        record("saveFinished", isPreset, isInitial);
    }
    void stateLoadStarting(bool isPreset, bool isInitial) override
    {
        record("loadStarting", isPreset, isInitial);
    }
    void stateLoadFinished(bool isPreset, bool isInitial) override
    {
        record("loadFinished", isPreset, isInitial);
    }

    // This is public so tests can clear it and compare it directly. makeProcessor clears it after
    // construction, so hooks fired while the processor is being built are never counted.
    juce::StringArray calls;

private:
    void record(const char* name, bool isPreset, bool isInitial)
    {
        // The entry is the hook name, then " preset" or " state", then " initial" when isInitial.
        // For example, record("loadFinished", false, false) adds "loadFinished state".
        calls.add(juce::String(name) + (isPreset ? " preset" : " state") + (isInitial ? " initial" : ""));
    }
};

/** Preset folders made before the processor, which scans them when it is built. */
struct StateFixture : testing::Test
{
    // SetUp and TearDown delete presetsFolder recursively, so each test starts with no presets.
    // Tests that want presets write them before makeProcessor, because the processor scans the
    // folders when it is constructed.
    juce::File presetsFolder = testsupport::presetsFolder();
    juce::File factoryFolder = testsupport::factoryFolder();
    juce::File userFolder = testsupport::userFolder();
    // This is created in makeProcessor rather than in SetUp, so each test decides whether the
    // preset files exist before construction.
    std::unique_ptr<RecordingProcessor> processor;
    // This is the fake millisecond count returned through the processor's millisecondCounter.
    // Tests move it to land before or after the program-change window that follows a restore.
    juce::uint32 now = 100000;

    // Mine's threshold of -3 and in_gain of 4 are the values the program tests expect after
    // switching to Mine.
    Values warm{{"threshold", -6.0f}, {"shape", 0.5f}};
    Values mine{{"threshold", -3.0f}, {"in_gain", 4.0f}};

    void SetUp() override { presetsFolder.deleteRecursively(); }
    void TearDown() override
    {
        // The processor is destroyed first, so it no longer exists when its preset files are
        // deleted.
        processor.reset();
        presetsFolder.deleteRecursively();
    }

    // This writes two factory presets, one of them in a Crunch subfolder, and one user preset.
    // Together with the Initial Patch at index 0, the processor then lists four presets.
    void writeStandardPresets()
    {
        writePreset(factoryFolder.getChildFile("Warm.kpre"), warm);
        writePreset(factoryFolder.getChildFile("Crunch/Hard.kpre"), {{"threshold", -18.0f}});
        writePreset(userFolder.getChildFile("Mine.kpre"), mine);
    }

    RecordingProcessor& makeProcessor()
    {
        // Assigning here destroys any earlier processor. The lambda captures this, so later
        // changes to now are seen on every call.
        processor = std::make_unique<RecordingProcessor>();
        processor->millisecondCounter = [this] { return now; };
        // Clearing here drops the hooks fired during construction, so tests see only the calls
        // they provoke.
        processor->calls.clear();
        return *processor;
    }

    void set(const juce::String& id, float value)
    {
        auto* parameter = processor->valueTreeState.getParameter(id);
        // An ASSERT inside a void helper only returns from the helper; the test keeps running with
        // the failure recorded.
        ASSERT_NE(parameter, nullptr) << id;
        // The value is given in plain units and converted to 0..1 with the parameter's own range.
        // It is set through the host-notifying call, as a host or the editor would do.
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    void setAll(const Values& values)
    {
        for (const auto& [id, value] : values)
            set(id, value);
    }

    // This reads the atomic plain-unit value, the one the processor works with, not the normalised
    // value.
    float raw(const juce::String& id) { return processor->valueTreeState.getRawParameterValue(id)->load(); }

    // This takes a snapshot of all seven parameters in plain units, keyed like Values, so a whole
    // state can be compared in one EXPECT_EQ.
    Values current()
    {
        Values values;
        for (const auto& id : parameterIds)
            values[id] = raw(id);
        return values;
    }

    // This returns the record's own index field, not its position in the loop. A name that is not
    // found adds a test failure and returns -1, which makes later lookups or program calls with
    // that index fail too.
    int indexOf(const juce::String& name)
    {
        for (const auto& preset : processor->presetManager.presets)
            if (preset.name == name)
                return preset.index;
        ADD_FAILURE() << "no preset " << name;
        return -1;
    }

    void restore(const juce::MemoryBlock& block)
    {
        processor->setStateInformation(block.getData(), (int)block.getSize());
    }

    juce::StringArray toastTexts() { return testsupport::toastTexts(processor->toastManager); }

    // The whole tree as XML, properties included, lets tests check that nothing changed at all,
    // not just the parameter values.
    juce::String treeText() { return processor->valueTreeState.copyState().toXmlString(); }
};

//==============================================================================
TEST_F(StateFixture, BlockHasTheHostLayoutWithEveryParameterVersionAndPresetPath)
{
    writeStandardPresets();
    makeProcessor();
    setAll(nonDefaults);
    const auto& mineRecord = processor->presetManager.presets[indexOf("Mine")];
    // The record is assigned directly rather than loaded, so the parameters keep their nonDefaults
    // values while Mine is current.
    processor->presetManager.currentPreset = mineRecord;

    juce::MemoryBlock block;
    // The block starts with 11 unrelated bytes. The length check below only holds if
    // getStateInformation replaces the content instead of appending to it.
    block.append("old content", 11);
    processor->getStateInformation(block);

    // The layout has four fixed bytes, a 32-bit little-endian text length in bytes 4 to 7, the
    // text from byte 8 on, and one closing zero byte. A 300-byte text therefore gives a 309-byte
    // block.
    const auto* bytes = static_cast<const juce::uint8*>(block.getData());
    ASSERT_GT(block.getSize(), 9u);
    EXPECT_EQ(bytes[0], 0x56);
    EXPECT_EQ(bytes[1], 0x43);
    EXPECT_EQ(bytes[2], 0x32);
    EXPECT_EQ(bytes[3], 0x21);
    // The top byte is widened to uint32 before the shift by 24, so its high bit cannot land in the
    // sign bit of an int.
    const juce::uint32 length =
        bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | ((juce::uint32)bytes[7] << 24);
    EXPECT_EQ(length, block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    // The text excludes the closing zero byte; its length comes from the length field alone.
    const std::string text(reinterpret_cast<const char*>(bytes + 8), length);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <drovaquen ", 0), 0u) << text;

    const auto xml = juce::parseXML(juce::String::fromUTF8(text.data(), (int)text.size()));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "drovaquen");
    EXPECT_EQ(xml->getStringAttribute("version"), "1.1.0");
    EXPECT_EQ(xml->getStringAttribute("preset_path"), mineRecord.path);
    EXPECT_TRUE(mineRecord.path.endsWith("/Presets/User/Mine.kpre")) << mineRecord.path;

    // Each PARAM is read back as a double and narrowed to float, then compared exactly with
    // nonDefaults.
    Values stored;
    for (auto* param : xml->getChildWithTagNameIterator("PARAM"))
        stored[param->getStringAttribute("id")] = (float)param->getDoubleAttribute("value");
    EXPECT_EQ(stored, nonDefaults);

    // The live tree keeps the path for its listeners until the next restore.
    EXPECT_EQ(processor->valueTreeState.state.getProperty("preset_path").toString(), mineRecord.path);
    // Saving the session state fires only the two save hooks, marked neither preset nor initial.
    EXPECT_EQ(processor->calls, juce::StringArray({"saveStarting state", "saveFinished state"}));
}

TEST_F(StateFixture, SavedStateRestoresEveryParameterAndTheCurrentPreset)
{
    writeStandardPresets();
    makeProcessor();
    setAll(nonDefaults);
    processor->presetManager.currentPreset = processor->presetManager.presets[indexOf("Warm")];
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);

    // Into the same instance after changes, and into a new one, as when a project is reopened.
    for (const bool freshInstance : {false, true})
    {
        SCOPED_TRACE(freshInstance ? "new instance" : "same instance");
        if (freshInstance)
            makeProcessor();
        else
        {
            // These values differ from nonDefaults, and Mine differs from Warm, so the restore has
            // to visibly undo both changes.
            setAll({{"threshold", -1.0f}, {"shape", 0.9f}, {"link", 0.0f}});
            processor->presetManager.currentPreset = processor->presetManager.presets[indexOf("Mine")];
        }
        // Clearing here means the check below sees only the hooks of this restore.
        processor->calls.clear();

        restore(saved);

        // After the restore, Warm is found again by its stored path and the program index follows
        // it. The preset_path property is then gone from the tree, while version stays.
        EXPECT_EQ(current(), nonDefaults);
        EXPECT_EQ(processor->presetManager.currentPreset.name, "Warm");
        EXPECT_EQ(processor->getCurrentProgram(), indexOf("Warm"));
        EXPECT_FALSE(processor->valueTreeState.state.hasProperty("preset_path"));
        EXPECT_EQ(processor->valueTreeState.state.getProperty("version").toString(), "1.1.0");
        EXPECT_EQ(processor->calls, juce::StringArray({"loadStarting state", "loadFinished state"}));
    }
}

TEST_F(StateFixture, RestoreChoosesTheCurrentPresetByPathWithoutLoadingIt)
{
    writeStandardPresets();
    makeProcessor();
    const auto mineIndex = indexOf("Mine");
    const auto minePath = processor->presetManager.presets[mineIndex].path;
    const Values fromState{{"threshold", -9.0f}, {"in_gain", 1.0f}};

    struct Case
    {
        const char* what;
        juce::String path;
        juce::String expectedCurrent;
    };
    // The path is compared exactly, case included. A path that matches no scanned preset, even
    // only because of its case, falls back to the Initial Patch, as does an empty path.
    const Case cases[] = {
        {"known path", minePath, "Mine"},
        {"path of a deleted or moved file", "/nowhere/Gone.kpre", "Initial Patch"},
        {"empty path", "", "Initial Patch"},
        {"path differing in case only", minePath.toUpperCase(), "Initial Patch"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Warm is made current before each case, so either outcome, Mine or Initial Patch, is a
        // visible change.
        processor->presetManager.currentPreset = processor->presetManager.presets[indexOf("Warm")];
        // These state values differ from Mine's preset values (-3 and 4), so loading the preset
        // file instead of only selecting it would show in the checks below.
        restore(makeBlock(stateText(asTexts(fromState), c.path)));
        EXPECT_EQ(processor->presetManager.currentPreset.name, c.expectedCurrent);
        // The parameters are the state's, not the preset file's.
        EXPECT_EQ(raw("threshold"), -9.0f);
        EXPECT_EQ(raw("in_gain"), 1.0f);
    }
}

TEST_F(StateFixture, StateOfTheInitialPatchMakesItCurrentAgain)
{
    writeStandardPresets();
    makeProcessor();
    // Index 0 is the built-in Initial Patch, which has no file. Its saved state therefore carries
    // preset_path="".
    processor->presetManager.currentPreset = processor->presetManager.presets[0];
    ASSERT_EQ(processor->presetManager.currentPreset.name, "Initial Patch");
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    EXPECT_TRUE(juce::String::fromUTF8((const char*)saved.getData() + 8, (int)saved.getSize() - 9)
                    .contains("preset_path=\"\""));

    processor->presetManager.currentPreset = processor->presetManager.presets[indexOf("Mine")];
    restore(saved);
    EXPECT_EQ(processor->presetManager.currentPreset.name, "Initial Patch");
    EXPECT_EQ(processor->getCurrentProgram(), 0);
}

TEST_F(StateFixture, WithoutPresetsTheCurrentRecordStaysAsItWas)
{
    makeProcessor();
    ASSERT_TRUE(processor->presetManager.presets.isEmpty());
    processor->presetManager.currentPreset.name = "Kept";

    // With no presets there is nothing to select, so the record keeps its name even though the
    // state names a path. The parameters are still restored.
    restore(makeBlock(stateText(asTexts(nonDefaults), "/some/where.kpre")));

    EXPECT_EQ(current(), nonDefaults);
    EXPECT_EQ(processor->presetManager.currentPreset.name, "Kept");
}

TEST_F(StateFixture, RootTagIsComparedIgnoringCaseAndForeignStatesAreIgnoredSilently)
{
    makeProcessor();
    const auto toastsBefore = toastTexts();

    struct Case
    {
        juce::String tag;
        bool accepted;
    };
    // Only the whole tag is compared, ignoring case. A suffix or an inserted underscore makes the
    // state foreign.
    const Case cases[] = {{"DROVAQUEN", true},
                          {"DrovaQuen", true},
                          {"otherplugin", false},
                          {"drovaquen2", false},
                          {"drova_quen", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag);
        // Threshold is reset to 0 on each pass, so a -7 can only come from this pass's block.
        setAll({{"threshold", 0.0f}});
        const auto before = treeText();
        restore(makeBlock(stateText({{"threshold", "-7"}}, {}, c.tag)));
        if (c.accepted)
        {
            EXPECT_EQ(raw("threshold"), -7.0f);
            // An accepted root is stored under the lowercase tag, whatever casing the block used.
            EXPECT_EQ(processor->valueTreeState.state.getType().toString(), "drovaquen");
        }
        else
        {
            EXPECT_EQ(raw("threshold"), 0.0f);
            // A foreign state leaves the tree unchanged down to its text, and the check after the
            // loop shows it adds no toast.
            EXPECT_EQ(treeText(), before);
        }
    }
    EXPECT_EQ(toastTexts(), toastsBefore);
}

//==============================================================================
// Blocks that must be refused: nothing changes but the restore time.
struct RefusedBlock
{
    // This is the label shown through SCOPED_TRACE, so a failure names the block that caused it.
    const char* what;
    juce::MemoryBlock block;
};

// This builds a declaration, the root, depth nested <a> elements and their closing tags.
// nested(16) is refused below, while a root with 15 inner levels is accepted in
// AcceptedShapesAroundTheLimits, so the two tests pin the nesting limit between them.
std::string nested(int depth)
{
    std::string text = "<?xml version=\"1.0\"?><drovaquen>";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</drovaquen>";
}

std::string repeated(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

std::vector<RefusedBlock> refusedBlocks()
{
    const auto valid = stateText(asTexts(nonDefaults));
    std::vector<RefusedBlock> blocks;
    auto add = [&](const char* what, juce::MemoryBlock block) { blocks.push_back({what, std::move(block)}); };

    add("empty", {});
    // Sizes 1 to 8 keep at most the eight header bytes, so no text byte is ever present.
    for (size_t size = 1; size <= 8; ++size)
        add("header only or less", juce::MemoryBlock(makeBlock(valid).getData(), size));

    auto wrongMagic = makeBlock(valid);
    // Only the first byte is changed; the length and the text stay valid, so this block is refused
    // for the fixed bytes alone.
    static_cast<char*>(wrongMagic.getData())[0] = 0x57;
    add("wrong magic", wrongMagic);
    add("zero length", makeBlock(valid, 0u));
    // The length field is signed: one that reads as negative means no text, like zero.
    add("length field -16", makeBlock(valid, 0xfffffff0u));
    // The block is cut just after the text, so the closing zero byte is gone as well as the length
    // being negative.
    add("length field -16, no zero byte after the text",
        juce::MemoryBlock(makeBlock(valid, 0xfffffff0u).getData(), 8 + valid.size()));
    add("length field -1", makeBlock(valid, 0xffffffffu));
    add("length field with only the top bit set", makeBlock(valid, 0x80000000u));
    // The length field is correct, but only half the text is present. This is refused, whereas a
    // length field beyond a block that holds the whole text is accepted in a later test.
    add("truncated", juce::MemoryBlock(makeBlock(valid).getData(), 8 + valid.size() / 2));
    add("truncated, with a length field beyond the block",
        juce::MemoryBlock(makeBlock(valid, 0x7fffffffu).getData(), 8 + valid.size() / 2));
    add("text is not XML", makeBlock("just some text, no markup"));
    add("header but no element", makeBlock("<?xml version=\"1.0\"?>"));
    add("unclosed element", makeBlock("<drovaquen><PARAM id=\"threshold\" value=\"-7\"/>"));
    add("mismatched end tag", makeBlock("<drovaquen><PARAM id=\"threshold\" value=\"-7\"></x></drovaquen>"));
    add("repeated attribute",
        makeBlock("<drovaquen><PARAM id=\"enable\" value=\"1\"x=\"\" value=\"0\"/></drovaquen>"));
    add("attribute without quotes", makeBlock("<drovaquen><PARAM id=threshold value=-7/></drovaquen>"));
    // Nesting 200000 levels deep gives a text of roughly 1.8 MB.
    add("nesting far too deep for a recursive parser", makeBlock(nested(200000)));
    add("nesting just beyond the limit", makeBlock(nested(16)));
    add("doctype with nested entities",
        makeBlock("<?xml version=\"1.0\"?><!DOCTYPE drovaquen [<!ENTITY a \"&b;&b;\"><!ENTITY b \"&a;&a;\">]>"
                  "<drovaquen><PARAM id=\"threshold\" value=\"-7\"/>&a;</drovaquen>"));
    add("entity that is not predefined", makeBlock("<drovaquen x=\"&<a><a><a>;\"></drovaquen>"));
    add("numeric reference to code point zero", makeBlock("<drovaquen x=\"&#0;\"></drovaquen>"));

    // Processing instructions: JUCE's parser loops for ever on one among the children when text
    // follows it; none of our documents has one beyond the leading declaration.
    const std::string param = "<PARAM id=\"threshold\" value=\"-7\"/>";
    add("processing instruction among the children, text after it",
        makeBlock("<?xml version=\"1.0\"?><drovaquen>" + param + "<?ARAMencoding=\"UT8\"F-?>x</drovaquen>"));
    add("declaration among the children, after a comment and text",
        makeBlock("<drovaquen>" + param + "<!-- c -->text<?xml version=\"1.0\"?> more</drovaquen>"));
    add("processing instruction among the children, an element after it",
        makeBlock("<drovaquen><?pi?>" + param + "</drovaquen>"));
    add("processing instruction before the root",
        makeBlock("<?xml version=\"1.0\"?><?pi x?><drovaquen>" + param + "</drovaquen>"));
    add("declaration after a comment",
        makeBlock("<!-- c --><?xml version=\"1.0\"?><drovaquen>" + param + "</drovaquen>"));
    add("processing instruction named like the declaration",
        makeBlock("<?xml-stylesheet href=\"a\"?><drovaquen>" + param + "</drovaquen>"));
    add("unterminated declaration", makeBlock("<?xml version=\"1.0\"<drovaquen>" + param + "</drovaquen>"));

    // JUCE's parser appends each reference in an attribute value to a string it measures and
    // regrows every time: a long value full of them takes time growing with its square.
    const auto references = repeated("&amp;", 100000);
    add("one attribute value full of references",
        makeBlock("<drovaquen x=\"" + references + "\">" + param + "</drovaquen>"));
    // Each of the 100 values holds the first 25000 characters of references, which is 5000 "&amp;"
    // references. That makes about 2.5 MB of references spread across many values rather than one.
    std::string spread = "<drovaquen>";
    for (int i = 0; i < 100; ++i)
        spread += "<PARAM id=\"x" + std::to_string(i) + "\" value=\"" + references.substr(0, 25000) + "\"/>";
    add("many attribute values with many references", makeBlock(spread + "</drovaquen>"));

    // Not UTF-8: JUCE's strings assume it and can write past their buffer otherwise.
    add("stray continuation byte", makeBlock("<drovaquen x=\"\x80\x80\x80\x80"
                                             "abc\"><PARAM id=\"threshold\" "
                                             "value=\"-7\"/></drovaquen>"));
    add("overlong encoding of '<'",
        makeBlock("<drovaquen>\xc0\xbcPARAM id=\"threshold\" value=\"-7\"/></drovaquen>"));
    add("surrogate code point",
        makeBlock("<drovaquen x=\"\xed\xa0\x80\"><PARAM id=\"threshold\" value=\"-7\"/>"
                  "</drovaquen>"));
    // makeBlock adds the closing zero byte, and the next step removes it. The block then ends on
    // the lead byte \xf0, with no zero byte after it.
    auto openSequenceAtEnd = makeBlock("<drovaquen><PARAM id=\"threshold\" value=\"-7\"/></drovaquen>\xf0");
    add("text ending inside a UTF-8 sequence at the very end of the block",
        juce::MemoryBlock(openSequenceAtEnd.getData(), openSequenceAtEnd.getSize() - 1));

    std::string wide = "<drovaquen>";
    for (int i = 0; i < 5000; ++i)
        wide += "<x/>";
    add("more elements than any state has", makeBlock(wide + "</drovaquen>"));

    std::string manyAttributes = "<drovaquen";
    for (int i = 0; i < 20000; ++i)
        manyAttributes += " a" + std::to_string(i) + "=\"\"";
    add("more attributes than any state has", makeBlock(manyAttributes + "/>"));

    // The fixed seed makes every run produce the same noise, so a failing block can be reproduced.
    std::mt19937 random(1234);
    for (int i = 0; i < 20; ++i)
    {
        // Each block holds 64 to 575 random bytes. Each one is used twice: after a valid header,
        // and as the whole block.
        std::string noise(64 + random() % 512, '\0');
        for (auto& c : noise)
            c = (char)(random() & 0xff);
        add("random bytes behind a valid header", makeBlock(noise));
        add("random bytes", juce::MemoryBlock(noise.data(), noise.size()));
    }
    return blocks;
}

TEST_F(StateFixture, RefusedBlocksChangeNothingButTheRestoreTime)
{
    writeStandardPresets();
    makeProcessor();
    setAll(nonDefaults);
    processor->presetManager.currentPreset = processor->presetManager.presets[indexOf("Mine")];
    const auto toastsBefore = toastTexts();
    const auto treeBefore = treeText();

    for (const auto& refused : refusedBlocks())
    {
        SCOPED_TRACE(refused.what);
        processor->calls.clear();
        // Moving 5000 ms per block keeps each restore well outside the window of the previous one.
        now += 5000;
        restore(refused.block);

        EXPECT_EQ(current(), nonDefaults);
        EXPECT_EQ(treeText(), treeBefore);
        EXPECT_EQ(processor->presetManager.currentPreset.name, "Mine");
        // A refused block fires no load hooks at all, not even loadStarting.
        EXPECT_TRUE(processor->calls.isEmpty());

        // Still a restore: a program change right after it is ignored.
        now += 999;
        processor->setCurrentProgram(indexOf("Warm"));
        EXPECT_EQ(processor->presetManager.currentPreset.name, "Mine");
    }
    // A null pointer with a nonzero size must change nothing.
    processor->setStateInformation(nullptr, 100);
    EXPECT_EQ(current(), nonDefaults);
    EXPECT_EQ(toastTexts(), toastsBefore);
}

TEST_F(StateFixture, AcceptedShapesAroundTheLimits)
{
    makeProcessor();
    struct Case
    {
        const char* what;
        std::string text;
    };
    // The substr removes the declaration and the opening root from nested(15), leaving 15 inner
    // levels and the closing root. The root and the PARAM are written in front of them.
    const Case cases[] = {
        {"nesting at the limit",
         "<drovaquen><PARAM id=\"threshold\" value=\"-7\"/>" +
             nested(15).substr(std::string("<?xml version=\"1.0\"?><drovaquen>").size())},
        {"comments, the declaration, text and single quotes",
         " <?xml version='1.0'?><!-- saved --><drovaquen version='1.1.0'><!-- c -->text<!-- c --><PARAM "
         "id='threshold' value='-7'/>text</drovaquen>"},
        {"a bare declaration", "<?xml?><drovaquen><PARAM id=\"threshold\" value=\"-7\"/></drovaquen>"},
        {"a long description of references only, as written for text beyond ASCII",
         "<drovaquen description=\"" + repeated("&#20013;&#25991;", 3000) +
             "\"><PARAM id=\"threshold\" value=\"-7\"/></drovaquen>"},
        {"UTF-8 text and a zero byte ending the text early",
         "<drovaquen author=\"J\xc3\xb6rg \xe2\x82\xac \xf0\x9f\x98\x80\"><PARAM id=\"threshold\" "
         "value=\"-7\"/>"
         "</drovaquen>" +
             std::string(1, '\0') + "\xff<garbage"},
        {"escaped characters in attributes",
         "<drovaquen author=\"&amp;&lt;&gt;&quot;&apos;&#233;&#x1F600;\"><PARAM id=\"threshold\" "
         "value=\"-7\"/>"
         "</drovaquen>"},
        {"trailing text after the root",
         "<drovaquen><PARAM id=\"threshold\" value=\"-7\"/></drovaquen> trailing"},
        {"binary attribute claiming two gigabytes",
         "<drovaquen base64:blob=\"2000000000.\"><PARAM id=\"threshold\" value=\"-7\"/></drovaquen>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        set("threshold", 0.0f);
        restore(makeBlock(c.text));
        EXPECT_EQ(raw("threshold"), -7.0f);
    }
    // The binary attribute was dropped, not decoded.
    EXPECT_FALSE(processor->valueTreeState.state.hasProperty("blob"));
}

TEST_F(StateFixture, ALengthFieldBeyondTheBlockReadsTheTextThatIsThere)
{
    makeProcessor();
    const auto defaults = current();
    const auto text = stateText(asTexts(nonDefaults));
    const auto withoutZero = [](juce::MemoryBlock block)
    {
        block.setSize(block.getSize() - 1);
        return block;
    };
    // makeBlock gives 8 + n + 1 bytes for a text of n bytes. So a field of n + 2 claims exactly
    // one byte more than the block holds, and the larger fields claim far more.
    const struct
    {
        const char* what;
        juce::MemoryBlock block;
    } cases[] = {
        {"one byte more", makeBlock(text, (juce::uint32)text.size() + 2)},
        {"beyond the text size bound", makeBlock(text, 64u * 1024 * 1024)},
        {"the largest positive field", makeBlock(text, 0x7fffffffu)},
        {"the largest positive field, no zero byte after the text",
         withoutZero(makeBlock(text, 0x7fffffffu))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Resetting to defaults before each case makes every nonDefaults value a result of that
        // case's restore.
        setAll(defaults);
        restore(c.block);
        EXPECT_EQ(current(), nonDefaults);
    }
}

//==============================================================================
TEST_F(StateFixture, ValuesThatAreNotFiniteNumbersNeverReachAParameter)
{
    makeProcessor();
    const juce::String badValues[] = {"nan",   "NaN",    "-nan", "inf", "-inf",        "Infinity",
                                      "1e999", "-1e400", "abc",  "",    " ",           "1.5.3",
                                      "12dB",  "0x10",   "--1",  ".",   "1e4294967297"};
    for (const auto& bad : badValues)
    {
        SCOPED_TRACE(("value \"" + bad + "\"").toStdString());
        // Threshold and shape are set first, so the checks below show that a bad value keeps only
        // its own parameter, while the other values in the same state still apply.
        setAll({{"threshold", -4.0f}, {"shape", 0.5f}});

        restore(makeBlock(stateText({{"threshold", bad}, {"shape", "0.75"}, {"in_gain", "2"}})));

        EXPECT_EQ(raw("threshold"), -4.0f);
        EXPECT_EQ(raw("shape"), 0.75f);
        EXPECT_EQ(raw("in_gain"), 2.0f);
        // Nor does it stay in the tree, to come back in the next saved state.
        const auto stored = processor->valueTreeState.copyState().getChildWithProperty("id", "threshold");
        EXPECT_EQ((float)stored.getProperty("value"), -4.0f);
    }
}

TEST_F(StateFixture, ChildrenOfAnyTypeNamingAParameterAreCheckedToo)
{
    // The parameter state connects every child whose "id" names a parameter, whatever its type.
    makeProcessor();
    set("threshold", -4.0f);
    // The shape value of 9 is above the top of shape's range, so it arrives clamped to 1. The
    // threshold value abc keeps the -4 set above.
    restore(makeBlock("<drovaquen><PARAM id=\"in_gain\" value=\"2\"/><other id=\"threshold\" value=\"abc\"/>"
                      "<other id=\"shape\" value=\"9\"/></drovaquen>"));
    EXPECT_EQ(raw("threshold"), -4.0f);
    EXPECT_EQ(raw("shape"), 1.0f);
    EXPECT_EQ(raw("in_gain"), 2.0f);
}

TEST_F(StateFixture, ValuesOutsideTheRangeAreClamped)
{
    makeProcessor();
    struct Case
    {
        juce::String id, text;
        float expected;
    };
    // The cases show the ranges: threshold -18 to 0, gains down to -18 and up to 18, shape and
    // link at most 1. The parser accepts a leading +, surrounding spaces and exponents. Before
    // each case, the parameter is set a quarter of the way up its range; for threshold that is
    // -13.5.
    const Case cases[] = {{"threshold", "50", 0.0f},
                          {"threshold", "-100", -18.0f},
                          {"in_gain", "1e30", 18.0f},
                          {"out_gain", "-19", -18.0f},
                          {"shape", "1.5", 1.0f},
                          {"link", "7", 1.0f},
                          {"shape", "+0.5", 0.5f},
                          {"in_gain", " 3.5 ", 3.5f},
                          {"out_gain", "1.5e1", 15.0f},
                          // Beyond what juce::String's number reader gets right.
                          {"in_gain", "1e-4294967295", 0.0f},
                          {"in_gain", "0." + juce::String::repeatedString("0", 400) + "3e401", 3.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE((c.id + " = \"" + c.text + "\"").toStdString());
        const auto& range = processor->valueTreeState.getParameter(c.id)->getNormalisableRange();
        set(c.id, range.start + 0.25f * (range.end - range.start)); // differs from every expected value
        restore(makeBlock(stateText({{c.id, c.text}})));
        EXPECT_EQ(raw(c.id), c.expected);
        const auto stored = processor->valueTreeState.copyState().getChildWithProperty("id", c.id);
        // The stored tree value is clamped too, so the next save writes the clamped value.
        EXPECT_EQ((float)stored.getProperty("value"), c.expected);
    }
}

TEST_F(StateFixture, StateLoadCallbackSeesTheIncomingTree)
{
    makeProcessor();
    juce::ValueTree seen;
    juce::String seenValue; // as it was then: the tree is shared, and sanitised after the callback
    processor->stateLoadCallback = [&](juce::ValueTree tree)
    {
        seen = tree;
        seenValue = tree.getChildWithProperty("id", "threshold").getProperty("value").toString();
    };
    // The block uses an uppercase root, while the callback gets the lowercase tag and the raw
    // value text "-7".
    restore(makeBlock(stateText({{"threshold", "-7"}}, {}, "DROVAQUEN")));
    ASSERT_TRUE(seen.isValid());
    EXPECT_EQ(seen.getType().toString(), "drovaquen");
    EXPECT_EQ(seenValue, "-7");
}

//==============================================================================
TEST_F(StateFixture, ProgramsAreThePresetsByIndex)
{
    writeStandardPresets();
    makeProcessor();
    const auto& presets = processor->presetManager.presets;
    // Four presets means the Initial Patch plus the three files written above.
    ASSERT_EQ(presets.size(), 4);
    EXPECT_EQ(processor->getNumPrograms(), 4);
    for (int i = 0; i < presets.size(); ++i)
        EXPECT_EQ(processor->getProgramName(i), presets[i].name);
    EXPECT_EQ(processor->getProgramName(0), "Initial Patch");

    processor->setCurrentProgram(indexOf("Mine"));
    EXPECT_EQ(processor->getCurrentProgram(), indexOf("Mine"));
    EXPECT_EQ(raw("threshold"), -3.0f);
    EXPECT_EQ(raw("in_gain"), 4.0f);

    processor->setCurrentProgram(0);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    // Program 0, the Initial Patch, puts threshold back to 0.
    EXPECT_EQ(raw("threshold"), 0.0f);
}

TEST_F(StateFixture, InvalidProgramNameIndexShowsAToastAndGivesEmptyText)
{
    writeStandardPresets();
    makeProcessor();
    // The cases are -1, 4 (one past the last of four presets) and 1000. Each produces one toast
    // that includes the index.
    for (const int index : {-1, 4, 1000})
    {
        SCOPED_TRACE(index);
        // Clearing the toasts makes each case see only its own toast.
        processor->toastManager.toasts.clear();
        EXPECT_EQ(processor->getProgramName(index), "");
        EXPECT_EQ(toastTexts(), juce::StringArray("ERROR: Invalid preset index: " + juce::String(index)));
    }
}

TEST_F(StateFixture, WithoutPresetsThereIsOneUnnamedProgram)
{
    makeProcessor();
    ASSERT_TRUE(processor->presetManager.presets.isEmpty());
    processor->toastManager.toasts.clear();

    // Even with no presets, one program is reported. Index 0 gives an empty name and setting it
    // raises no toast; index 1 gets the same error as any other index out of range.
    EXPECT_EQ(processor->getNumPrograms(), 1);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    EXPECT_EQ(processor->getProgramName(0), "");
    processor->setCurrentProgram(0);
    EXPECT_TRUE(toastTexts().isEmpty());
    EXPECT_EQ(processor->getProgramName(1), "");
    EXPECT_EQ(toastTexts(), juce::StringArray("ERROR: Invalid preset index: 1"));
}

TEST_F(StateFixture, ProgramChangesAreIgnoredForJustUnderASecondAfterARestore)
{
    writeStandardPresets();
    makeProcessor();
    const auto mineIndex = indexOf("Mine");
    const auto warmIndex = indexOf("Warm");

    // Honoured from the start.
    processor->setCurrentProgram(warmIndex);
    ASSERT_EQ(processor->getCurrentProgram(), warmIndex);

    juce::MemoryBlock saved;
    processor->getStateInformation(saved);

    // Restores shortly before the counter wraps, and the program change lands after the wrap.
    for (const juce::uint32 restoreTime :
         {juce::uint32(200000), juce::uint32(0xffffff00), juce::uint32(0xffffffff)})
    {
        SCOPED_TRACE(restoreTime);
        now = restoreTime;
        restore(saved);
        const auto restored = current();

        // At 999 ms, both the program and every parameter stay as the restore left them.
        now = restoreTime + 999;
        processor->setCurrentProgram(mineIndex);
        EXPECT_EQ(processor->getCurrentProgram(), warmIndex);
        EXPECT_EQ(current(), restored);

        // From 1000 ms on, the change is honoured and Mine's threshold of -3 arrives.
        now = restoreTime + 1000;
        processor->setCurrentProgram(mineIndex);
        EXPECT_EQ(processor->getCurrentProgram(), mineIndex);
        EXPECT_EQ(raw("threshold"), -3.0f);

        processor->setCurrentProgram(warmIndex);
        ASSERT_EQ(processor->getCurrentProgram(), warmIndex);
    }
}
} // namespace

// A failure inside a host's call (a hook that throws, as running out of memory would) is logged and
// goes no further: an exception out of a host call ends the host.
TEST_F(StateFixture, NoExceptionLeavesTheStateAndProgramCalls)
{
    writeStandardPresets();
    makeProcessor();
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    ASSERT_GT(saved.getSize(), 0u);

    // Every state load now throws. This hook is reached both by restore and, as the expected log
    // line shows, by a program change.
    processor->stateLoadCallback = [](juce::ValueTree) { throw std::runtime_error("no memory"); };
    const testsupport::RecordingLogger logger;

    EXPECT_NO_THROW(restore(saved));
    // Moving past the window after the restore makes setCurrentProgram actually attempt the load,
    // instead of ignoring it.
    now += 5000;
    EXPECT_NO_THROW(processor->setCurrentProgram(indexOf("Warm")));

    const auto lines = logger.getLines().joinIntoString("\n");
    EXPECT_TRUE(lines.contains("Restoring the state failed: no memory")) << lines;
    EXPECT_TRUE(lines.contains("Program change failed: no memory")) << lines;
}

TEST_F(StateFixture, TheHostHearsOfEveryPresetLoadAsAProgramChange)
{
    struct ProgramChanges : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        // Only notifications that carry programChanged are recorded, each with the program current
        // at that moment.
        void audioProcessorChanged(juce::AudioProcessor* p, const ChangeDetails& details) override
        {
            if (details.programChanged)
                programs.add(p->getCurrentProgram());
        }
        juce::Array<int> programs;
    };

    writeStandardPresets();
    makeProcessor();
    ProgramChanges host;
    processor->addListener(&host);

    // Loads the editor makes, not through the host's own program call.
    ASSERT_TRUE(processor->presetManager.loadPreset(indexOf("Mine")));
    ASSERT_TRUE(processor->presetManager.loadPreset(0));
    // A load that fails, such as index 99 here, returns false and produces no notification; the
    // expected list holds only Mine's index and 0.
    EXPECT_FALSE(processor->presetManager.loadPreset(99));
    EXPECT_EQ(host.programs, juce::Array<int>({indexOf("Mine"), 0}));
    processor->removeListener(&host);
}
