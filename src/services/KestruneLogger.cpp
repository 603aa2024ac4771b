#include "KestruneLogger.h"

#include "core/ProductInfo.h"

namespace kestrune
{
KestruneLogger::KestruneLogger() : KestruneLogger(juce::File(logFilePath())) {}

KestruneLogger::KestruneLogger(juce::File file) : logFile(std::move(file))
{
    if (!logFile.exists())
        logFile.create();
}

KestruneLogger::~KestruneLogger() = default;

void KestruneLogger::logMessage(const juce::String& message)
{
    try
    {
        const juce::ScopedLock sl(lock);
        juce::FileOutputStream out(logFile, 256);
        if (out.openedOk())
            out << juce::Time::getCurrentTime().formatted("%d/%m/%Y %H:%M:%S ") << message << "\r\n";
    }
    catch (...)
    {
        // A message that cannot be written is dropped: logging never fails its caller.
    }
}
} // namespace kestrune
