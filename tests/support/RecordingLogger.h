#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** Installed as JUCE's logger while it lives (after any processor, which installs its own), and
    keeps every line from any thread. */
class RecordingLogger : public juce::Logger
{
public:
    RecordingLogger() : previous(juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger(this); }
    ~RecordingLogger() override { juce::Logger::setCurrentLogger(previous); }

    void logMessage(const juce::String& message) override
    {
        const juce::ScopedLock sl(lock);
        lines.add(message);
    }

    juce::StringArray getLines() const
    {
        const juce::ScopedLock sl(lock);
        return lines;
    }

private:
    juce::Logger* previous;
    juce::CriticalSection lock;
    juce::StringArray lines;
};
} // namespace testsupport
