#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// Reading XML that comes from outside (host state, preset files) without handing juce::XmlDocument
// anything it cannot read safely: it recurses per nesting level, expands DOCTYPE entities, assumes
// valid UTF-8 and reads past its buffer otherwise, and juce::ValueTree::fromXml allocates whatever a
// "base64:" attribute claims.
namespace kestrune::boundedxml
{
/** Bounds for the documents this plug-in reads (its state and preset files). A real one is a few
    hundred bytes, two levels deep, with one element per parameter; these leave ample room and still
    keep parse time and memory small. */
struct XmlLimits
{
    static constexpr juce::uint32 maxTextBytes = 4 * 1024 * 1024;
    static constexpr int maxDepth = 16;
    static constexpr int maxElements = 4096;
    static constexpr int maxAttributes = 16384;
    /** Bound on references × bytes, summed over the attribute values. The parser appends each
        reference in a value, and the text before it, to a string that it measures and regrows every
        time, so a value costs about that product. A real one has a few; even a long description
        written entirely as references for text beyond ASCII stays far below. */
    static constexpr juce::int64 maxAttributeReferenceCost = juce::int64{1} << 30;
};

/** Strict UTF-8: no stray or missing continuation bytes, overlong forms, surrogates or code points
    beyond U+10FFFF. juce::String assumes valid UTF-8 and can write past its buffer when it is not. */
bool isValidUtf8(const juce::uint8* text, size_t size);

/** The document in `size` bytes of UTF-8 (up to a zero byte, after an optional byte-order mark), or
    nullptr when it is not valid UTF-8, not within the strict subset of XML the shape check in
    BoundedXml.cpp accepts (linear time, bounded by XmlLimits), or does not parse.
    "base64:" attributes are dropped. */
std::unique_ptr<juce::XmlElement> parse(const void* data, size_t size);

/** The document in a file, read as parse() reads bytes; nullptr also for a missing, unreadable or
    oversized file, and for anything but a regular file (a FIFO or device would block or never end). */
std::unique_ptr<juce::XmlElement> parse(const juce::File& file);
} // namespace kestrune::boundedxml
