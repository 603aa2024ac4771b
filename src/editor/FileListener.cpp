/*
 * Polls a path's stat modification time on a timer and broadcasts a change only when the value
 * read differs from the last one kept; a missing or unreadable file reads as 0.
 */
#include "editor/FileListener.h"

#include <sys/stat.h>

namespace kestrune
{
FileListener::FileListener(const juce::String& watchedPath) : path(watchedPath)
{
    // Read before the timer starts, so the first tick reports only changes made after
    // construction.
    lastModified = modificationTime(path);
    startTimer(pollIntervalMs);
}

FileListener::~FileListener()
{
    stopTimer();
}

juce::int64 FileListener::modificationTime(const juce::String& path)
{
    struct stat status = {};
    if (path.isEmpty() || ::stat(path.toRawUTF8(), &status) != 0)
        return 0;
    return (juce::int64)status.st_mtime * 1000;
}

void FileListener::timerCallback()
{
    const auto modified = modificationTime(path);
    if (modified == lastModified)
        return;

    lastModified = modified;
    sendChangeMessage();
}
} // namespace kestrune
