#include "FiniteNumber.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kestrune
{
namespace
{
bool isAsciiDigit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// The end of the decimal number that starts at `start`: optional sign, digits with an optional point
// (at least one digit), an optional exponent (taken only with its digits). `start` itself when no
// number starts there.
juce::String::CharPointerType endOfDecimalNumber(const juce::String::CharPointerType start)
{
    auto p = start;

    if (*p == '+' || *p == '-')
        ++p;

    int digits = 0;
    for (; isAsciiDigit(*p); ++p)
        ++digits;

    if (*p == '.')
        for (++p; isAsciiDigit(*p); ++p)
            ++digits;

    if (digits == 0)
        return start;

    if (*p == 'e' || *p == 'E')
    {
        auto exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;

        if (isAsciiDigit(*exponent))
        {
            while (isAsciiDigit(*exponent))
                ++exponent;
            p = exponent;
        }
    }

    return p;
}

// A decimal number and nothing else.
bool isDecimalNumberText(const juce::String& text)
{
    const auto start = text.getCharPointer();
    const auto end = endOfDecimalNumber(start);
    return end != start && end.isEmpty();
}

/** The value of a text isDecimalNumberText accepts. juce::String::getDoubleValue overflows an int on
    an exponent of ten digits or more and drops digits of a long fraction; the C library reads any
    length exactly, here with "C" number formats whatever locale the host has set. */
double readDecimalNumber(const juce::String& text)
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
    if (cLocale == locale_t{})
        return std::numeric_limits<double>::quiet_NaN();
    return strtod_l(text.toRawUTF8(), nullptr, cLocale);
}
} // namespace

std::optional<double> parseFiniteNumber(const juce::var& value)
{
    double number = 0.0;

    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        number = static_cast<double>(value);
    }
    else if (value.isString())
    {
        const auto text = value.toString().trim();
        if (!isDecimalNumberText(text))
            return std::nullopt;
        number = readDecimalNumber(text);
    }
    else
    {
        return std::nullopt;
    }

    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

double readTypedNumber(const juce::String& typed)
{
    const auto text = typed.trimStart().replaceCharacter(',', '.');
    const auto start = text.getCharPointer();

    if (const auto end = endOfDecimalNumber(start); end != start)
        return readDecimalNumber(juce::String(start, end));

    auto afterSign = start;
    if (*afterSign == '+' || *afterSign == '-')
        ++afterSign;
    const juce::String word(afterSign);
    if (word.startsWithIgnoreCase("nan") || word.startsWithIgnoreCase("inf"))
        return std::numeric_limits<double>::quiet_NaN();

    return 0.0;
}
} // namespace kestrune
