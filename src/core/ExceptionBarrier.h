#pragma once

#include <juce_core/juce_core.h>

#include <exception>

namespace kestrune
{
/** Runs `work` where no exception may go further (a call from the host or JUCE, a thread's body): one
    it throws is logged as "<what>: <reason>" (or "<what>" alone) and stops there. False then. */
template <typename Work> bool withoutEscapingExceptions(const char* what, Work&& work) noexcept
{
    try
    {
        work();
        return true;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog(juce::String(what) + ": " + e.what());
    }
    catch (...)
    {
        juce::Logger::writeToLog(what);
    }
    return false;
}
} // namespace kestrune
