/*
 * Loads the built bundle into JUCE's VST3 host through the hosting helpers and checks what a host
 * sees and hears: identity, the factory's class info (read straight from the shared object),
 * parameters, latency, audio at many rates and block sizes, state recall, threading, programs, and
 * clicks on the open editor. HostFixture loads and prepares a stereo instance;
 * HostWithPresetsFixture adds the installed factory presets for the fixture's lifetime;
 * HostWithEditorFixture adds a shown editor and reads the plug-in's own state out of the host's
 * saved state. SavingThroughTheEditor runs one save flow over several starting lists of user
 * presets.
 */
#include "HostTestSupport.h"
#include "TestHome.h"
#include "support/Signals.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>
#include <cmath>
#include <random>

namespace
{
const juce::String bundlePath{DROVAQUEN_BUNDLE};
// The latency in samples the plug-in must report; the bypass test also uses it as the exact delay
// between input and output.
constexpr int latency = 61;

struct HostFixture : testing::Test
{
    // A failed ASSERT here returns only from this helper, not from the calling test.
    void load(double rate = 48000.0, int blockSize = 512)
    {
        loaded = hosting::loadPlugin(bundlePath, rate, blockSize);
        ASSERT_NE(loaded.instance, nullptr) << loaded.error;
        hosting::prepareStereo(*loaded.instance, rate, blockSize);
    }

    // The first of the plug-in's own parameters whose name, read up to 100 characters, matches;
    // nullptr if none does.
    juce::AudioProcessorParameter* parameter(const juce::String& name)
    {
        for (auto* p : hosting::ownParameters(*loaded.instance))
            if (p->getName(100) == name)
                return p;
        return nullptr;
    }

    // Feeds the mono input to both channels in blocks of blockSize and returns channel 0. The last
    // block holds the remainder: 20000 samples in blocks of 300 are 66 full blocks and one of 200.
    std::vector<float> process(const std::vector<float>& input, int blockSize)
    {
        std::vector<float> output(input.size());
        juce::MidiBuffer midi;
        for (size_t start = 0; start < input.size(); start += (size_t)blockSize)
        {
            // The minimum keeps the final block from running past the end of the input.
            const int n = (int)std::min<size_t>((size_t)blockSize, input.size() - start);
            juce::AudioBuffer<float> buffer(2, n);
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample(ch, i, input[start + (size_t)i]);
            loaded.instance->processBlock(buffer, midi);
            for (int i = 0; i < n; ++i)
                output[start + (size_t)i] = buffer.getSample(0, i);
        }
        return output;
    }

    hosting::LoadedPlugin loaded;
};

std::vector<float> noise(int n)
{
    return testsupport::noise(n, 42, 1.0f);
}
} // namespace

TEST_F(HostFixture, IdentityAsTheHostSeesIt)
{
    load();
    const auto& d = loaded.description;
    EXPECT_EQ(d.name, "Drova Quen");
    EXPECT_EQ(d.manufacturerName, "Kestrune");
    EXPECT_EQ(d.version, "1.1.0");
    EXPECT_EQ(d.category, "Fx|Distortion");
    EXPECT_EQ(d.pluginFormatName, "VST3");
    EXPECT_FALSE(d.isInstrument);
    EXPECT_EQ(d.numInputChannels, 2);
    EXPECT_EQ(d.numOutputChannels, 2);
}

