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
} // namespace kestrune
