#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Running the message loop from a test: for a while, or until a condition holds.
namespace testsupport
{
/** Runs the message loop for a while, so that posted and asynchronous messages arrive. */
inline void pump(int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

/** Runs the message loop until `done` holds or the bound (a hang check) passes; true when it held. */
inline bool pumpUntil(const std::function<bool()>& done, int boundMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)boundMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pump(10);
    }
    return true;
}
} // namespace testsupport
