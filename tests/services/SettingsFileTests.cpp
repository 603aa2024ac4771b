#include "services/SettingsFile.h"
#include "support/ChildProcess.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using kestrune::SettingsFile;

// Values as the product stores them.
const std::vector<std::pair<juce::String, juce::String>> sampleValues{
    {"installation_id", "{6f1c2a9e-1d2b-4c3d-9e8f-0a1b2c3d4e5f}"},
    {"preset_author_name", "Ana & \"Bo\" <Ünïcödé>"},
    {"scale", "1.25"},
};

// Values a user may type that look like XML; the last one makes JUCE's XML parser spin for minutes.
const juce::StringArray xmlLikeValues{"<box w=\"3\"/>", "<a>text</a>", "<a><?p?>x</a>"};

juce::PropertiesFile::Options juceOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    return options;
}

TEST(SettingsFile, WritesWhatJucesOwnPropertiesFileWritesAndReads)
{
    const testsupport::TempFolder folder;
    const auto ours = folder / "ours.settings";
    const auto reference = folder / "reference.settings";
    {
        SettingsFile settings(ours);
        juce::PropertiesFile juceSettings(reference, juceOptions());
        for (const auto& [key, value] : sampleValues)
        {
            settings.setValue(key, value);
            juceSettings.setValue(key, value);
        }
        ASSERT_TRUE(settings.save());
        ASSERT_TRUE(juceSettings.save());
    }

    EXPECT_EQ(ours.loadFileAsString(), reference.loadFileAsString());

    juce::PropertiesFile readBack(ours, juceOptions());
    for (const auto& [key, value] : sampleValues)
        EXPECT_EQ(readBack.getValue(key), value) << key;
}

// Kept as text, read back as the same text, and saved at once (in a child: a hang ends there).
TEST(SettingsFile, ValuesThatLookLikeXmlAreKeptAsText)
{
    const testsupport::TempFolder folder;
    const auto file = folder / "settings.settings";

    const int result = testsupport::resultInChildProcess(
        [&]
        {
            SettingsFile settings(file);
            for (int i = 0; i < xmlLikeValues.size(); ++i)
                settings.setValue("value" + juce::String(i), xmlLikeValues[i]);
            return settings.save() ? 0 : 1;
        },
        10);
    ASSERT_EQ(result, 0) << "142 means the save hung";

    juce::PropertiesFile readBack(file, juceOptions());
    for (int i = 0; i < xmlLikeValues.size(); ++i)
        EXPECT_EQ(readBack.getValue("value" + juce::String(i)), xmlLikeValues[i]);
}

TEST(SettingsFile, PendingValuesAreSavedWhenItGoes)
{
    const testsupport::TempFolder folder;
    const auto file = folder / "sub/settings.settings";
    {
        SettingsFile settings(file);
        settings.setValue("scale", 0.75);
    }
    EXPECT_EQ(SettingsFile(file).getValue("scale"), "0.75");
}

// A full disk (a file size limit) while saving: the save says so and the old settings survive.
TEST(SettingsFile, ASaveCutShortKeepsTheOldFile)
{
    const testsupport::TempFolder folder;
    const auto file = folder / "settings.settings";
    {
        SettingsFile settings(file);
        for (const auto& [key, value] : sampleValues)
            settings.setValue(key, value);
        ASSERT_TRUE(settings.save());
    }
    juce::MemoryBlock before;
    ASSERT_TRUE(file.loadFileAsData(before));

    for (const rlim_t limit : {rlim_t(0), rlim_t(before.getSize() / 2)})
    {
        SCOPED_TRACE(limit);
        const int result = testsupport::resultInChildProcess(
            [&]
            {
                SettingsFile settings(file);
                settings.setValue("preset_author_name", juce::String::repeatedString("long name ", 40));
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit size{limit, limit};
                setrlimit(RLIMIT_FSIZE, &size);
                const bool saved = settings.save();
                settings.setNeedsToBeSaved(false); // nothing more to write on the way out
                return saved ? 1 : 0;
            });
        EXPECT_EQ(result, 0) << "the save reported success";

        juce::MemoryBlock after;
        ASSERT_TRUE(file.loadFileAsData(after));
        EXPECT_EQ(after, before);
        EXPECT_EQ(folder.get().getNumberOfChildFiles(
                      juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
                  1)
            << "a temporary file was left behind";
        EXPECT_EQ(folder.get().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1)
            << "a temporary file was left behind";
    }
}
} // namespace

TEST(SettingsFile, OnlyAFiniteScaleInTheEditorsRangeIsApplied)
{
    struct Case
    {
        const char* stored;
        float expected;
    };
    // The last four: exponents of ten digits, which overflow juce's own number reader, and a number
    // with a tail.
    const Case cases[] = {
        {nullptr, 1.0f},
        {"0.5", 0.5f},
        {"0.75", 0.75f},
        {"1.5", 1.5f},
        {"2", 2.0f},
        {"0.49", 1.0f},
        {"2.01", 1.0f},
        {"0", 1.0f},
        {"-1", 1.0f},
        {"nan", 1.0f},
        {"inf", 1.0f},
        {"-inf", 1.0f},
        {"1e308", 1.0f},
        {"abc", 1.0f},
        {"1e9999999999", 1.0f},
        {"15e-0000000001", 1.5f},
        {"1e-9999999999", 1.0f},
        {"1.5x", 1.0f},
    };
    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        if (c.stored != nullptr)
            settings.setValue("scale", c.stored);
        EXPECT_EQ(kestrune::storedGuiScale(settings), c.expected) << (c.stored ? c.stored : "(missing)");
    }
}
