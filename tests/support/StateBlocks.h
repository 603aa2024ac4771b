#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// The plug-in's state block as a host stores it, built independently of the code under test:
// magic, text length (both little-endian), UTF-8 text, zero byte.
namespace testsupport
{
constexpr juce::uint32 stateMagic = 0x21324356;

inline juce::uint32 readLittleEndian32(const char* bytes)
{
    juce::uint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | (juce::uint8)bytes[i];
    return value;
}

/** The text of the block at the start of these bytes (a component state starts with it), or nothing
    when they do not start with a whole block. */
inline std::optional<juce::String> stateBlockText(const char* bytes, size_t size)
{
    if (size <= 8 || readLittleEndian32(bytes) != stateMagic)
        return {};
    const auto length = readLittleEndian32(bytes + 4);
    if (8 + (size_t)length > size)
        return {};
    return juce::String::fromUTF8(bytes + 8, (int)length);
}

/** A block holding this text (bytes as they are); `lengthField` replaces the correct length when given. */
inline std::vector<char> stateBlock(const std::string& text, std::optional<juce::uint32> lengthField = {})
{
    const juce::uint32 length = lengthField.value_or((juce::uint32)text.size());
    std::vector<char> block(8 + text.size() + 1, 0);
    for (int i = 0; i < 4; ++i)
    {
        block[(size_t)i] = (char)((stateMagic >> (8 * i)) & 0xff);
        block[(size_t)(4 + i)] = (char)((length >> (8 * i)) & 0xff);
    }
    std::copy(text.begin(), text.end(), block.begin() + 8);
    return block;
}
} // namespace testsupport
