#include "services/DesktopLauncher.h"

#include "support/StubDesktopHandler.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
using kestrune::DesktopLauncher;
using testsupport::pumpUntil;
using Calls = std::vector<std::vector<std::string>>;

/** A stub handler on PATH and a scratch folder that is also the working directory, so a name that
    ran as a command would leave its file where the test looks. */
class DesktopLauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scratch = juce::File::createTempFile("launcher-scratch");
        ASSERT_TRUE(scratch.createDirectory());
        previousDirectory = juce::File::getCurrentWorkingDirectory();
        scratch.setAsCurrentWorkingDirectory();
    }

    void TearDown() override
    {
        previousDirectory.setAsCurrentWorkingDirectory();
        scratch.deleteRecursively();
    }

    /** Starts a launch and waits for its outcome; nullopt when none came. */
    std::optional<bool> outcomeOf(const std::function<void(DesktopLauncher::Outcome)>& launch)
    {
        std::optional<bool> result;
        launch([&result](bool opened) { result = opened; });
        pumpUntil([&] { return result.has_value(); });
        return result;
    }

    /** Files left behind by a name that ran as a command. */
    int planted() const
    {
        return scratch.findChildFiles(juce::File::findFiles, true, "pwned").size() +
               scratch.findChildFiles(juce::File::findFiles, true, "marker").size();
    }

    testsupport::StubDesktopHandler stub;
    DesktopLauncher launcher;
    juce::File scratch, previousDirectory;
};