TEST(HostFactory, ClassInfoOfBothClasses)
{
    // The shared object inside the bundle's Linux x86_64 folder, opened on its own with RTLD_LOCAL
    // so that only the symbols looked up below are reached.
    void* module =
        dlopen((bundlePath + "/Contents/x86_64-linux/Drova Quen.so").toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto getFactory = (GetFactory)dlsym(module, "GetPluginFactory");
    ASSERT_NE(getFactory, nullptr);
    // Both module entry points must be exported, besides the factory getter.
    ASSERT_NE(dlsym(module, "ModuleEntry"), nullptr);
    ASSERT_NE(dlsym(module, "ModuleExit"), nullptr);

    auto* factory = getFactory();
    ASSERT_NE(factory, nullptr);

    Steinberg::PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), Steinberg::kResultOk);
    EXPECT_STREQ(info.vendor, "Kestrune");
    EXPECT_TRUE(juce::String(info.url).endsWith(".example"));
    EXPECT_TRUE(juce::String(info.email).endsWith(".example"));
    EXPECT_EQ(info.flags, 16);

    // Two classes: the audio processor and its separate controller, told apart below only by
    // category.
    ASSERT_EQ(factory->countClasses(), 2);
    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ(factory->queryInterface(Steinberg::IPluginFactory2::iid, (void**)&factory2),
              Steinberg::kResultOk);

    juce::StringArray categories;
    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 c{};
        ASSERT_EQ(factory2->getClassInfo2(i, &c), Steinberg::kResultOk);
        categories.add(c.category);
        EXPECT_STREQ(c.name, "Drova Quen");
        EXPECT_STREQ(c.vendor, "Kestrune");
        EXPECT_STREQ(c.version, "1.1.0");
        EXPECT_STREQ(c.subCategories, "Fx|Distortion");
        EXPECT_EQ(c.classFlags, 0u);
        EXPECT_EQ(c.cardinality, Steinberg::PClassInfo::kManyInstances);
        // Bytes 8 to 15 of each 16-byte class ID, compared as text, must be the same for both
        // classes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.cid) + 8, 8), "KeStDrQu");
    }
    EXPECT_TRUE(categories.contains("Audio Module Class"));
    EXPECT_TRUE(categories.contains("Component Controller Class"));

    factory2->release();
    factory->release();
}

TEST_F(HostFixture, ParametersAsTheHostSeesThem)
{
    load();
    struct Expected
    {
        const char *name, *minText, *maxText, *defText;
    };
    // One row per parameter, in the order the host lists them: the text at normalised 0, at 1 and
    // at the default.
    const Expected expected[] = {
        {"Enabled", "Bypassed", "Enabled", "Enabled"},
        {"Threshold", "-18.0dB", "0.0dB", "0.0dB"},
        {"Shape", "0%", "100%", "0%"},
        {"In Gain", "-18.0dB", "18.0dB", "0.0dB"},
        {"Out Gain", "-18.0dB", "18.0dB", "0.0dB"},
        {"Enable", "Off", "On", "On"},
        {"Link", "Unlinked", "Linked", "Unlinked"},
    };
    const auto parameters = hosting::ownParameters(*loaded.instance);
    ASSERT_EQ(parameters.size(), 7);
    for (int i = 0; i < 7; ++i)
    {
        auto* p = parameters[i];
        EXPECT_EQ(p->getName(100), expected[i].name);
        EXPECT_EQ(p->getText(0.0f, 100), expected[i].minText);
        EXPECT_EQ(p->getText(1.0f, 100), expected[i].maxText);
        EXPECT_EQ(p->getText(p->getDefaultValue(), 100), expected[i].defText);
        // Every parameter is checked as automatable, and a bypass parameter must be exposed to the
        // host.
        EXPECT_TRUE(p->isAutomatable());
    }
    EXPECT_NE(loaded.instance->getBypassParameter(), nullptr);
}

TEST_F(HostFixture, LatencyIsSixtyOneAtCommonRates)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        // A fresh instance for each rate, since the latency is read after preparing at that rate.
        load(rate, 512);
        EXPECT_EQ(loaded.instance->getLatencySamples(), latency) << rate;
    }
}

