/*
 * Checks the shipped factory presets against the table below in three ways. First, each row is
 * applied to a processor by saveFactoryPreset and saved through the preset manager, and the file
 * it writes must match the shipped file byte for byte. Second, the shipped folder is copied into
 * the test's factory folder, where the manager must list every preset with its details and load
 * each one without raising a toast. Third, a 1 kHz sine is run through each loaded preset by
 * measureSine, which must show the preset's quiet gain and its peak ceiling. A disabled test
 * rewrites the shipped folder from the same table, which keeps the table and the files in step.
 */
#include "PresetTestSupport.h"
#include "support/Decibels.h"
#include "support/Signals.h"

#include <cmath>

using namespace presettest;

// The factory presets shipped in factory-presets/: the settings each is made from, what each must
// do to audio, and a check that the shipped files are exactly what savePreset writes for them.
namespace
{
// Taken from a macro. The comparisons read this folder, and the disabled writer deletes and
// rewrites this very folder.
const juce::File shippedFolder{DROVAQUEN_FACTORY_PRESETS_DIR};

// One table row: the six parameter values plus the metadata handed to savePreset. A name with a
// slash puts the preset in a sub-folder, and the manager lists it by the part after the slash.
struct FactoryPreset
{
    const char* name; // relative to the factory folder, without ".kpre"
    // Comma-separated. The listing test accepts only Subtle, Loud and Tools.
    const char* categories;
    const char* description;
    // threshold, inGain and outGain are set in dB and shape in its own units, each on the
    // parameter of the matching ID.
    float threshold, shape, inGain, outGain;
    // Written to the switch parameters as 1 or 0.
    bool link, clipper;
};

// clang-format off
const FactoryPreset factoryPresets[] = {
    {"Gentle Glue", "Subtle",
     "Rounds off peaks with a wide soft knee that starts at -6.5 dBFS and holds them at -2 dBFS. "
     "The linked output gain of +2 dB restores the level: quiet parts come out 2 dB louder, peaks stay below 0 dBFS.",
     -2.0f, 0.5f, 0.0f, 2.0f, true, true},
    {"Peak Shaver", "Subtle, Tools",
     "Touches only the tops of the peaks: above about -2 dBFS they bend softly towards -1 dBFS, and the linked "
     "output gain adds the 1 dB back. Everything quieter passes 1 dB louder; nothing exceeds 0 dBFS.",
     -1.0f, 0.125f, 0.0f, 1.0f, true, true},
    {"Ceiling -1 dB", "Tools",
     "A safety clipper: the level stays as it is and every peak above -1 dBFS is clipped hard at -1 dBFS.",
     -1.0f, 0.0f, 0.0f, 0.0f, false, true},
    {"Trim -6 dB", "Tools",
     "Lowers the level by 6 dB before the clipper, which then only catches peaks that would still pass 0 dBFS.",
     0.0f, 0.0f, -6.0f, 0.0f, false, true},
    {"Loud/Push Harder", "Loud",
     "Drives the signal 3 dB into a -3 dBFS threshold with a soft knee and makes up 3 dB at the output: "
     "quiet parts come out 6 dB louder, peaks stay below 0 dBFS.",
     -3.0f, 0.25f, 3.0f, 3.0f, true, true},
    {"Loud/Hot Master", "Loud",
     "Mastering-style loudness: 4 dB into a -4 dBFS threshold with a wide soft knee and 4 dB of linked make-up. "
     "Quiet parts come out 8 dB louder, peaks stay below 0 dBFS.",
     -4.0f, 0.5f, 4.0f, 4.0f, true, true},
    {"Loud/Warm Drive", "Loud",
     "9 dB into the softest knee (it starts at -18 dBFS), so loud material saturates gradually instead of "
     "clipping, then 9 dB of linked make-up. Quiet parts come out 18 dB louder; peaks stay below 0 dBFS.",
     -9.0f, 1.0f, 9.0f, 9.0f, true, true},
    {"Loud/Brick Smash", "Loud",
     "Extreme: 12 dB into a hard clip at -12 dBFS and 12 dB of linked make-up. Quiet parts come out 24 dB "
     "louder and everything loud is squared off at 0 dBFS, with audible distortion by design.",
     -12.0f, 0.0f, 12.0f, 12.0f, true, true},
};
// clang-format on

const char* const loudFolderDescription =
    "Presets that make the signal clearly louder, with peaks held below 0 dBFS.";

/** Sets the preset's parameters on the processor and saves it through the real save path. */
void saveFactoryPreset(BrinzelAudioProcessor& processor, const FactoryPreset& preset)
{
    // All seven parameters are set for every row. When one processor saves several rows in turn,
    // nothing from the previous row can leak into the next file.
    setParameterValue(processor, "enable", 1.0f);
    setParameterValue(processor, "threshold", preset.threshold);
    setParameterValue(processor, "shape", preset.shape);
    setParameterValue(processor, "in_gain", preset.inGain);
    setParameterValue(processor, "out_gain", preset.outGain);
    setParameterValue(processor, "link", preset.link ? 1.0f : 0.0f);
    setParameterValue(processor, "enable_clipper", preset.clipper ? 1.0f : 0.0f);
    // Every factory preset gets the same fixed author, which the listing test checks back.
    // savePreset writes into the user folder, which is where the comparison then reads the new
    // file from.
    processor.presetManager.savePreset({preset.name, "Kestrune", preset.description, preset.categories});
}

// Returns the whole file as a std::string, so EXPECT_EQ compares raw bytes and prints a readable
// difference.
std::string bytesOf(const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    return data.toString().toStdString();
}

class FactoryPresets : public PresetFolderTest
{
protected:
    void SetUp() override
    {
        PresetFolderTest::SetUp();
        // The Loud sub-folder must exist before the Loud/ rows are saved. A save into a missing
        // sub-folder fails, as AFailedWriteReportsAndStoresNothing expects for Missing/Inner.
        userFolder().getChildFile("Loud").createDirectory();
    }
};

//==============================================================================
/** Level of a steady sine through the processor, after the latency has passed. */
struct SineResponse
{
    // Ratio of output energy to input energy over the measured samples, in dB. A value of 0 means
    // the level is unchanged.
    double rmsGainDb;
    // Largest absolute sample of channel 0 over the measured blocks, converted to dB.
    double peakDb;
};

// Runs 16 blocks of 512 samples of a 1 kHz sine at 48 kHz and measures only the last 4 blocks
// (2048 samples). By then the latency and the start-up have passed. For example, a 0.01 sine
// through Gentle Glue should give an rmsGainDb of about +2.
SineResponse measureSine(BrinzelAudioProcessor& processor, float amplitude)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512, blocks = 16, measuredBlocks = 4;
    // Called on every measurement, so the quiet run and the loud run start with the same rate and
    // block size.
    processor.prepareToPlay(sampleRate, blockSize);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    double inSquares = 0.0, outSquares = 0.0, peak = 0.0;

