#pragma once

#include <juce_events/juce_events.h>

namespace kestrune
{
/** Watches a file's modification time once a second and sends a change message when it differs from
    the last one seen (a file that disappears counts as changed). Whole seconds: two writes within the
    same second are one change. Thread contract: message thread only. */
class FileListener : public juce::ChangeBroadcaster, private juce::Timer
{
public:
    explicit FileListener(const juce::String& path);
    ~FileListener() override;

    /** Whole seconds, in milliseconds; 0 when the path is empty or its status cannot be read. */
    static juce::int64 modificationTime(const juce::String& path);

    const juce::String path;
    juce::int64 lastModified = 0;

    static constexpr int pollIntervalMs = 1000;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FileListener)
};
} // namespace kestrune
