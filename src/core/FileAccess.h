#pragma once

#include <juce_core/juce_core.h>

// Reading files that come from outside and replacing files we own, without the blind spots of
// juce::File's helpers: those open a FIFO or device like a file (a FIFO blocks at open, /dev/zero
// never ends), and replaceWithText ignores failed writes and renames a cut-off file over the old one.
namespace kestrune
{
/** Reads `file` (symbolic links followed) into `content` when it is a regular file of at most
    `maxBytes` bytes; false, with `content` emptied, for anything else: missing, unreadable, a
    directory, FIFO, socket or device, or larger than the bound. Never blocks on a special file. */
bool readRegularFile(const juce::File& file, size_t maxBytes, juce::MemoryBlock& content);

/** Replaces `target` with exactly these bytes: written to a new temporary file in the same folder,
    every write checked, synced, its size checked, then renamed over the target. On any failure
    the target is left as it was and the temporary file is removed. */
bool replaceFileContent(const juce::File& target, const void* data, size_t size);
} // namespace kestrune
