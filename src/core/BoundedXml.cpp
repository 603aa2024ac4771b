#include "BoundedXml.h"

#include "FileAccess.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace kestrune::boundedxml
{
namespace
{
/** Checks, without recursion, that a text is a plain XML document which juce::XmlDocument reads as
    the same element tree, in time linear in its length, and that the tree is within XmlLimits.

    juce::XmlDocument recurses once per nesting level and expands DOCTYPE entities (which can nest
    and re-enter the parser), so a hostile text could exhaust the stack. This accepts a strict
    subset: no DOCTYPE, no processing instruction but a leading XML declaration, only the
    predefined and numeric character references, quoted attribute values, matching end tags, ASCII
    names. Text after the root element is not looked at: the parser ignores it too. */
class XmlShapeCheck
{
public:
    explicit XmlShapeCheck(const char* text) : s(text) {}

    /** After an accepted check: whether some attribute name starts with "base64:". */
    bool hasBinaryAttributes = false;

    bool isAcceptable()
    {
        if (!skipProlog() || !startsElement())
            return false;

        for (;;)
        {
            if (!readMarkup())
                return false;
            if (openTags.empty())
                return true;
            if (!readText())
                return false;
        }
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    static bool isNameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == ':' || c == '.';
    }

    bool startsWith(const char* literal) const
    {
        for (int i = 0; literal[i] != 0; ++i)
            if (s[i] != literal[i])
                return false;
        return true;
    }

    /** Moves past the first `terminator` at or after `from` characters ahead; false at the end. */
    bool skipPast(int from, const char* terminator)
    {
        s += from;
        for (; *s != 0; ++s)
            if (startsWith(terminator))
            {
                s += std::strlen(terminator);
                return true;
            }
        return false;
    }

    void skipSpace()
    {
        while (isSpace(*s))
            ++s;
    }

    bool startsElement() const { return s[0] == '<' && isNameChar(s[1]); }

    /** An optional XML declaration, then white space and comments. */
    bool skipProlog()
    {
        skipSpace();
        if (startsWith("<?xml") && (isSpace(s[5]) || s[5] == '?') && !skipPast(5, "?>"))
            return false;

        for (;;)
        {
            skipSpace();
            if (!startsWith("<!--"))
                return true;
            if (!skipPast(4, "-->"))
                return false;
        }
    }

    std::string_view readName()
    {
        const char* start = s;
        while (isNameChar(*s))
            ++s;
        return {start, (size_t)(s - start)};
    }

    /** "&amp;" and its kin, or a numeric reference to a valid, non-zero code point. */
    bool readReference()
    {
        ++s;
        for (const char* named : {"amp;", "quot;", "apos;", "lt;", "gt;"})
            if (startsWith(named))
            {
                s += std::strlen(named);
                ++references;
                return true;
            }

        if (*s++ != '#')
            return false;

        const bool hex = *s == 'x' || *s == 'X';
        if (hex)
            ++s;

        juce::uint32 code = 0;
        int digits = 0;
        for (; *s != ';'; ++s, ++digits)
        {
            const int digit =
                hex ? juce::CharacterFunctions::getHexDigitValue((juce::juce_wchar)(juce::uint8)*s)
                    : (*s >= '0' && *s <= '9' ? *s - '0' : -1);
            if (digit < 0 || digits >= (hex ? 6 : 7))
                return false;
            code = code * (hex ? 16u : 10u) + (juce::uint32)digit;
        }
        ++s;
        ++references;
        return digits > 0 && code != 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    }

    bool readAttributeValue()
    {
        const char quote = *s++;
        const char* start = s;
        const int referencesBefore = references;
        if (!skipCharacterData(quote))
            return false;

        referenceCost += (juce::int64)(references - referencesBefore) * (s - start);
        ++s;
        return referenceCost <= XmlLimits::maxAttributeReferenceCost;
    }

    bool readStartTag()
    {
        ++s;
        const auto name = readName();
        if (++elements > XmlLimits::maxElements)
            return false;

        attributeNames.clear();
        for (;;)
        {
            skipSpace();
            if (s[0] == '/' && s[1] == '>')
            {
                s += 2;
                return hasUniqueAttributeNames();
            }
            if (*s == '>')
            {
                ++s;
                openTags.push_back(name);
                return hasUniqueAttributeNames() && (int)openTags.size() <= XmlLimits::maxDepth;
            }
            if (!isNameChar(*s))
                return false;

            attributeNames.push_back(readName());
            if (attributeNames.back().substr(0, 7) == "base64:")
                hasBinaryAttributes = true;
            if (++attributes > XmlLimits::maxAttributes)
                return false;
            skipSpace();
            if (*s++ != '=')
                return false;
            skipSpace();
            if (*s != '"' && *s != '\'')
                return false;
            if (!readAttributeValue())
                return false;
        }
    }

    /** XML forbids repeating an attribute; the parser would keep both, and a value tree made from
        them reads one and writes back the other. */
    bool hasUniqueAttributeNames()
    {
        std::sort(attributeNames.begin(), attributeNames.end());
        return std::adjacent_find(attributeNames.begin(), attributeNames.end()) == attributeNames.end();
    }

    bool readEndTag()
    {
        s += 2;
        const auto name = readName();
        skipSpace();
        if (*s++ != '>' || openTags.empty() || openTags.back() != name)
            return false;
        openTags.pop_back();
        return true;
    }

    /** One piece of markup starting at '<'. No processing instructions: looking for the next child,
        the parser skips one like white space, then backs up to read any text after it as a text
        element, stops at the instruction and starts again, for ever. */
    bool readMarkup()
    {
        if (startsWith("</"))
            return readEndTag();
        if (startsWith("<!--"))
            return skipPast(4, "-->");
        if (startsWith("<![CDATA["))
            return !openTags.empty() && skipPast(9, "]]>");
        if (startsElement())
            return readStartTag();
        return false;
    }

    /** Character data up to the next '<'. */
    bool readText() { return skipCharacterData('<'); }

    /** Characters and references up to `end`, which is left unread; false at the end of the text. */
    bool skipCharacterData(char end)
    {
        while (*s != end)
        {
            if (*s == 0)
                return false;
            if (*s == '&')
            {
                if (!readReference())
                    return false;
            }
            else
                ++s;
        }
        return true;
    }

    const char* s;
    std::vector<std::string_view> openTags;
    std::vector<std::string_view> attributeNames;
    int elements = 0;
    int attributes = 0;
    int references = 0;
    juce::int64 referenceCost = 0;
};

/** Drops "base64:" attributes: juce::ValueTree::fromXml would allocate whatever byte count such a
    value claims (up to 2 GiB from a few bytes). No state of this plug-in has binary properties. */
void removeBinaryAttributes(juce::XmlElement& element)
{
    // Front to back: an earlier attribute of the same name would have been removed already, so the
    // first one of this name is the one at i.
    for (int i = 0, count = element.getNumAttributes(); i < count;)
    {
        const auto name = element.getAttributeName(i);
        if (name.startsWith("base64:"))
        {
            element.removeAttribute(name);
            --count;
        }
        else
            ++i;
    }

    for (auto* child : element.getChildIterator())
        removeBinaryAttributes(*child);
}
} // namespace

bool isValidUtf8(const juce::uint8* text, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const auto lead = text[i];
        int extra = 0;
        juce::uint8 low = 0x80, high = 0xbf; // allowed range of the first continuation byte

        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (size - i <= (size_t)extra)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const auto c = text[i + (size_t)k];
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xbf))
                return false;
        }
        i += (size_t)extra + 1;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parse(const void* data, size_t size)
{
    auto* bytes = static_cast<const juce::uint8*>(data);
    if (bytes == nullptr || size > XmlLimits::maxTextBytes)
        return nullptr;

    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    size = strnlen(reinterpret_cast<const char*>(bytes), size);
    if (size == 0 || !isValidUtf8(bytes, size))
        return nullptr;

    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(bytes), (int)size);

    XmlShapeCheck check(text.toRawUTF8());
    if (!check.isAcceptable())
        return nullptr;

    auto xml = juce::parseXML(text);
    if (xml != nullptr && check.hasBinaryAttributes)
        removeBinaryAttributes(*xml);
    return xml;
}

std::unique_ptr<juce::XmlElement> parse(const juce::File& file)
{
    juce::MemoryBlock content;
    if (!readRegularFile(file, XmlLimits::maxTextBytes, content))
        return nullptr;
    return parse(content.getData(), content.getSize());
}
} // namespace kestrune::boundedxml