TEST_F(HostFixture, DisabledPassesTheInputDelayedByTheLatency)
{
    load();
    // Normalised 0 is "Bypassed", per the texts checked in ParametersAsTheHostSeesThem.
    parameter("Enabled")->setValueNotifyingHost(0.0f);
    const auto input = noise(20000);
    // 300-sample blocks do not divide by 61, so the delay line is checked across block boundaries.
    const auto output = process(input, 300);
    // The first 61 output samples are not checked; every later one must equal the input 61 samples
    // earlier, bit for bit.
    for (size_t i = latency; i < output.size(); ++i)
        ASSERT_EQ(output[i], input[i - latency]) << i;
}

TEST_F(HostFixture, DefaultSettingsClipAToneAtZeroDecibels)
{
    load();
    // A tone peaking at 2.0 under the default 0 dB threshold must come out at most 1.0 but above
    // 0.98.
    const auto peaks = hosting::runTone(*loaded.instance, 48000.0, 512, 2.0f, 1000.0, 0.5);
    EXPECT_FLOAT_EQ(peaks.input, 2.0f);
    EXPECT_LE(peaks.output, 1.0f);
    EXPECT_GT(peaks.output, 0.98f);
}

TEST_F(HostFixture, ZeroLengthAndVaryingBlocksStayFinite)
{
    load(44100.0, 1024);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> empty(2, 0);
    // A block with no samples first, which the plug-in must take without error.
    loaded.instance->processBlock(empty, midi);

    std::mt19937 rng(3);
    // Sizes from 1 up to the 1024 the instance was prepared for; seed 3 gives the same sequence
    // each run.
    std::uniform_int_distribution<int> sizes(1, 1024);
    const auto input = noise(30000);
    size_t start = 0;
    while (start < input.size())
    {
        const int n = (int)std::min<size_t>((size_t)sizes(rng), input.size() - start);
        juce::AudioBuffer<float> buffer(2, n);
        for (int i = 0; i < n; ++i)
            buffer.setSample(0, i, 2.0f * input[start + (size_t)i]),
                buffer.setSample(1, i, -input[start + (size_t)i]);
        loaded.instance->processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
        start += (size_t)n;
    }
}

TEST_F(HostFixture, StateRoundTripThroughTheWrapper)
{
    load();
    parameter("Threshold")->setValueNotifyingHost(0.25f);
    parameter("Shape")->setValueNotifyingHost(0.75f);
    juce::MemoryBlock state;
    loaded.instance->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);

    // The second instance is not prepared; only restoring its state and reading its parameters are
    // checked.
    hosting::LoadedPlugin other = hosting::loadPlugin(bundlePath, 48000.0, 512);
    ASSERT_NE(other.instance, nullptr);
    other.instance->setStateInformation(state.getData(), (int)state.getSize());
    // Pumped so that parameter updates posted to the message thread reach the wrapper before the
    // values are read.
    hosting::pumpMessages(100);

    for (auto* p : hosting::ownParameters(*other.instance))
    {
        if (p->getName(100) == "Threshold")
        {
            EXPECT_NEAR(p->getValue(), 0.25f, 1e-4f);
        }
        else if (p->getName(100) == "Shape")
        {
            EXPECT_NEAR(p->getValue(), 0.75f, 1e-4f);
        }
    }
}

TEST_F(HostFixture, EditorOpensWhileProcessing)
{
    load();
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            while (!stop)
            {
                buffer.clear();
                loaded.instance->processBlock(buffer, midi);
            }
        });

    // The editor is made and destroyed on this thread while the audio thread keeps calling
    // processBlock; audio stops only after the editor is gone, so its whole lifetime overlaps
    // processing.
    std::unique_ptr<juce::AudioProcessorEditor> editor(loaded.instance->createEditorIfNeeded());
    EXPECT_NE(editor, nullptr);
    hosting::pumpMessages(100);
    editor.reset();
    stop = true;
    audio.join();
}

