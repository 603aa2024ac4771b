#include "MessageThreadIdLock.h"

#include <juce_events/juce_events.h>

#include <future>
#include <mutex>
#include <thread>

namespace testsupport
{
namespace
{
// The mutex is a private member. An explicit instantiation may name one (access is not checked for
// its template arguments), which is how the test holds the very mutex the framework takes. Only this
// file instantiates it: one explicit instantiation in the program.
std::mutex& messageThreadIdMutex(juce::MessageManager&);

template <std::mutex juce::MessageManager::*member> struct MessageThreadIdMutexAccess
{
    friend std::mutex& messageThreadIdMutex(juce::MessageManager& manager) { return manager.*member; }
};

template struct MessageThreadIdMutexAccess<&juce::MessageManager::messageThreadIdMutex>;
} // namespace

bool returnsWhileTheMessageThreadIdIsLocked(const std::function<void()>& action, std::chrono::seconds bound)
{
    auto& mutex = messageThreadIdMutex(*juce::MessageManager::getInstance());
    std::promise<void> returned;
    auto hasReturned = returned.get_future();
    std::thread other;
    bool returnedWhileHeld = false;
    {
        // Nothing in here may ask for the message thread: this thread holds what the question takes.
        const std::lock_guard<std::mutex> held(mutex);
        other = std::thread(
            [&]
            {
                action();
                returned.set_value();
            });
        returnedWhileHeld = hasReturned.wait_for(bound) == std::future_status::ready;
    }
    other.join();
    return returnedWhileHeld;
}
} // namespace testsupport
