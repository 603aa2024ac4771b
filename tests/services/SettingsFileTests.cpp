#include "services/SettingsFile.h"
#include "core/ProductInfo.h"
#include "plugin/PluginProcessor.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// A file JUCE's own properties file wrote (a value that looks like XML is stored there as a child
// element) reads here as it reads in JUCE.
TEST(SettingsFile, ReadsWhatJucesOwnPropertiesFileWrites)
{
    const testsupport::TempFolder folder;
    const auto file = folder / "reference.settings";
    {
        juce::PropertiesFile juceSettings(file, juceOptions());
        for (const auto& [key, value] : sampleValues)
            juceSettings.setValue(key, value);
        juceSettings.setValue("box", "<box w=\"3\"><a>text</a></box>");
        ASSERT_TRUE(juceSettings.save());
    }
    ASSERT_TRUE(file.loadFileAsString().contains("<box w=\"3\">")) << "stored as an element";

    juce::PropertiesFile juceReading(file, juceOptions());
    SettingsFile ours(file);
    EXPECT_EQ(ours.getAllProperties(), juceReading.getAllProperties());
    EXPECT_EQ(ours.getAllProperties().size(), (int)sampleValues.size() + 1);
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

namespace
{
/** A settings file that cannot be read, made at the given path by `make`. */
struct DamagedFile
{
    juce::String what;
    std::function<bool(const juce::File&)> make;
};

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::vector<DamagedFile> damagedFiles()
{
    std::vector<DamagedFile> files;
    auto addBytes = [&](const juce::String& what, const std::string& bytes)
    {
        files.push_back({what, [bytes](const juce::File& file)
                         { return file.replaceWithData(bytes.data(), bytes.size()); }});
    };

    // Each holds a good "scale" first, which must not be taken from a file that is refused as a whole.
    const std::string scale = "<PROPERTIES><VALUE name=\"scale\" val=\"1.5\"/>";
    const auto repeated = [](const std::string& text, int times)
    {
        std::string result;
        for (int i = 0; i < times; ++i)
            result += text;
        return result;
    };
    // Input that made JUCE's XML parser spin, overflow its stack or go quadratic; text that is not
    // UTF-8; more than any settings file holds.
    addBytes("a processing instruction among the values, text after it",
             "<?xml version=\"1.0\"?>" + scale + "<?p?>x</PROPERTIES>");
    addBytes("nesting far too deep",
             scale + repeated("<a>", 200000) + repeated("</a>", 200000) + "</PROPERTIES>");
    addBytes("entities that expand each other",
             "<!DOCTYPE PROPERTIES [<!ENTITY a \"&b;&b;\"><!ENTITY b \"&a;&a;\">]>" + scale +
                 "<VALUE name=\"x\" val=\"&a;\"/></PROPERTIES>");
    addBytes("a value full of references",
             scale + "<VALUE name=\"x\" val=\"" + repeated("&amp;", 200000) + "\"/></PROPERTIES>");
    addBytes("not UTF-8", scale + "<VALUE name=\"x\" val=\"\xc0\xbc\"/></PROPERTIES>");
    addBytes("larger than any settings file",
             scale + "<VALUE name=\"x\" val=\"" + std::string(5 << 20, 'x') + "\"/></PROPERTIES>");

    // The kept fuzz regressions of preset files, with the root element named as a settings file's.
    for (const auto& regression : juce::File(DROVAQUEN_FUZZ_REGRESSIONS_DIR)
                                      .getChildFile("presets")
                                      .findChildFiles(juce::File::findFiles, false))
    {
        auto bytes = testsupport::fileBytes(regression);
        replaceAll(bytes, "drovaquen", "PROPERTIES");
        replaceAll(bytes, "PARAM", "VALUE");
        addBytes("fuzz regression " + regression.getFileName(), bytes);
    }

    files.push_back({"a FIFO", [](const juce::File& file)
                     { return mkfifo(file.getFullPathName().toRawUTF8(), 0644) == 0; }});
    files.push_back({"a link to a device that never ends", [](const juce::File& file)
                     { return symlink("/dev/zero", file.getFullPathName().toRawUTF8()) == 0; }});
    return files;
}
} // namespace

// Read in a child process, where a hang ends with the alarm: nothing is taken from the file, and the
// settings work on (a new value saves and reads back).
TEST(SettingsFile, ADamagedFileNeitherHangsNorCountsAndTheSettingsWorkOn)
{
    for (const auto& damaged : damagedFiles())
    {
        SCOPED_TRACE(damaged.what);
        const testsupport::TempFolder folder;
        const auto file = folder / "settings.settings";
        ASSERT_TRUE(damaged.make(file));

        const int result = testsupport::resultInChildProcess(
            [&]
            {
                SettingsFile settings(file);
                int failures = 0;
                if (settings.getAllProperties().size() != 0)
                    failures |= 1;
                settings.reload();
                if (settings.getAllProperties().size() != 0)
                    failures |= 2;
                settings.setValue("scale", 1.25);
                if (!settings.save() || SettingsFile(file).getValue("scale") != "1.25")
                    failures |= 4;
                return failures;
            },
            20);
        EXPECT_EQ(result, 0)
            << "142: reading hung; bits: 1 values taken, 2 values taken again, 4 saving failed";
    }
}

// The plug-in on the product's own settings file: it starts with the default scale and keeps its
// settings from then on (it stores its installation id at once).
TEST(SettingsFile, APlugInOnADamagedFileStartsWithTheDefaults)
{
    const juce::File file(kestrune::settingsFilePath());
    for (const auto& damaged : damagedFiles())
    {
        SCOPED_TRACE(damaged.what);
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        ASSERT_TRUE(damaged.make(file));

        const int result = testsupport::resultInChildProcess(
            [&]
            {
                BrinzelAudioProcessor processor;
                int failures = 0;
                if (kestrune::storedGuiScale(processor.settingsFile) != 1.0f)
                    failures |= 1;
                if (SettingsFile(file).getValue("installation_id").isEmpty())
                    failures |= 2;
                return failures;
            },
            20);
        EXPECT_EQ(result, 0) << "142: the plug-in hung; bits: 1 scale taken, 2 settings not kept";
    }
    file.deleteFile();
}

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