TEST_F(HostFixture, RatesAndBlockSizesGiveFiniteOutput)
{
    // Fifteen rate and block size pairs, each on a fresh instance.
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const int blockSize : {64, 128, 256, 512, 1024})
        {
            load(rate, blockSize);
            auto* shape = parameter("Shape");
            auto* inGain = parameter("In Gain");
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> buffer(2, blockSize);
            for (int block = 0; block < 40; ++block)
            {
                // Shape steps through ten values from 0 to 1 in ninths, In Gain alternates between
                // 1.0 and 0.3, so every block starts with changed settings.
                shape->setValueNotifyingHost((float)(block % 10) / 9.0f);
                inGain->setValueNotifyingHost(block % 2 == 0 ? 1.0f : 0.3f);
                for (int i = 0; i < blockSize; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample(ch, i, (float)std::sin(0.05 * (block * blockSize + i)) * 1.5f);
                loaded.instance->processBlock(buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i))) << rate << " " << blockSize;
            }
            // Released after each pair, before the next load replaces the instance.
            loaded.instance->releaseResources();
        }
}

TEST_F(HostFixture, ParameterFuzzingFromSeveralThreadsWhileProcessing)
{
    load();
    const auto parameters = hosting::ownParameters(*loaded.instance);
    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            for (int block = 0; !stop; ++block)
            {
                for (int i = 0; i < 512; ++i)
                    buffer.setSample(0, i, (float)std::sin(0.03 * i) * 2.0f), buffer.setSample(1, i, 0.5f);
                loaded.instance->processBlock(buffer, midi);
                for (int i = 0; i < 512; ++i)
                    if (!std::isfinite(buffer.getSample(0, i)) || !std::isfinite(buffer.getSample(1, i)))
                        finite = false;
            }
        });

    std::vector<std::thread> fuzzers;
    // Three threads, seeds 1 to 3, each setting 3000 random parameters to random values while
    // audio runs.
    for (unsigned seed = 1; seed <= 3; ++seed)
        fuzzers.emplace_back(
            [&, seed]
            {
                std::mt19937 rng(seed);
                std::uniform_real_distribution<float> value(0.0f, 1.0f);
                for (int i = 0; i < 3000; ++i)
                {
                    auto* p = parameters[(int)(rng() % (unsigned)parameters.size())];
                    // Every 500th set (i = 0, 500, ..., 2500) is NaN: six per thread, eighteen in
                    // all, after which output and every parameter value must still be finite.
                    p->setValueNotifyingHost(i % 500 == 0 ? std::nanf("") : value(rng));
                }
            });
    for (auto& t : fuzzers)
        t.join();
    stop = true;
    audio.join();

    EXPECT_TRUE(finite.load());
    for (auto* p : parameters)
        EXPECT_TRUE(std::isfinite(p->getValue()));
}

namespace
{
// The factory set as ./build.sh installs it, so the plug-in inside this process finds its programs.
struct HostWithPresetsFixture : HostFixture
{
    // Built before the test body runs load(), so the programs are on disk when the plug-in scans
    // them, and removed when the fixture ends.
    hosttest::InstalledFactoryPresets presets;
};

// The nine factory programs in the order the host must list them.
const juce::StringArray factoryPrograms{"Initial Patch", "Ceiling -1 dB", "Gentle Glue",
                                        "Peak Shaver",   "Trim -6 dB",    "Brick Smash",
                                        "Hot Master",    "Push Harder",   "Warm Drive"};
} // namespace

