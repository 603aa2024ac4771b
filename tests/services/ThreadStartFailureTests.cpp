#include "LoopbackOnlyResolver.h"
#include "ThreadStartFailure.h"

#include "plugin/PluginProcessor.h"
#include "core/ProductInfo.h"
#include "services/UpdateChecker.h"

#include <gtest/gtest.h>

#include <memory>

using kestrune::UpdateChecker;
using testthreads::ScopedThreadStartFailure;

namespace
{
constexpr int lookupHangsMs = 5000;
constexpr int cleanupEndsMs = 5000;
constexpr double promptDestructionMs = 1000.0;

double millisecondsToDestroy(std::unique_ptr<UpdateChecker>& checker)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    checker.reset();
    return juce::Time::getMillisecondCounterHiRes() - start;
}
} // namespace

// A process at its thread limit: the processor comes up without its update check, says so in the
// log, and goes away again.
TEST(ThreadStartFailure, AProcessorStartsAndEndsWithoutItsUpdateCheck)
{
    const auto refusedBefore = testthreads::refusedThreadStarts();
    {
        std::unique_ptr<BrinzelAudioProcessor> processor;
        {
            const ScopedThreadStartFailure noThreads;
            processor = std::make_unique<BrinzelAudioProcessor>();
        }
        EXPECT_GT(testthreads::refusedThreadStarts(), refusedBefore);
        ASSERT_NE(processor->updateChecker, nullptr);
        EXPECT_FALSE(processor->updateChecker->isThreadRunning());
    }

    EXPECT_TRUE(juce::File(kestrune::logFilePath()).loadFileAsString().contains("Update check not started"));
    EXPECT_TRUE(UpdateChecker::waitForAbandonedRequests(cleanupEndsMs));
}

// The request is abandoned during a lookup that cannot be interrupted, and no thread can take over
// its cleanup: the checker still goes at once, and nothing is left to wait for.
TEST(ThreadStartFailure, ARequestIsAbandonedEvenWithoutACleanupThread)
{
    testresolver::armHangingLookups();
    auto checker = std::make_unique<UpdateChecker>(
        "id", juce::URL(juce::String("http://") + testresolver::hangingName + "/api/check-for-updates"));
    ASSERT_TRUE(checker->startThread(juce::Thread::Priority::normal));
    ASSERT_TRUE(testresolver::waitUntilLookupHangs(lookupHangsMs));

    {
        const ScopedThreadStartFailure noThreads;
        EXPECT_LT(millisecondsToDestroy(checker), promptDestructionMs);
    }

    EXPECT_TRUE(UpdateChecker::waitForAbandonedRequests(cleanupEndsMs));
    testresolver::releaseHangingLookups();
}
