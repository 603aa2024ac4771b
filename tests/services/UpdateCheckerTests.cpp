/*
 * Tests UpdateChecker's pure text helpers (hostText, requestBody), then whole requests against a
 * LoopbackHttpServer whose scripted answers stand for the update service, covering redirects,
 * reply size limits, failures, shutdown and process exit. Each network test starts a checker
 * through startChecker, waits on the server's bounded accessors and on the checker's thread, and
 * only then reads getReply, so the reply is final. Tests that make a name lookup hang arm the test
 * resolver before starting the checker and release it afterwards. They end with
 * waitForAbandonedRequests, so no cleanup thread outlives the test and disturbs the next one.
 */
#include "LoopbackHttpServer.h"
#include "LoopbackOnlyResolver.h"

#include "services/UpdateChecker.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// The process environment, copied for the spawned child so it inherits everything plus the stall
// variable.
extern char** environ;

using kestrune::UpdateChecker;
using Answer = LoopbackHttpServer::Answer;

namespace
{
// Liveness bounds, far above what a working build needs: they catch a hang, not a slow machine.
constexpr int requestArrivesMs = 5000;
// Bounds the checker thread's exit, client closes and abandoned-request cleanup.
constexpr int threadEndsMs = 5000;
// Destruction must return well under this, even mid-request.
constexpr double promptDestructionMs = 1000.0;

// The path LoopbackHttpServer::url uses by default, so requests built from either agree.
const std::string servicePath = "/api/check-for-updates";

/** Requests must reach the test server directly, whatever proxy the environment names. */
class NoProxyEnvironment : public ::testing::Environment
{
public:
    // Runs once before any test, so no checker ever starts with a proxy variable set.
    void SetUp() override
    {
        for (auto* name :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
    }
};
// Registered during static initialisation so it takes part before RUN_ALL_TESTS; gtest owns the
// environment, and the pointer is kept only so the call can run at namespace scope.
const auto* const noProxy = ::testing::AddGlobalTestEnvironment(new NoProxyEnvironment);

// Uses EXPECT rather than ASSERT because a fatal assertion cannot return a value; a checker that
// failed to start is still returned, and its later waits fail on their own.
std::unique_ptr<UpdateChecker> startChecker(const std::string& url, const juce::String& id = "test-id")
{
    auto checker = std::make_unique<UpdateChecker>(id, juce::URL(juce::String(url)));
    EXPECT_TRUE(checker->startThread(juce::Thread::Priority::normal));
    return checker;
}

// Resetting the pointer runs the destructor, which must stop the thread; the time includes that
// whole wait.
double millisecondsToDestroy(std::unique_ptr<UpdateChecker>& checker)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    checker.reset();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

// Lower-cases the names because HTTP header names are case-insensitive, and keeps order and
// duplicates so callers can count and compare positions.
std::vector<std::string> headerNames(const LoopbackHttpServer::Request& request)
{
    std::vector<std::string> names;
    for (const auto& header : request.headers)
        names.push_back(juce::String(header.first).toLowerCase().toStdString());
    return names;
}

// Returns the first matching value, or an empty string if the header is absent.
std::string headerValue(const LoopbackHttpServer::Request& request, const std::string& lowerCaseName)
{
    for (const auto& header : request.headers)
        if (juce::String(header.first).toLowerCase().toStdString() == lowerCaseName)
            return header.second;
    return {};
}
} // namespace

//==============================================================================
TEST(UpdateCheckerHostText, ReducesKnownHostFamiliesAndKeepsOthers)
{
    // Each pair is a host description and the text the checker should report for it.
    const std::pair<const char*, const char*> cases[] = {
        {"Steinberg Cubase 10.5", "Steinberg Cubase"},
        {"Steinberg Cubase", "Steinberg Cubase"},
        {"Steinberg Nuendo 5", "Steinberg Nuendo"},
        {"Steinberg Wavelab 11", "Steinberg Wavelab"},
        {"Ableton Live 11", "Ableton Live"},
        {"Cakewalk Sonar 8", "Cakewalk Sonar"},
        {"Cakewalk by Bandlab", "Cakewalk by Bandlab"},
        {"Unknown", "Unknown"},
        {"Bitwig Studio", "Bitwig Studio"},
        {"Reaper", "Reaper"},
        {"", ""},
        // Matching is exact in case, and the first family listed wins.
        {"steinberg cubase 12", "steinberg cubase 12"},
        {"Steinberg Nuendo with Ableton Live", "Ableton Live"},
    };

    for (const auto& [description, expected] : cases)
        EXPECT_EQ(UpdateChecker::hostText(description), juce::String(expected)) << description;
}

// The whole body is compared byte for byte: one line, members in the order plugin, plugin_version,
// host, format, os, id.
TEST(UpdateCheckerBody, IsOneLineWithMembersInOrder)
{
    EXPECT_EQ(
        UpdateChecker::requestBody("Steinberg Cubase", "VST3", "0f1e2d3c"),
        juce::String("{\"plugin\": \"Drova Quen\", \"plugin_version\": \"1.1.0\", \"host\": \"Steinberg "
                     "Cubase\", \"format\": \"VST3\", \"os\": \"Linux\", \"id\": \"0f1e2d3c\"}"));
}

TEST(UpdateCheckerBody, EscapesControlCharactersAndKeepsTheRestAsUtf8)
{
    const auto fromUtf8 = [](const char* text) { return juce::String::fromUTF8(text); };
    const std::pair<juce::String, std::string> cases[] = {
        {"quote\"back\\slash", "quote\\\"back\\\\slash"},
        {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
        {fromUtf8("\x01\x07\x1f"), "\\u0001\\u0007\\u001f"},
        {fromUtf8("/ \x7f"), "/ \x7f"},
        {fromUtf8("Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac \xf0\x9f\x8e\xb8"),
         "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac \xf0\x9f\x8e\xb8"},
    };

    for (const auto& [id, escaped] : cases)
    {
        const auto body = UpdateChecker::requestBody("h", "f", id).toStdString();
        const std::string expectedEnd = "\"id\": \"" + escaped + "\"}";
        // Guards the substr below: if the body were shorter, its start index would underflow.
        ASSERT_GE(body.size(), expectedEnd.size());
        // Only the tail is compared because id is the last member.
        EXPECT_EQ(body.substr(body.size() - expectedEnd.size()), expectedEnd);
        EXPECT_EQ(body.find('\n'), std::string::npos);
    }
}

//==============================================================================
TEST(UpdateCheckerRequest, PostsTheJsonBodyWithBothHeadersInOrder)
{
    // A single-entry script answers every connection the same way.
    LoopbackHttpServer server({Answer::reply(200, "{\"latest\": \"1.1.0\"}")});
    // An accented letter and quotes check UTF-8 pass-through and quote escaping in one request.
    const auto id = juce::String::fromUTF8("id-\xc3\xa9-\"1\"");
    auto checker = startChecker(server.url(), id);

    ASSERT_TRUE(server.waitForRequests(1, requestArrivesMs));
    // The thread must have ended before getReply is read, or the reply may still be filling in.
    ASSERT_TRUE(checker->waitForThreadToExit(threadEndsMs));

    const auto request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, servicePath);

    // A test program is no plug-in: JUCE knows neither its host nor a wrapper type.
    EXPECT_EQ(request.body,
              "{\"plugin\": \"Drova Quen\", \"plugin_version\": \"1.1.0\", \"host\": \"Unknown\", "
              "\"format\": \"Undefined\", \"os\": \"Linux\", \"id\": \"id-\xc3\xa9-\\\"1\\\"\"}");
    // An absent header yields an empty string, which never equals a size's decimal text, so this
    // also proves the header is there.
    EXPECT_EQ(headerValue(request, "content-length"), std::to_string(request.body.size()));

    const auto names = headerNames(request);
    EXPECT_EQ(std::count(names.begin(), names.end(), "content-type"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "accept"), 1);
    EXPECT_EQ(headerValue(request, "content-type"), "application/json");
    EXPECT_EQ(headerValue(request, "accept"), "application/json");
    // Both names were just counted once each, so neither find returns end() here.
    EXPECT_LT(std::find(names.begin(), names.end(), "content-type"),
              std::find(names.begin(), names.end(), "accept"));

    EXPECT_EQ(checker->getReply().statusCode, 200);
    EXPECT_EQ(checker->getReply().bodyBytesRead, std::string("{\"latest\": \"1.1.0\"}").size());
}

TEST(UpdateCheckerRequest, FollowsARedirect)
{
    // The first connection gets the 302 and the second the 200; bodyBytesRead of 2 below is the
    // length of "ok".
    LoopbackHttpServer server({Answer::reply(302, {}, "Location: /moved\r\n"), Answer::reply(200, "ok")});
    auto checker = startChecker(server.url());

    ASSERT_TRUE(server.waitForRequests(2, requestArrivesMs));
    ASSERT_TRUE(checker->waitForThreadToExit(threadEndsMs));
    EXPECT_EQ(server.requests()[1].path, "/moved");
    EXPECT_EQ(checker->getReply().statusCode, 200);
    EXPECT_EQ(checker->getReply().bodyBytesRead, 2u);
}

TEST(UpdateCheckerRequest, UsesNoSchemeButHttpAndHttpsNotEvenThroughARedirect)
{
    // A second server stands for whatever the other scheme would have reached.
    LoopbackHttpServer elsewhere({Answer::silent()});
    // A live listener, so anything reaching it through another scheme would show up as a
    // connection.
    const auto other = "127.0.0.1:" + std::to_string(elsewhere.port()) + "/x";
    const std::string targets[] = {"ftp://" + other, "file:///etc/hostname", "dict://" + other,
                                   "gopher://" + other};

    for (const auto& target : targets)
    {
        LoopbackHttpServer server({Answer::reply(302, {}, "Location: " + target + "\r\n")});
        auto redirected = startChecker(server.url());
        ASSERT_TRUE(redirected->waitForThreadToExit(threadEndsMs)) << target;
        // One request means the redirect to the foreign scheme was not followed.
        EXPECT_EQ(server.requests().size(), 1u) << target;
        EXPECT_EQ(redirected->getReply().statusCode, 302) << target;
        EXPECT_EQ(redirected->getReply().bodyBytesRead, 0u) << target;

        // The same target started directly must also read nothing.
        auto direct = startChecker(target);
        EXPECT_TRUE(direct->waitForThreadToExit(threadEndsMs)) << target;
        EXPECT_EQ(direct->getReply().bodyBytesRead, 0u) << target;
    }

    // Every checker has already ended, so a short wait is enough to show nobody connected.
    EXPECT_FALSE(elsewhere.waitForConnections(1, 200));
    EXPECT_TRUE(UpdateChecker::waitForAbandonedRequests(threadEndsMs));
}

//==============================================================================
TEST(UpdateCheckerReply, A200BodyIsReadUpTo64KiB)
{
    // Pairs of body size and bytes read; the cap is 65536, so 65537 and 300000 both stop there.
    const std::pair<size_t, size_t> cases[] = {
        {0, 0}, {1000, 1000}, {65536, 65536}, {65537, 65536}, {300000, 65536}};

    for (const auto& [bodySize, expectedRead] : cases)
    {
        LoopbackHttpServer server({Answer::reply(200, std::string(bodySize, 'a'))});
        auto checker = startChecker(server.url());

        ASSERT_TRUE(checker->waitForThreadToExit(threadEndsMs)) << bodySize;
        EXPECT_EQ(checker->getReply().statusCode, 200) << bodySize;
        EXPECT_EQ(checker->getReply().bodyBytesRead, expectedRead) << bodySize;
        // The client closes even when it stopped reading part-way through a body.
        EXPECT_TRUE(server.waitForClientCloses(1, threadEndsMs)) << bodySize;
    }
}

TEST(UpdateCheckerReply, AnEndless200BodyIsDroppedAfter64KiB)
{
    LoopbackHttpServer server({Answer::endless(200)});
    auto checker = startChecker(server.url());

    ASSERT_TRUE(checker->waitForThreadToExit(threadEndsMs));
    EXPECT_EQ(checker->getReply().bodyBytesRead, UpdateChecker::maxReplyBytes);

    // The client hangs up in the middle of the body instead of draining it.
    EXPECT_TRUE(server.waitForClientCloses(1, threadEndsMs));
    // The endless answer announces 1 GiB; sending far less shows the client stopped reading rather
    // than draining the body.
    EXPECT_LT(server.endlessBytesSent(), 64u * 1024 * 1024);
}

TEST(UpdateCheckerReply, ANon200BodyIsNotRead)
{
    // An endless body makes any attempt to read a non-200 body obvious, since the checker would
    // then never finish.
    for (const int status : {404, 500})
    {
        LoopbackHttpServer server({Answer::endless(status)});
        auto checker = startChecker(server.url());

        ASSERT_TRUE(checker->waitForThreadToExit(threadEndsMs)) << status;
        EXPECT_EQ(checker->getReply().statusCode, status);
        EXPECT_EQ(checker->getReply().bodyBytesRead, 0u);
        EXPECT_TRUE(server.waitForClientCloses(1, threadEndsMs)) << status;
        EXPECT_LT(server.endlessBytesSent(), 64u * 1024 * 1024);
    }
}

//==============================================================================
TEST(UpdateCheckerFailure, EndsOnItsOwnWhenNothingCanBeReached)
{
    int refusedPort = 0;
    {
        LoopbackHttpServer closedAgain({Answer::silent()});
        // The server is destroyed at the end of the block, so nothing listens on this port anymore
        // and a connection there is refused.
        refusedPort = closedAgain.port();
    }

    // The .invalid top-level domain is reserved and never resolves.
    const std::string urls[] = {
        "http://127.0.0.1:" + std::to_string(refusedPort) + servicePath, // connection refused
        "http://no-such-host.invalid" + servicePath,                     // name not known
    };

    for (const auto& url : urls)
    {
        auto checker = startChecker(url);
        EXPECT_TRUE(checker->waitForThreadToExit(threadEndsMs)) << url;
        // Status 0 means no reply arrived at all.
        EXPECT_EQ(checker->getReply().statusCode, 0) << url;
    }
}

TEST(UpdateCheckerFailure, GivesUpAHangingNameLookupAfterTheConnectionTimeout)
{
    // Must be armed before the checker starts, so its lookup is the one that hangs.
    testresolver::armHangingLookups();
    auto checker = startChecker(std::string("http://") + testresolver::hangingName + servicePath);
    ASSERT_TRUE(testresolver::waitUntilLookupHangs(requestArrivesMs));

    // The lookup still hangs (it would for 10 s), yet the thread ends after the 3 s time-out.
    EXPECT_TRUE(checker->waitForThreadToExit(UpdateChecker::connectionTimeoutMs + 2000));
    // The hung lookup is still pending on the abandoned request, so a zero wait must report it
    // unfinished.
    EXPECT_FALSE(UpdateChecker::waitForAbandonedRequests(0));

    // Releasing lets the lookup return, after which its cleanup can end.
    testresolver::releaseHangingLookups();
    EXPECT_TRUE(UpdateChecker::waitForAbandonedRequests(threadEndsMs));
}

//==============================================================================
TEST(UpdateCheckerShutdown, DestructionInterruptsARequestWaitingForItsReply)
{
    LoopbackHttpServer server({Answer::silent()});
    auto checker = startChecker(server.url());
    ASSERT_TRUE(server.waitForRequests(1, requestArrivesMs));

    // The server never answers, so only destruction interrupting the wait ends the request this
    // quickly.
    EXPECT_LT(millisecondsToDestroy(checker), promptDestructionMs);

    // The connection is really closed, long before the reply time-out would have ended it.
    EXPECT_TRUE(server.waitForClientCloses(1, 1000));
    EXPECT_TRUE(UpdateChecker::waitForAbandonedRequests(threadEndsMs));
}

TEST(UpdateCheckerShutdown, DestructionDuringAHangingNameLookupReturnsAtOnce)
{
    testresolver::armHangingLookups();
    auto checker = startChecker(std::string("http://") + testresolver::hangingName + servicePath);
    ASSERT_TRUE(testresolver::waitUntilLookupHangs(requestArrivesMs));

    EXPECT_LT(millisecondsToDestroy(checker), promptDestructionMs);

    // The lookup outlives the checker on a cleanup thread that ends with it.
    EXPECT_FALSE(UpdateChecker::waitForAbandonedRequests(0));
    testresolver::releaseHangingLookups();
    EXPECT_TRUE(UpdateChecker::waitForAbandonedRequests(threadEndsMs));
}

TEST(UpdateCheckerShutdown, DestructionAtAnyMomentOfTheRequestIsSafe)
{
    LoopbackHttpServer server({Answer::silent()});

    {
        // Destroying a checker whose thread was never started must also work.
        UpdateChecker neverStarted("id", juce::URL(juce::String(server.url())));
    }

    // Varied delays destroy the checker at different stages of its request; 0 appears twice to try
    // the earliest moment more than once.
    for (int delayMs : {0, 0, 1, 2, 5, 10, 20})
    {
        auto checker = startChecker(server.url());
        juce::Thread::sleep(delayMs);
        EXPECT_LT(millisecondsToDestroy(checker), promptDestructionMs) << delayMs;
    }

    EXPECT_TRUE(UpdateChecker::waitForAbandonedRequests(threadEndsMs));
}

//==============================================================================
// A name server that does not answer must not hold up the end of the process: the lookup is left
// running, and the process exits all the same.
TEST(UpdateCheckerShutdown, AProcessExitsAtOnceWhileALookupStalls)
{
    // The bundle's processor uses the default service URL, so its lookup is stalled by stalling
    // that host name.
    const auto updateHost = UpdateChecker::defaultServiceUrl().getDomain().toStdString();
    const struct
    {
        const char* mode;
        std::string argument;
        std::string stalledName;
    } cases[] = {
        {"checker", std::string("http://") + testresolver::hangingName + servicePath,
         testresolver::hangingName},
        // The plug-in as a host loads it: its processor, ModuleExit, dlclose.
        {"bundle", std::string(DROVAQUEN_BUNDLE) + "/Contents/x86_64-linux/Drova Quen.so", updateHost},
    };

    for (const auto& c : cases)
    {
        // The value names the host to stall and the stall's length in seconds, far longer than the
        // wait below.
        const auto stalled = std::string(testresolver::stalledLookupVariable) + "=" + c.stalledName + " 60";
        std::vector<char*> environment;
        // posix_spawn needs a null-terminated array, so the parent's entries, the stall variable
        // and a final null are collected.
        for (char** e = environ; *e != nullptr; ++e)
            environment.push_back(*e);
        environment.push_back(const_cast<char*>(stalled.c_str()));
        environment.push_back(nullptr);

        const char* child = DROVAQUEN_EXIT_CHILD;
        // argv[0] is the program itself, followed by the mode and its argument that the child's
        // main expects.
        char* const arguments[] = {const_cast<char*>(child), const_cast<char*>(c.mode),
                                   const_cast<char*>(c.argument.c_str()), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, child, nullptr, nullptr, arguments, environment.data()), 0) << c.mode;

        // Far below the stalled lookup's 60 s, far above what exiting takes.
        int status = 0;
        pid_t ended = 0;
        // Polls with WNOHANG every 20 ms for up to 20 s, since waitpid alone cannot time out.
        for (int waitedMs = 0; waitedMs < 20000 && ended == 0; waitedMs += 20)
        {
            ended = waitpid(pid, &status, WNOHANG);
            if (ended == 0)
                juce::Thread::sleep(20);
        }
        if (ended == 0)
        {
            // The child is killed and reaped so it does not stay alive for the whole stall after
            // the test.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << c.mode << ": the process waited for the stalled lookup";
            continue;
        }
        ASSERT_EQ(ended, pid) << c.mode;
        // Exit code 0 means the child removed its instance and returned from main; any other code
        // names the step that failed.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.mode << " status " << status;
    }
}
