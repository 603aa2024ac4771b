// Holding the mutex with which juce::MessageManager guards its message thread's id, to show which code
// would wait for it.
//
// JUCE 7 takes that mutex in every MessageManager::isThisTheMessageThread() (and so in
// existsAndIsCurrentThread()), from whichever thread asks; the message thread itself asks all the time
// (the VST3 wrapper on every event of the host's run loop, JUCE's own checks everywhere). Code on an
// audio thread that asks can therefore wait for the interface.
#pragma once

#include <chrono>
#include <functional>

namespace testsupport
{
/** Runs `action` on a thread of its own while the calling thread holds the message manager's
    thread-id mutex; true when `action` returned before the mutex was let go. The wait for it is only
    a bound against a hang, no measure of speed: an action that waits for the mutex cannot return
    while it is held. The mutex is let go after the wait either way, and the thread joined. */
bool returnsWhileTheMessageThreadIdIsLocked(const std::function<void()>& action,
                                            std::chrono::seconds bound = std::chrono::seconds(10));
} // namespace testsupport