TEST_F(HostWithPresetsFixture, ProgramsAreThePresets)
{
    load();
    auto& plugin = *loaded.instance;
    ASSERT_EQ(plugin.getNumPrograms(), factoryPrograms.size());
    for (int i = 0; i < factoryPrograms.size(); ++i)
        EXPECT_EQ(plugin.getProgramName(i), factoryPrograms[i]) << i;

    // "Hot Master": +4 dB in, threshold -4 dB, half knee, linked. A -6 dBFS sine passes the default
    // settings unchanged and leaves "Hot Master" at about -0.35 dBFS.
    const auto before = hosting::runTone(plugin, 48000.0, 512, 0.5f, 100.0, 0.5);
    // Index 6 is "Hot Master" in factoryPrograms.
    plugin.setCurrentProgram(6);
    hosting::pumpMessages(50);
    EXPECT_EQ(plugin.getCurrentProgram(), 6);
    const auto after = hosting::runTone(plugin, 48000.0, 512, 0.5f, 100.0, 0.5);
    // 0.5 is -6.02 dB, so the default settings must leave the level unchanged.
    EXPECT_NEAR(juce::Decibels::gainToDecibels(before.output), -6.02, 0.1);
    EXPECT_NEAR(juce::Decibels::gainToDecibels(after.output), -0.35, 0.1);
}

TEST_F(HostWithPresetsFixture, ProjectRecallBringsBackParametersAndPreset)
{
    load();
    auto& plugin = *loaded.instance;
    // Index 5 is "Brick Smash".
    plugin.setCurrentProgram(5);
    hosting::pumpMessages(50);

    // The user tweaks "Brick Smash" after choosing it; the project keeps the tweak and the preset.
    parameter("Shape")->setValueNotifyingHost(0.7f);
    juce::MemoryBlock state;
    plugin.getStateInformation(state);

    auto reopened = hosting::loadPlugin(bundlePath, 48000.0, 512);
    ASSERT_NE(reopened.instance, nullptr);
    reopened.instance->setStateInformation(state.getData(), (int)state.getSize());
    hosting::pumpMessages(100);

    EXPECT_EQ(reopened.instance->getCurrentProgram(), 5);
    // Normalised values of "Brick Smash" (threshold -12, in +12, out +12, linked) and the tweak.
    const float expected[] = {1.0f, 6.0f / 18.0f, 0.7f, 30.0f / 36.0f, 30.0f / 36.0f, 1.0f, 1.0f};
    const auto parameters = hosting::ownParameters(*reopened.instance);
    ASSERT_EQ(parameters.size(), 7);
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR(parameters[i]->getValue(), expected[i], 1e-5f) << parameters[i]->getName(100);
}

namespace
{
/** The plug-in's editor in a window of its own at (40, 40), as a host shows it; closed with the fixture. */
struct HostWithEditorFixture : HostWithPresetsFixture
{
    void openEditor()
    {
        // The window manager atoms must be ready before the editor opens its display.
        ASSERT_TRUE(hosttest::windowManagerAtoms.ready());
        editor = hosttest::showEditor(*loaded.instance);
        ASSERT_NE(editor, nullptr);
    }

    void clickEditorAt(juce::Point<float> position) { hosttest::clickEditorAt(*editor, position); }

    /** What the plug-in itself holds, read from the state the host saves: the parameter values (the host's
        own copies lag until audio runs) and, under "preset_path", the current preset's file. */
    std::map<juce::String, juce::String> pluginState()
    {
        juce::MemoryBlock hostState;
        loaded.instance->getStateInformation(hostState);
        // The host's state is JUCE's XML in binary form; its IComponent child holds the plug-in's
        // component state as base64.
        const auto head =
            juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int)hostState.getSize());
        juce::MemoryBlock component;
        // Any step that fails gives an empty map, which no expected state equals.
        if (head == nullptr || head->getChildByName("IComponent") == nullptr ||
            !component.fromBase64Encoding(head->getChildByName("IComponent")->getAllSubText()))
            return {};
        // The component block's text, parsed as XML, has preset_path on its root and one PARAM
        // child per parameter.
        const auto text = testsupport::stateBlockText((const char*)component.getData(), component.getSize());
        const auto xml = text.has_value() ? juce::parseXML(*text) : nullptr;
        if (xml == nullptr)
            return {};

