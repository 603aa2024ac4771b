#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace kestrune
{
/** Reads a stored number strictly (a parameter value, a setting): a number var, or a text that is
    wholly a decimal number (optional sign, digits with an optional point, optional exponent;
    surrounding white space allowed). Anything else, and any result that is NaN or infinite, gives
    nothing. Unlike juce::var's own conversion, "abc" is not 0 and "nan" or "1e999" are not numbers,
    and an exponent of any length is read exactly. */
std::optional<double> parseFiniteNumber(const juce::var& value);

/** Reads a number as a user types it into a value field: the decimal number at the start of the text
    (white space before it, an optional sign, a point or a comma as the decimal separator, an optional
    exponent), whatever follows it (a unit, a "%") left aside. A text that starts with no number reads
    as 0, as JUCE's reading of typed values has it; one that starts with "nan" or "inf", or a number
    beyond a double's range, reads as a value that is not finite, for the caller to refuse. */
double readTypedNumber(const juce::String& text);
} // namespace kestrune
