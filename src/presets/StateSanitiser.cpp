#include "StateSanitiser.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kestrune
{
namespace
{
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};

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

int sanitiseParameterState(juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    int changed = 0;

    for (auto child : state)
    {
        // JUCE connects a parameter to any child whose "id" names it, whatever the child's type.
        if (!child.hasProperty(valueProperty))
            continue;

        auto* parameter = parameters.getParameter(child.getProperty(idProperty).toString());
        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto number = parseFiniteNumber(child.getProperty(valueProperty));

        if (!number.has_value())
        {
            // Keep what the parameter has rather than guess a value for it.
            child.setProperty(valueProperty, parameter->convertFrom0to1(parameter->getValue()), nullptr);
            ++changed;
        }
        else if (*number < range.start || *number > range.end)
        {
            child.setProperty(valueProperty, juce::jlimit((double)range.start, (double)range.end, *number),
                              nullptr);
            ++changed;
        }
        else if (child.getProperty(valueProperty).isString())
        {
            // The same value as a number: the value tree state would read the text again with
            // juce::String's reader.
            child.setProperty(valueProperty, *number, nullptr);
        }
    }

    return changed;
}
} // namespace kestrune