    for (int block = 0; block < blocks; ++block)
    {
        // The last argument is the start sample. Consecutive blocks therefore continue one
        // unbroken sine instead of restarting its phase.
        const auto input = testsupport::sine(blockSize, sampleRate, 1000.0, amplitude, block * blockSize);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, input.data(), blockSize);

        // Processed in place: afterwards buffer holds the output, while input still holds the
        // samples that went in.
        processor.processBlock(buffer, midi);

        // Only blocks 12 to 15 are counted.
        if (block >= blocks - measuredBlocks)
            for (int i = 0; i < blockSize; ++i)
            {
                // Input energy is summed over the same sample positions as the output. For a
                // steady sine, a delay moves only the phase and barely changes the energy in the
                // window.
                inSquares += (double)input[(size_t)i] * input[(size_t)i];
                // Only channel 0 is measured, because both channels receive the same input.
                outSquares += (double)buffer.getSample(0, i) * buffer.getSample(0, i);
                peak = std::max(peak, (double)std::abs(buffer.getSample(0, i)));
            }
    }

    // Ten times the log of an energy ratio equals the RMS ratio in dB. For example, twice the
    // input energy gives about +3 dB.
    return {10.0 * std::log10(outSquares / inSquares), testsupport::toDb(peak)};
}
} // namespace

// The rows are saved in turn, and each is compared with its shipped twin. The last two checks
// catch a changed folder description or a stray shipped preset that has no table row.
TEST_F(FactoryPresets, ShippedFilesAreWhatSavePresetWrites)
{
    BrinzelAudioProcessor processor;

    for (const auto& preset : factoryPresets)
    {
        SCOPED_TRACE(preset.name);
        saveFactoryPreset(processor, preset);

        const auto written = userFolder().getChildFile(juce::String(preset.name) + ".kpre");
        const auto shipped = shippedFolder.getChildFile(juce::String(preset.name) + ".kpre");
        ASSERT_TRUE(written.existsAsFile());
        ASSERT_TRUE(shipped.existsAsFile());
        EXPECT_EQ(bytesOf(shipped), bytesOf(written));
    }

    EXPECT_EQ(shippedFolder.getChildFile("Loud/_description.txt").loadFileAsString(), loudFolderDescription);
    // The count is recursive, so the presets in Loud/ are included.
    EXPECT_EQ(shippedFolder.findChildFiles(juce::File::findFiles, true, "*.kpre").size(),
              (int)std::size(factoryPresets));
}

