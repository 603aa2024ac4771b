#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{
/** Appends every message, time-stamped, to the product's "log.log".

    Thread contract: logMessage may be called from any thread; `lock` serialises writers, and the file
    is opened and closed for every message, so no handle stays open. */
class KestruneLogger : public juce::Logger
{
public:
    KestruneLogger();
    explicit KestruneLogger(juce::File file);
    ~KestruneLogger() override;

    void logMessage(const juce::String& message) override;

    const juce::File& getLogFile() const { return logFile; }

private:
    juce::File logFile;
    juce::CriticalSection lock;
};
} // namespace kestrune