TEST_F(DesktopLauncherTest, HostileNamesReachTheHandlerAsOneArgumentAndRunNothing)
{
    struct Case
    {
        const char* folder;
        const char* file;
    };
    const Case cases[] = {{"$(touch pwned)", "manual.pdf"},
                          {"`touch pwned`", "`touch pwned`.pdf"},
                          {"quote's \"here\"", "it's; touch pwned"},
                          {"with spaces", "a file  with spaces.pdf"},
                          {"dash", "-rf"},
                          {"new\nline", "a\ntouch pwned"},
                          {"dollar", "$HOME ${IFS}touch${IFS}pwned"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const auto folder = scratch.getChildFile(c.folder);
        ASSERT_TRUE(folder.createDirectory());
        const auto file = folder.getChildFile(c.file);
        ASSERT_TRUE(file.replaceWithText("%PDF-1.4\n"));

        const auto before = stub.calls().size();
        EXPECT_EQ(outcomeOf([&](auto outcome) { launcher.openFile(file, outcome); }), true);
        EXPECT_EQ(outcomeOf([&](auto outcome) { launcher.revealInFolder(file, outcome); }), true);

        const auto calls = stub.calls();
        ASSERT_EQ(calls.size(), before + 2);
        EXPECT_EQ(calls[before], std::vector<std::string>{file.getFullPathName().toStdString()});
        EXPECT_EQ(calls[before + 1], std::vector<std::string>{folder.getFullPathName().toStdString()});
    }
    EXPECT_EQ(planted(), 0);
}

TEST_F(DesktopLauncherTest, AnExecutableDocumentIsHandedToTheHandlerNotRun)
{
    const auto document = scratch.getChildFile("Manual.pdf");
    ASSERT_TRUE(document.replaceWithText("#!/bin/sh\ntouch '" + scratch.getFullPathName() + "/marker'\n",
                                         false, false, "\n"));
    ASSERT_TRUE(document.setExecutePermission(true));

    EXPECT_EQ(outcomeOf([&](auto outcome) { launcher.openFile(document, outcome); }), true);

    EXPECT_EQ(stub.calls(), (Calls{{document.getFullPathName().toStdString()}}));
    juce::Thread::sleep(200); // time for a document that was started after all
    EXPECT_EQ(planted(), 0);
}

TEST_F(DesktopLauncherTest, OnlyWebAddressesAreOpenedAsPages)
{
    const std::pair<const char*, bool> cases[] = {{"https://www.kestrune.example/plugins/x#downloads", true},
                                                  {"http://localhost:8080/a?b=c", true},
                                                  {"file:///etc/passwd", false},
                                                  {"javascript:alert(1)", false},
                                                  {"ftp://files.example/manual.pdf", false},
                                                  {"", false}};
    for (const auto& [text, isWebAddress] : cases)
    {
        // Plain copies: C++17 lambdas cannot capture structured bindings.
        const auto* address = text;
        const auto accepted = isWebAddress;
        SCOPED_TRACE(address);
        const auto before = stub.calls().size();
        EXPECT_EQ(outcomeOf([&](auto outcome) { launcher.openWebPage(juce::URL(address), outcome); }),
                  accepted);
        const auto calls = stub.calls();
        ASSERT_EQ(calls.size(), before + (accepted ? 1 : 0));
        if (accepted)
        {
            EXPECT_EQ(calls.back(), std::vector<std::string>{address});
        }
    }
}

TEST_F(DesktopLauncherTest, TheOutcomeIsTheHandlersExitCode)
{
    const auto file = scratch.getChildFile("doc.pdf");
    ASSERT_TRUE(file.replaceWithText("x"));

    stub.setExitCode(0);
    EXPECT_EQ(outcomeOf([&](auto outcome) { launcher.openFile(file, outcome); }), true);
    stub.setExitCode(1);
    EXPECT_EQ(outcomeOf([&](auto outcome) { launcher.openFile(file, outcome); }), false);
    EXPECT_EQ(outcomeOf([&](auto outcome) { launcher.openWebPage(juce::URL("https://a.example"), outcome); }),
              false);
    stub.setExitCode(0);
    stub.hideFromPath();
    EXPECT_EQ(outcomeOf([&](auto outcome) { launcher.openFile(file, outcome); }), false);
    EXPECT_EQ(stub.calls().size(), 3u);
}

TEST_F(DesktopLauncherTest, OutcomesArriveLaterOnTheMessageThread)
{
    const auto file = scratch.getChildFile("doc.pdf");
    ASSERT_TRUE(file.replaceWithText("x"));

    // Accepted, refused and unstartable launches alike.
    int reported = 0, onMessageThread = 0;
    const auto outcome = [&](bool)
    {
        ++reported;
        onMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 1 : 0;
    };
    launcher.openFile(file, outcome);
    launcher.openWebPage(juce::URL("javascript:alert(1)"), outcome);
    launcher.openFile(juce::File(), outcome);
    EXPECT_EQ(reported, 0);
    stub.hideFromPath();
    launcher.openFile(file, outcome);
    EXPECT_EQ(reported, 0);

    EXPECT_TRUE(pumpUntil([&] { return reported == 4; }));
    EXPECT_EQ(onMessageThread, 4);
}

TEST_F(DesktopLauncherTest, ADestroyedLauncherReportsNothing)
{
    const auto file = scratch.getChildFile("doc.pdf");
    ASSERT_TRUE(file.replaceWithText("x"));
    stub.lingerSeconds(0.3);

    bool reported = false;
    {
        DesktopLauncher shortLived;
        shortLived.openFile(file, [&reported](bool) { reported = true; });
        shortLived.openWebPage(juce::URL("file:///etc/passwd"), [&reported](bool) { reported = true; });
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil(600);
    EXPECT_FALSE(reported);
    EXPECT_EQ(stub.calls().size(), 1u);
}

TEST_F(DesktopLauncherTest, AnOutcomeMayDestroyItsLauncher)
{
    const auto file = scratch.getChildFile("doc.pdf");
    ASSERT_TRUE(file.replaceWithText("x"));

    auto owned = std::make_unique<DesktopLauncher>();
    int reported = 0;
    // Refused launches finish in the same poll, so the second outcome comes after the deletion.
    owned->openWebPage(juce::URL("javascript:1"),
                       [&](bool)
                       {
                           ++reported;
                           owned.reset();
                       });
    owned->openWebPage(juce::URL("javascript:2"), [&](bool) { ++reported; });
    owned->openFile(file, [&](bool) { ++reported; });

    EXPECT_TRUE(pumpUntil([&] { return owned == nullptr; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    EXPECT_EQ(reported, 1);
}
} // namespace

// A refused launch has no process: closing the launcher must not reap some other child of the host.
TEST_F(DesktopLauncherTest, ClosingWithARefusedLaunchPendingLeavesOtherChildrenAlone)
{
    while (waitpid(-1, nullptr, WNOHANG | __WALL) >
           0) // handlers earlier tests left behind, so only ours is left
    {
    }
    pid_t other = 0;
    char program[] = "true";
    char* argv[] = {program, nullptr};
    ASSERT_EQ(posix_spawnp(&other, "true", nullptr, nullptr, argv, environ), 0);
    juce::Thread::sleep(200); // it has exited and waits to be collected by its owner

    {
        DesktopLauncher closedAtOnce;
        closedAtOnce.openWebPage(juce::URL("ftp://example.invalid/x"), [](bool) {});
    }

    int status = -1;
    EXPECT_EQ(waitpid(other, &status, 0), other) << "the owner still collects its own child";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

/** Children of this process that have ended and that nobody has collected. */
int uncollectedChildren()
{
    int count = 0;
    for (const auto& entry :
         juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile("stat").loadFileAsString();
        const auto fields =
            juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false), " ", "");
        if (fields.size() > 2 && fields[1] == "Z" && fields[2].getIntValue() == (int)getpid())
            ++count;
    }
    return count;
}

// A handler still running when its launcher goes (the manual still open when the editor closes) is
// collected once it ends, so no ended process is left behind for the life of the host.
TEST_F(DesktopLauncherTest, AHandlerThatOutlivesItsLauncherIsCollectedWhenItEnds)
{
    while (waitpid(-1, nullptr, WNOHANG | __WALL) > 0) // handlers earlier tests left behind
    {
    }
    const auto file = scratch.getChildFile("doc.pdf");
    ASSERT_TRUE(file.replaceWithText("x"));
    stub.lingerSeconds(0.3);
    {
        DesktopLauncher closedAtOnce;
        closedAtOnce.openFile(file);
    }
    EXPECT_TRUE(pumpUntil([&] { return stub.calls().size() == 1; }));
    juce::Thread::sleep(500); // the handler has ended by now
    EXPECT_TRUE(pumpUntil([] { return uncollectedChildren() == 0; }));
}

// A handler that waits for its application past the launcher's patience counts as opened, and is
// collected when it ends although its launcher no longer waits for it.
TEST_F(DesktopLauncherTest, AHandlerOutlastingThePatienceIsCollectedWhenItEnds)
{
    while (waitpid(-1, nullptr, WNOHANG | __WALL) > 0) // handlers earlier tests left behind
    {
    }
    const auto file = scratch.getChildFile("doc.pdf");
    ASSERT_TRUE(file.replaceWithText("x"));
    stub.lingerSeconds(DesktopLauncher::patienceMs / 1000.0 + 0.3);

    std::optional<bool> opened;
    launcher.openFile(file, [&opened](bool result) { opened = result; });
    ASSERT_TRUE(pumpUntil([&] { return opened.has_value(); }, DesktopLauncher::patienceMs + 5000));
    EXPECT_TRUE(*opened);
    juce::Thread::sleep(800); // the handler has ended by now
    EXPECT_TRUE(pumpUntil([] { return uncollectedChildren() == 0; }));
}

/** How this process treats SIGCHLD while it lives, as a host may set it. */
class ChildSignalDisposition
{
public:
    explicit ChildSignalDisposition(void (*handler)(int))
    {
        struct sigaction action = {};
        action.sa_handler = handler;
        sigaction(SIGCHLD, &action, &previous);
    }
    ~ChildSignalDisposition() { sigaction(SIGCHLD, &previous, nullptr); }

    static void (*current())(int)
    {
        struct sigaction action = {};
        sigaction(SIGCHLD, nullptr, &action);
        return action.sa_handler;
    }

private:
    struct sigaction previous = {};
};

void collectEveryChild(int)
{
    const auto savedErrno = errno;
    while (waitpid(-1, nullptr, WNOHANG) > 0)
    {
    }
    errno = savedErrno;
}

// A host may ignore SIGCHLD (the kernel then collects its children itself, and waitpid finds no exit
// code), or collect every child it has, on SIGCHLD or in a loop of its own. The outcome is still the
// handler's exit code, the host's disposition stays as the host set it, and nothing is left uncollected.
TEST_F(DesktopLauncherTest, TheOutcomeIsTheExitCodeWhateverTheHostDoesWithItsChildren)
{
    const auto file = scratch.getChildFile("doc.pdf");
    ASSERT_TRUE(file.replaceWithText("x"));

    struct Host
    {
        const char* name;
        void (*onChildSignal)(int);
        bool collectsWhileWaiting;
    };
    const Host hosts[] = {{"ignores SIGCHLD", SIG_IGN, false},
                          {"collects every child on SIGCHLD", collectEveryChild, false},
                          {"collects any child in its own loop", SIG_DFL, true}};
    struct Run
    {
        int exitCode;
        double lingerSeconds; // 0: ended before the first poll; else still running at it
        bool opened;
    };
    for (const auto& host : hosts)
    {
        const ChildSignalDisposition disposition(host.onChildSignal);
        for (const auto run : {Run{0, 0.0, true}, Run{0, 0.2, true}, Run{4, 0.0, false}, Run{4, 0.2, false}})
        {
            SCOPED_TRACE(juce::String(host.name) + ", exit code " + juce::String(run.exitCode) + ", linger " +
                         juce::String(run.lingerSeconds));
            stub.setExitCode(run.exitCode);
            stub.lingerSeconds(run.lingerSeconds);
            std::optional<bool> opened;
            launcher.openFile(file, [&opened](bool result) { opened = result; });
            EXPECT_TRUE(pumpUntil(
                [&]
                {
                    if (host.collectsWhileWaiting)
                        collectEveryChild(0);
                    return opened.has_value();
                }));
            EXPECT_EQ(opened, std::optional<bool>(run.opened));
        }
        EXPECT_EQ(ChildSignalDisposition::current(), host.onChildSignal);
        EXPECT_EQ(uncollectedChildren(), 0);
    }
    EXPECT_EQ(stub.calls().size(), 12u);
}

// The handler, and whatever application it starts, keeps none of the host's files open (a device, a
// socket or a pipe the host opened without close-on-exec), not even while it runs.
TEST_F(DesktopLauncherTest, TheHandlerHoldsNoFileOfTheHost)
{
    const auto file = scratch.getChildFile("doc.pdf");
    ASSERT_TRUE(file.replaceWithText("x"));
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0); // inheritable, as a host may leave a file
    stub.lingerSeconds(1.0);

    launcher.openFile(file);
    ASSERT_TRUE(pumpUntil([&] { return stub.calls().size() == 1; }));
    close(ends[1]);
    // The reading end sees the end of the pipe only once no process holds its writing end.
    pollfd reading = {ends[0], POLLIN, 0};
    EXPECT_EQ(poll(&reading, 1, 300), 1) << "the handler, still running, holds the host's pipe";
    char byte = 0;
    EXPECT_EQ(read(ends[0], &byte, 1), 0);
    close(ends[0]);
}

/** Minor page faults of the calling thread so far. */
long pageFaultsOfThisThread()
{
    rusage usage = {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// While a handler runs, the host's memory is its own: a launch that copied the process (as a fork does)
// would make every thread of the host, the audio thread included, fault on each page it writes until
// the copy ends.
TEST_F(DesktopLauncherTest, WhileTheHandlerRunsTheHostWritesItsMemoryWithoutFaults)
{
    const auto file = scratch.getChildFile("doc.pdf");
    ASSERT_TRUE(file.replaceWithText("x"));
    const size_t pageSize = (size_t)sysconf(_SC_PAGESIZE);
    constexpr size_t pages = 512;
    std::vector<char> memory(pages * pageSize, 1); // every page written once already
    stub.lingerSeconds(1.0);

    std::optional<bool> opened;
    launcher.openFile(file, [&opened](bool result) { opened = result; });
    ASSERT_TRUE(pumpUntil([&] { return stub.calls().size() == 1; })) << "the handler is running";

    const auto before = pageFaultsOfThisThread();
    for (size_t page = 0; page < pages; ++page)
        memory[page * pageSize] = 2;
    EXPECT_LT(pageFaultsOfThisThread() - before, (long)pages / 8);

    EXPECT_TRUE(pumpUntil([&] { return opened.has_value(); }));
    EXPECT_EQ(opened, std::optional<bool>(true));
}

// A host may run with one of its standard files closed: the handler still gets all three, on /dev/null.
TEST_F(DesktopLauncherTest, TheHandlersStandardFilesAreOpenAlsoWhenTheHostClosedOne)
{
    const auto file = scratch.getChildFile("doc.pdf");
    ASSERT_TRUE(file.replaceWithText("x"));
    const int savedInput = dup(STDIN_FILENO);
    ASSERT_GE(savedInput, 0);
    close(STDIN_FILENO);

    std::optional<bool> opened;
    launcher.openFile(file, [&opened](bool result) { opened = result; });
    const bool ended = pumpUntil([&] { return opened.has_value(); });
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);

    ASSERT_TRUE(ended);
    EXPECT_EQ(stub.standardFiles(0).joinIntoString(" "), "/dev/null /dev/null /dev/null");
}
