/*
 * Checks parseFiniteNumber and sanitiseParameterState. The parser accepts a var that holds a
 * number or decimal text with optional surrounding spaces, sign and exponent, and rejects anything
 * non-finite, partial or non-numeric. The sanitiser walks a parsed state tree against a real
 * processor's parameters, keeps the current value where the stored one is not a finite number,
 * clamps to the parameter's range, and returns a count.
 */
#include "PresetTestSupport.h"
#include "core/FiniteNumber.h"
#include "presets/StateSanitiser.h"

#include <cmath>
#include <limits>

using kestrune::parseFiniteNumber;
using kestrune::sanitiseParameterState;

TEST(ParseFiniteNumber, AcceptsOnlyWholeFiniteDecimalNumbers)
{
    // Exponents with many digits and long mantissas must still give the right value; an exponent
    // that underflows gives zero and is accepted.
    const std::pair<juce::var, double> numbers[] = {
        {"0.5", 0.5},
        {"-3", -3.0},
        {" 2.5e1 ", 25.0},
        {"1E-2", 0.01},
        {"+4", 4.0},
        {".5", 0.5},
        {"7.", 7.0},
        {"-0.0", 0.0},
        // Exponents beyond an int, fractions beyond a double's digits.
        {"1e0000000000000000000001", 10.0},
        {"1e-4294967295", 0.0},
        {"0." + juce::String::repeatedString("0", 400) + "5e401", 5.0},
        {"0.000000000000000000000025", 2.5e-23},
        {juce::var(3), 3.0},
        {juce::var(-1.25), -1.25},
        {juce::var(true), 1.0},
        {juce::var((juce::int64)5), 5.0}};
    for (const auto& [input, expected] : numbers)
    {
        const auto parsed = parseFiniteNumber(input);
        ASSERT_TRUE(parsed.has_value()) << input.toString();
        EXPECT_DOUBLE_EQ(*parsed, expected) << input.toString();
    }

    // An exponent that overflows to infinity is rejected, as are hex, units, a comma separator, a
    // space after the sign, a void var and an array.
    const juce::var rejected[] = {"nan",
                                  "NaN",
                                  "-nan",
                                  "inf",
                                  "-inf",
                                  "Infinity",
                                  "1e999",
                                  "-1e999",
                                  "1e4294967297",
                                  "1e12345678901234567890",
                                  "abc",
                                  "",
                                  "   ",
                                  "1.2.3",
                                  "0x10",
                                  "5dB",
                                  ".",
                                  "-",
                                  "e5",
                                  "1e",
                                  "1e+",
                                  "1,5",
                                  "- 1",
                                  juce::var(std::numeric_limits<double>::quiet_NaN()),
                                  juce::var(std::numeric_limits<double>::infinity()),
                                  juce::var(),
                                  juce::var(juce::Array<juce::var>{1.0})};
    for (const auto& input : rejected)
        EXPECT_FALSE(parseFiniteNumber(input).has_value()) << "'" << input.toString() << "'";
}

class SanitiseParameterState : public presettest::PresetFolderTest
{
};

TEST_F(SanitiseParameterState, KeepsCurrentValuesForNonNumbersAndClampsTheRange)
{
    // Values are set first so a kept current value can be told apart from a default.
    BrinzelAudioProcessor processor;
    presettest::setParameterValue(processor, "threshold", -3.0f);
    presettest::setParameterValue(processor, "shape", 0.25f);

    auto state = juce::ValueTree::fromXml(R"(<drovaquen version="1.1.0">
        <PARAM id="threshold" value="nan"/>
        <PARAM id="shape" value=" inf"/>
        <PARAM id="in_gain" value="40"/>
        <PARAM id="out_gain" value="-2.5"/>
        <PARAM id="link" value="-1"/>
        <PARAM id="enable"/>
        <PARAM id="unknown" value="nan"/>
        <OTHER id="threshold" value="nan"/>
    </drovaquen>)");
    ASSERT_TRUE(state.isValid());

    // The 5 counts threshold, shape, in_gain, link and the OTHER child; rewriting out_gain's text
    // as a number is not counted.
    EXPECT_EQ(sanitiseParameterState(state, processor.valueTreeState), 5);

    auto stored = [&state](const char* id) { return state.getChildWithProperty("id", id)["value"]; };
    EXPECT_DOUBLE_EQ((double)stored("threshold"), -3.0);
    EXPECT_DOUBLE_EQ((double)stored("shape"), 0.25);
    // 40 lies above in_gain's range and becomes its maximum, 18.
    EXPECT_DOUBLE_EQ((double)stored("in_gain"), 18.0);
    // The same value, as a number: JUCE would read the text with its own overflowing reader.
    EXPECT_TRUE(stored("out_gain").isDouble());
    EXPECT_DOUBLE_EQ((double)stored("out_gain"), -2.5);
    // -1 lies below link's range and becomes 0.
    EXPECT_DOUBLE_EQ((double)stored("link"), 0.0);
    // A child without a value gets none added.
    EXPECT_FALSE(state.getChildWithProperty("id", "enable").hasProperty("value"));
    // A child whose id names no parameter keeps its text unchanged.
    EXPECT_EQ(stored("unknown").toString(), "nan");
    // JUCE connects any child whose "id" names a parameter, so such a child is checked too.
    EXPECT_DOUBLE_EQ((double)state.getChildWithName("OTHER")["value"], -3.0);
}