TEST_F(FactoryPresets, AreListedWithTheirDetailsAndLoadCleanly)
{
    // The manager scans its folders when it is built, so the files must be in place before the
    // processor exists.
    ASSERT_TRUE(shippedFolder.copyDirectoryTo(factoryFolder()));
    BrinzelAudioProcessor processor;
    auto& manager = processor.presetManager;

    EXPECT_TRUE(manager.factoryPresetsFound);
    EXPECT_TRUE(processor.toastManager.toasts.isEmpty());
    // The loose presets come first after Initial Patch, alphabetically. Then come the Loud
    // sub-folder's presets under their short names, also alphabetically.
    EXPECT_EQ(listedNames(manager),
              juce::StringArray({"Initial Patch", "Ceiling -1 dB", "Gentle Glue", "Peak Shaver", "Trim -6 dB",
                                 "Brick Smash", "Hot Master", "Push Harder", "Warm Drive"}));
    // Child 0 of the tree is the factory branch. The sub-folder node is named f_ plus the
    // lower-cased folder name, and it carries the text of _description.txt.
    EXPECT_EQ(manager.presetTree.getChild(0).getChildWithName("f_loud")["description"].toString(),
              loudFolderDescription);

    for (const auto& preset : manager.presets)
    {
        SCOPED_TRACE(preset.name);
        EXPECT_TRUE(preset.factory);
        EXPECT_EQ(preset.author, "Kestrune");
        EXPECT_FALSE(preset.description.isEmpty());
        for (const auto& category : preset.categories)
            EXPECT_TRUE(juce::StringArray({"Subtle", "Loud", "Tools"}).contains(category)) << category;
        // Every load must succeed. The check after the loop shows that none of them raised a
        // toast.
        EXPECT_TRUE(manager.loadPreset(preset.index));
    }
    EXPECT_TRUE(processor.toastManager.toasts.isEmpty());
}

TEST_F(FactoryPresets, DoWhatTheirNamesSay)
{
    // What each preset does to a 1 kHz sine: the gain on quiet material (-40 dBFS), and for a full-scale
    // sine the output ceiling and whether its peaks are pressed down (clipped) at all.
    struct Expectation
    {
        const char* name;
        double quietGainDb, ceilingDb;
        bool clipsFullScale;
    };
    // Names are the listed short names, without Loud/. For example, Push Harder adds +3 dB in and
    // +3 dB out, so a quiet sine gains 6 dB.
    const Expectation expectations[] = {
        {"Gentle Glue", 2.0, 0.0, true},    {"Peak Shaver", 1.0, 0.0, true},
        {"Ceiling -1 dB", 0.0, -1.0, true}, {"Trim -6 dB", -6.0, 0.0, false},
        {"Push Harder", 6.0, 0.0, true},    {"Hot Master", 8.0, 0.0, true},
        {"Warm Drive", 18.0, 0.0, true},    {"Brick Smash", 24.0, 0.0, true},
    };

    ASSERT_TRUE(shippedFolder.copyDirectoryTo(factoryFolder()));
    BrinzelAudioProcessor processor;
    auto& manager = processor.presetManager;

    for (const auto& expected : expectations)
    {
        SCOPED_TRACE(expected.name);
        // The array's iterators are pointers, so find_if yields a pointer. ASSERT_NE ends this
        // case if the preset is not listed.
        const auto* preset = std::find_if(manager.presets.begin(), manager.presets.end(),
                                          [&](const auto& p) { return p.name == expected.name; });
        ASSERT_NE(preset, manager.presets.end());
        ASSERT_TRUE(manager.loadPreset(preset->index));

        // A 0.01 sine is -40 dBFS. Even after Brick Smash's +12 dB it sits at -28 dBFS, below
        // every threshold and knee, so it passes with just the preset's total gain.
        const auto quiet = measureSine(processor, 0.01f);
        EXPECT_NEAR(quiet.rmsGainDb, expected.quietGainDb, 0.1);

        // A full-scale sine drives every preset except Trim -6 dB into its threshold.
        const auto loud = measureSine(processor, 1.0f);
        // The 0.001 dB allows for float rounding at the ceiling.
        EXPECT_LE(loud.peakDb, expected.ceilingDb + 0.001);
        if (expected.clipsFullScale)
            EXPECT_LT(loud.peakDb, expected.quietGainDb - 0.5);
        else
            EXPECT_NEAR(loud.peakDb, expected.quietGainDb, 0.1);

        // The categories promise as much: subtle presets barely change the level, loud ones add 6 dB or more.
        if (preset->categories.contains("Subtle"))
        {
            EXPECT_LE(std::abs(expected.quietGainDb), 3.0);
        }
        if (preset->categories.contains("Loud"))
        {
            EXPECT_GE(expected.quietGainDb, 6.0);
        }
    }
}

// Writes factory-presets/ from the table above through the real save path. Run by hand after changing
// the table: presets_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteShippedFiles*'
TEST_F(FactoryPresets, DISABLED_WriteShippedFiles)
{
    BrinzelAudioProcessor processor;

    // Everything is deleted first, so a row removed from the table leaves no file behind to break
    // the count check.
    shippedFolder.deleteRecursively();
    for (const auto& preset : factoryPresets)
    {
        // Saved to the user folder and then copied, so the shipped bytes are exactly what
        // savePreset produces.
        saveFactoryPreset(processor, preset);
        const auto target = shippedFolder.getChildFile(juce::String(preset.name) + ".kpre");
        // Creates Loud/ for the names that contain a slash.
        target.getParentDirectory().createDirectory();
        ASSERT_TRUE(userFolder().getChildFile(juce::String(preset.name) + ".kpre").copyFileTo(target));
    }
    // savePreset does not write folder descriptions, so this file is written here.
    ASSERT_TRUE(shippedFolder.getChildFile("Loud/_description.txt").replaceWithText(loudFolderDescription));
}
