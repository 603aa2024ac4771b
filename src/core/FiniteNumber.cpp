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

// Optional sign, digits with an optional point (at least one digit), optional exponent; nothing else.
bool isDecimalNumberText(const juce::String& text)
{
    auto p = text.getCharPointer();

    if (*p == '+' || *p == '-')
        ++p;

    int digits = 0;
    for (; isAsciiDigit(*p); ++p)
        ++digits;

    if (*p == '.')
        for (++p; isAsciiDigit(*p); ++p)
            ++digits;

    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;

        int exponentDigits = 0;
        for (; isAsciiDigit(*p); ++p)
            ++exponentDigits;

        if (exponentDigits == 0)
            return false;
    }

    return p.isEmpty();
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
} // namespace kestrune