        std::map<juce::String, juce::String> state{{"preset_path", xml->getStringAttribute("preset_path")}};
        for (auto* param : xml->getChildWithTagNameIterator("PARAM"))
            state[param->getStringAttribute("id")] = juce::String(param->getDoubleAttribute("value"), 4);
        return state;
    }

    void TearDown() override
    {
        // The editor is closed first, and the messages its closing posts are pumped while the
        // plug-in is still loaded.
        editor.reset();
        hosting::pumpMessages(50);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

} // namespace

TEST_F(HostWithEditorFixture, NextPresetButtonClickedWithARealPointerChangesTheHostsProgram)
{
    load();
    auto& plugin = *loaded.instance;
    // A fresh load starts at program 0, so one click must move it to 1.
    ASSERT_EQ(plugin.getCurrentProgram(), 0);

    openEditor();
    clickEditorAt(hosttest::editorPoints::nextPresetButton);

    // The click lands asynchronously, so messages are pumped until the program moves.
    EXPECT_TRUE(hosttest::pumpUntil([&] { return plugin.getCurrentProgram() != 0; }));
    EXPECT_EQ(plugin.getCurrentProgram(), 1);
    EXPECT_EQ(plugin.getProgramName(plugin.getCurrentProgram()), factoryPrograms[1]);
}

namespace
{
/** User presets in the folder when the plug-in loads, and which of them are gone from the disk by the
    time the user saves: the rescan after the save then lists fewer presets than before it. */
struct SaveCase
{
    // Also the test's name suffix, set by the INSTANTIATE_TEST_SUITE_P name generator.
    const char* name;
    // Names of user presets copied in before loading, and those of them deleted after loading but
    // before the save.
    juce::StringArray userPresets, deletedBeforeTheSave;
    // Program counts before and after the save, and the index the saved preset must take in the
    // new list.
    int programsBefore, programsAfter, savedProgram;
};

// GoogleTest prints a row by its name alone in failure messages.
void PrintTo(const SaveCase& row, std::ostream* out)
{
    *out << row.name;
}

struct SavingThroughTheEditor : HostWithEditorFixture, testing::WithParamInterface<SaveCase>
{
};
} // namespace

