/*
 * Tests a file logger and the share of it that processors install as JUCE's current logger. Each
 * message is checked as the logger writes it: a local time stamp, the message unchanged, then
 * CRLF, appended with no file handle kept between messages. Other cases cover file creation, a
 * deleted file or folder, and concurrent writers. `localStamp` formats stamps through the C
 * library, so the expected text is built independently of the logger. The `SharedLogger` tests
 * check install and uninstall order across processors that come and go.
 */
#include "support/Files.h"
#include "support/TestHome.h"

#include "plugin/KestruneProcessor.h"
#include "services/KestruneLogger.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <ctime>
#include <memory>
#include <regex>
#include <thread>
#include <unistd.h>

using kestrune::KestruneLogger;
using kestrune::KestruneProcessor;

namespace
{
/** The smallest product on the processor base: enough to own a logger share. */
class MinimalProcessor : public KestruneProcessor
{
public:
    MinimalProcessor()
        : KestruneProcessor(BusesProperties()
                                .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    void prepareToPlay(double, int) override {}
    void processAudioBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
};

using testsupport::fileBytes;

/** The local time stamp of a moment, formatted by the C library rather than by JUCE. */
std::string localStamp(std::time_t moment)
{
    // Value-initialised so every field is zero before `localtime_r` fills it; the reentrant call
    // keeps concurrent tests from sharing the C library's static result.
    std::tm local{};
    localtime_r(&moment, &local);
    char text[32];
    // Every field is zero-padded, so the stamp has a fixed width of 20 characters including the
    // trailing space; the 32-byte buffer holds it with room to spare.
    std::strftime(text, sizeof(text), "%d/%m/%Y %H:%M:%S ", &local);
    return text;
}

// Walks this process's descriptor links under /proc/self/fd and reports whether any resolves to
// the given file.
bool anyFileDescriptorOpenOn(const juce::File& file)
{
    for (const auto& entry : juce::File("/proc/self/fd").findChildFiles(juce::File::findFiles, false))
        if (entry.getLinkedTarget() == file)
            return true;
    return false;
}

struct KestruneLoggerTest : ::testing::Test
{
    testsupport::TempFolder temp;
    // Lives in the fixture's temporary folder, so each test starts with no log file.
    juce::File logFile = temp / "log.log";
};
} // namespace

//==============================================================================
TEST_F(KestruneLoggerTest, WritesTheLocalTimeStampTheMessageAndCrlf)
{
    KestruneLogger logger(logFile);

    // The clock may tick during the call, so the stamp is accepted for any second from `before` to
    // `after`; with before=100 and after=101, two stamps qualify.
    const auto before = std::time(nullptr);
    logger.logMessage("first message");
    const auto after = std::time(nullptr);

    const auto written = fileBytes(logFile);
    const auto stampLength = localStamp(before).size();
    // Works only because the stamp width is fixed: the stamp length plus the 15 bytes of "first
    // message\r\n".
    ASSERT_EQ(written.size(), stampLength + std::string("first message\r\n").size());

    const auto stamp = written.substr(0, stampLength);
    bool stampInRange = false;
    for (auto moment = before; moment <= after; ++moment)
        stampInRange = stampInRange || stamp == localStamp(moment);
    EXPECT_TRUE(stampInRange) << stamp;
    EXPECT_EQ(written.substr(stampLength), "first message\r\n");
}

TEST_F(KestruneLoggerTest, AppendsMessagesUnchangedAsUtf8)
{
    // Plain content, so the expected text starts with exactly these bytes.
    logFile.replaceWithText("earlier content\n", false, false, nullptr);
    KestruneLogger logger(logFile);

    logger.logMessage(juce::String::fromUTF8("Gr\xc3\xbc\xc3\x9f\x65"));
    logger.logMessage("two\nlines");
    logger.logMessage("");

    // An embedded "\n" is written as is and not turned into CRLF; an empty message still gets its
    // stamp, space and CRLF.
    const std::regex expected("earlier content\n"
                              "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d Gr\xc3\xbc\xc3\x9f\x65\r\n"
                              "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d two\nlines\r\n"
                              "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d \r\n");
    EXPECT_TRUE(std::regex_match(fileBytes(logFile), expected)) << fileBytes(logFile);
}

TEST_F(KestruneLoggerTest, ConstructionCreatesMissingFoldersAndAnEmptyFile)
{
    const auto nested = temp / "maker/product/log.log";
    KestruneLogger logger(nested);

    EXPECT_TRUE(nested.existsAsFile());
    EXPECT_EQ(nested.getSize(), 0);
    EXPECT_EQ(logger.getLogFile(), nested);

    // The default log file is the product folder's.
    EXPECT_EQ(KestruneLogger().getLogFile(), testsupport::productFolder().getChildFile("log.log"));
    EXPECT_TRUE(testsupport::productFolder().getChildFile("log.log").existsAsFile());
}

TEST_F(KestruneLoggerTest, KeepsNoHandleOpenAndRecreatesADeletedFile)
{
    KestruneLogger logger(logFile);
    logger.logMessage("before");
    // No descriptor stays open after a write, so each message opens and closes the file; deleting
    // it at 605 is then seen by the next write.
    EXPECT_FALSE(anyFileDescriptorOpenOn(logFile));

    ASSERT_TRUE(logFile.deleteFile());
    logger.logMessage("after");

    const auto written = fileBytes(logFile);
    EXPECT_EQ(written.find("before"), std::string::npos);
    EXPECT_NE(written.find("after\r\n"), std::string::npos);
}

TEST_F(KestruneLoggerTest, DropsMessagesQuietlyWhenItsFolderIsGone)
{
    const auto folder = temp / "gone";
    KestruneLogger logger(folder.getChildFile("log.log"));
    // The folder goes after construction, so only the write path is exercised; it must neither
    // throw nor recreate the folder.
    ASSERT_TRUE(folder.deleteRecursively());

    logger.logMessage("lost");
    EXPECT_FALSE(folder.exists());
}

TEST_F(KestruneLoggerTest, ConcurrentWritersNeverInterleaveWithinALine)
{
    KestruneLogger logger(logFile);
    constexpr int writers = 4, messagesEach = 200;

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back(
            [&logger, w]
            {
                for (int i = 0; i < messagesEach; ++i)
                    logger.logMessage(
                        "writer " + juce::String(w) + " message " + juce::String(i) + " " +
                        juce::String::repeatedString("x", 300)); // longer than the stream buffer
            });
    for (auto& t : threads)
        t.join();

    // No message holds a "\n", so after a split on "\n" each token is one whole message followed
    // by its "\r".
    const std::regex line("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d writer \\d message \\d+ x{300}");
    const auto lines = juce::StringArray::fromTokens(juce::String(fileBytes(logFile)), "\n", "");
    ASSERT_EQ(lines.size(), writers * messagesEach + 1); // the last line end leaves one empty token
    // A token missing its "\r" or failing the pattern means two writes were mixed inside one line.
    for (int i = 0; i < writers * messagesEach; ++i)
        ASSERT_TRUE(lines[i].endsWith("\r") &&
                    std::regex_match(lines[i].dropLastCharacters(1).toStdString(), line))
            << lines[i];
}

//==============================================================================
TEST(SharedLogger, InstallsItsLoggerAndUninstallsOnlyItself)
{
    {
        // Constructing the share installs its logger; leaving the scope uninstalls it.
        KestruneProcessor::SharedLogger shared;
        EXPECT_EQ(juce::Logger::getCurrentLogger(), &shared.logger);
    }
    EXPECT_EQ(juce::Logger::getCurrentLogger(), nullptr);

    KestruneLogger other(testsupport::TempFolder().get().getChildFile("other.log"));
    {
        KestruneProcessor::SharedLogger shared;
        // Another logger replaces the share's own; the share's destruction must leave it installed
        // because it is no longer its own.
        juce::Logger::setCurrentLogger(&other);
    }
    EXPECT_EQ(juce::Logger::getCurrentLogger(), &other);
    // Clears the global pointer before `other` is destroyed at the end of the test.
    juce::Logger::setCurrentLogger(nullptr);
}

TEST(SharedLogger, ProcessorsShareOneInstalledLoggerWhileAnyLives)
{
    const auto logFile = testsupport::productFolder().getChildFile("log.log");
    // Removes the product folder so the first processor has to recreate it.
    testsupport::productFolder().deleteRecursively();

    auto first = std::make_unique<MinimalProcessor>();
    EXPECT_TRUE(logFile.existsAsFile()); // a missing product folder is made, with an empty log

    auto second = std::make_unique<MinimalProcessor>();
    ASSERT_NE(first->sharedLogger, nullptr);
    EXPECT_EQ(first->sharedLogger, second->sharedLogger);
    EXPECT_EQ(juce::Logger::getCurrentLogger(), &first->sharedLogger->logger);

    // The second processor still holds the share, so the logger stays installed and still writes.
    first.reset();
    EXPECT_EQ(juce::Logger::getCurrentLogger(), &second->sharedLogger->logger);
    juce::Logger::writeToLog("still logging");
    EXPECT_TRUE(logFile.loadFileAsString().contains("still logging\r\n"));

    second.reset();
    // The last holder is gone, so the logger is uninstalled.
    EXPECT_EQ(juce::Logger::getCurrentLogger(), nullptr);

    // A later processor starts over with a new logger.
    MinimalProcessor third;
    // A fresh share is created and installed after all earlier ones ended.
    EXPECT_EQ(juce::Logger::getCurrentLogger(), &third.sharedLogger->logger);
}
