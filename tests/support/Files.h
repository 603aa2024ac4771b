#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace testsupport
{
/** A file's bytes as they are (empty when it cannot be read). */
inline std::string fileBytes(const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    return data.isEmpty() ? std::string() : std::string((const char*)data.getData(), data.getSize());
}
} // namespace testsupport