// The user's flow: with the editor open, program 6 "Hot Master" from the host, Shape turned to 90 %, the
// top bar's save button and the dialog's "Save" clicked with the X server's pointer. The dialog offers the
// current preset's name, so "Hot Master" is saved into the user folder.
TEST_P(SavingThroughTheEditor, KeepsTheSoundMakesTheSavedPresetCurrentAndReachable)
{
    const auto& param = GetParam();
    const auto userFolder = testsupport::productFolder().getChildFile("Presets/User");
    // Passes when the folder already exists too.
    ASSERT_TRUE(userFolder.createDirectory());
    // A factory preset's file serves as the content of every user preset copied in.
    const juce::File someFactoryPreset(juce::String(DROVAQUEN_FACTORY_PRESETS) + "/Gentle Glue.kpre");
    for (const auto& name : param.userPresets)
        ASSERT_TRUE(someFactoryPreset.copyFileTo(userFolder.getChildFile(name + ".kpre")));

    load();
    auto& plugin = *loaded.instance;
    // Nine factory programs plus one per user preset, e.g. 10 with "Aaa".
    ASSERT_EQ(plugin.getNumPrograms(), param.programsBefore);
    openEditor();
    plugin.setCurrentProgram(6);
    ASSERT_TRUE(hosttest::pumpUntil([&] { return plugin.getCurrentProgram() == 6; }));
    ASSERT_EQ(plugin.getProgramName(6), "Hot Master");
    parameter("Shape")->setValueNotifyingHost(0.9f);
    // Waits until the plug-in's own state, not the host's copy, holds the new Shape.
    ASSERT_TRUE(hosttest::pumpUntil([&] { return pluginState()["shape"] == "0.9000"; }));
    auto sound = pluginState();
    // Only the values are kept; the preset path is expected to change with the save.
    sound.erase("preset_path");

    // The files go while the plug-in still lists them, so the rescan after the save finds fewer.
    for (const auto& name : param.deletedBeforeTheSave)
        ASSERT_TRUE(userFolder.getChildFile(name + ".kpre").deleteFile());

    clickEditorAt(hosttest::editorPoints::savePresetButton);
    // Pumped so the dialog is open before its button is clicked.
    hosting::pumpMessages(300);
    clickEditorAt(hosttest::editorPoints::saveDialogSaveButton);

    // The dialog offers the current preset's name, so that is the file expected in the user
    // folder.
    const auto saved = userFolder.getChildFile("Hot Master.kpre");
    ASSERT_TRUE(hosttest::pumpUntil([&] { return saved.existsAsFile(); })) << "the save did not happen";
    // With both "Aaa" and "Bbb" deleted, 11 programs become 10: nine factory and the new save.
    EXPECT_TRUE(hosttest::pumpUntil([&] { return plugin.getNumPrograms() == param.programsAfter; }))
        << "the host's program list has " << plugin.getNumPrograms() << " programs";
    hosting::pumpMessages(200);

    // The sound from before the save, now pointing at the saved file.
    const auto expected = [&]
    {
        auto state = sound;
        state["preset_path"] = saved.getFullPathName();
        return state;
    }();
    EXPECT_EQ(pluginState(), expected) << "after the save";
    // The rows show the saved preset listed after the factory ones and by name among user presets:
    // after "Aaa" it is 10, before "Zzz" it is 9.
    EXPECT_EQ(plugin.getCurrentProgram(), param.savedProgram);
    EXPECT_EQ(plugin.getProgramName(param.savedProgram), "Hot Master");

    // Every program, the saved one included, loads from the host's program change.
    plugin.setCurrentProgram(1);
    ASSERT_TRUE(hosttest::pumpUntil([&] { return plugin.getCurrentProgram() == 1; }));
    // Program 1 must change the state, or loading the saved program back could not be told apart
    // from staying put.
    ASSERT_NE(pluginState(), expected);
    plugin.setCurrentProgram(param.savedProgram);
    EXPECT_TRUE(hosttest::pumpUntil([&] { return plugin.getCurrentProgram() == param.savedProgram; }));
    EXPECT_EQ(pluginState(), expected) << "the saved program loaded by the host";

    // And from the editor: the next-preset button from the program before it, once the user has
    // dismissed the save's message, which covers the editor.
    clickEditorAt(hosttest::editorPoints::dismissFirstToast);
    // The program just before the saved one: "Warm Drive" (8) when the save is 9, "Aaa" (9) when
    // it is 10.
    plugin.setCurrentProgram(param.savedProgram - 1);
    ASSERT_TRUE(hosttest::pumpUntil([&] { return plugin.getCurrentProgram() == param.savedProgram - 1; }));
    clickEditorAt(hosttest::editorPoints::nextPresetButton);
    EXPECT_TRUE(hosttest::pumpUntil([&] { return plugin.getCurrentProgram() == param.savedProgram; }));
    EXPECT_EQ(pluginState(), expected) << "the saved program reached with the next-preset button";
}

INSTANTIATE_TEST_SUITE_P(
    PresetLists, SavingThroughTheEditor,
    testing::Values(SaveCase{"NoUserPresetsYet", {}, {}, 9, 10, 9},
                    SaveCase{"AfterAnEarlierUserPreset", {"Aaa"}, {}, 10, 11, 10},
                    SaveCase{"BeforeALaterUserPreset", {"Zzz"}, {}, 10, 11, 9},
                    SaveCase{"ListShrinksBeforeTheSave", {"Aaa", "Bbb"}, {"Aaa", "Bbb"}, 11, 10, 9},
                    // The same length with another name in the last place: the host must still hear of it.
                    SaveCase{"SameLengthOtherNames", {"Aaa"}, {"Aaa"}, 10, 10, 9}),
    [](const testing::TestParamInfo<SaveCase>& row) { return std::string(row.param.name); });
