// Colour texts, variables, modifiers and dotted paths of the theme document format.
#include "LookAndFeelTestSupport.h"

#include <gtest/gtest.h>

using lnftest::DocumentLookAndFeel;
using lnftest::LogCapture;

namespace
{
// Independent references for the two modifiers: f = 1 / (1 + amount), single precision, truncated.
juce::Colour brighterReference(juce::uint32 rgb, float amount)
{
    // Mirrors the brighter rule with arithmetic of its own: each channel moves toward 255 by the
    // factor f, and the cast truncates. For example, 0xCC (204) at amount 0.4 gives f ≈ 0.7143,
    // then 255 − 0.7143 × 51 ≈ 218.57, so 218 (0xDA), which is the value group.textBrighter
    // expects.
    const float f = 1.0f / (1.0f + amount);
    const auto channel = [f](juce::uint32 c) { return (juce::uint8)(255.0f - f * (255.0f - (float)c)); };
    // Channels are taken from a 0xRRGGBB value, and the three-channel Colour constructor makes the
    // result opaque, so it compares equal by ARGB to the document's colours.
    return juce::Colour(channel((rgb >> 16) & 0xFF), channel((rgb >> 8) & 0xFF), channel(rgb & 0xFF));
}

juce::Colour darkerReference(juce::uint32 rgb, float amount)
{
    // Darker scales each channel down by the same f. For example, 0x1C (28) at amount 0.4 gives 28
    // × 0.7143 = 20, so 0x14, as group.elementDarker expects.
    const float f = 1.0f / (1.0f + amount);
    const auto channel = [f](juce::uint32 c) { return (juce::uint8)((float)c * f); };
    return juce::Colour(channel((rgb >> 16) & 0xFF), channel((rgb >> 8) & 0xFF), channel(rgb & 0xFF));
}

// These are the fallbacks the tables expect: orange for colour text that does not parse, blue for
// an undefined variable, green for a path that does not end at a string, yellow when the colours
// section is missing, and red when the variables section is missing.
const juce::Colour orange{0xFFFFA500};
const juce::Colour blue{0xFF0000FF};
const juce::Colour red{0xFFFF0000};
const juce::Colour green{0xFF008000};
const juce::Colour yellow{0xFFFFFF00};

// One document for every lookup case; its variables cover the cases of the embedded documents.
const char* const document = R"({
    "variables": {"background": "141516", "element": "1c1c1c", "text": "cccccc", "mixed": "AbCdEf",
                  "indirect": "$text", "hashed": "#cccccc"},
    "colours": {
        "group": {"plain": "3470B7", "lower": "abcdef", "upper": "ABCDEF", "mixed": "$mixed",
                  "bg": "$background brighter 0.08", "elementDarker": "$element darker 0.4",
                  "textBrighter": "$text brighter 0.4", "noAmount": "$text brighter", "noAmountDarker": "$text darker",
                  "twoBlanks": "$text  brighter", "hexWithModifier": "cccccc brighter", "hash": "#cccccc",
                  "five": "ccccc", "seven": "ccccccc", "nonHex": "cccgcc", "empty": "",
                  "indirect": "$indirect", "indirectDarker": "$indirect darker", "undefined": "$nothing",
                  "undefinedBrighter": "$nothing brighter 1", "unknownModifier": "$text sideways 3",
                  "capitalModifier": "$text Brighter", "dollars": "$$te$xt", "onlyDollar": "$",
                  "negativeAmount": "$text brighter -0.5", "number": 42, "nested": {"deep": "112233"}},
        "other": {"key": "445566"}
    }
})";

// One row pairs the dotted path looked up with the ARGB it must give and the single log line it
// must leave.
struct LookupCase
{
    const char* path;
    juce::Colour expected;
    const char* logLine; // nullptr: nothing logged
};
} // namespace

TEST(ColourLookup, TextsVariablesModifiersAndPaths)
{
    // A variable's value is used as colour text without a second lookup, so "$indirect" yields the
    // invalid text "$text" and its orange fallback. A modifier still applies to a fallback, as in
    // indirectDarker and undefinedBrighter. A modifier with no amount is expected to act as 0.4.
    // Unknown or capitalised modifiers, and a modifier after two blanks, leave the colour
    // unchanged without logging.
    const LookupCase cases[] = {
        {"group.plain", juce::Colour(0xFF3470B7), nullptr},
        {"group.lower", juce::Colour(0xFFABCDEF), nullptr},
        {"group.upper", juce::Colour(0xFFABCDEF), nullptr},
        {"group.mixed", juce::Colour(0xFFABCDEF), nullptr},
        {"group.bg", juce::Colour(0xFF252627), nullptr},
        {"group.elementDarker", juce::Colour(0xFF141414), nullptr},
        {"group.textBrighter", juce::Colour(0xFFDADADA), nullptr},
        {"group.noAmount", brighterReference(0xCCCCCC, 0.4f), nullptr},
        {"group.noAmountDarker", darkerReference(0xCCCCCC, 0.4f), nullptr},
        {"group.twoBlanks", juce::Colour(0xFFCCCCCC), nullptr},
        {"group.hexWithModifier", orange, "The colour 'cccccc brighter' appears to be invalid"},
        {"group.hash", orange, "The colour '#cccccc' appears to be invalid"},
        {"group.five", orange, "The colour 'ccccc' appears to be invalid"},
        {"group.seven", orange, "The colour 'ccccccc' appears to be invalid"},
        {"group.nonHex", orange, "The colour 'cccgcc' appears to be invalid"},
        {"group.empty", orange, "The colour '' appears to be invalid"},
        {"group.indirect", orange, "The colour '$text' appears to be invalid"},
        {"group.indirectDarker", darkerReference(0xFFA500, 0.4f), "The colour '$text' appears to be invalid"},
        {"group.undefined", blue, "Unable to find variable 'nothing' in theme file"},
        {"group.undefinedBrighter", brighterReference(0x0000FF, 1.0f),
         "Unable to find variable 'nothing' in theme file"},
        {"group.unknownModifier", juce::Colour(0xFFCCCCCC), nullptr},
        {"group.capitalModifier", juce::Colour(0xFFCCCCCC), nullptr},
        {"group.dollars", juce::Colour(0xFFCCCCCC), nullptr},
        {"group.onlyDollar", blue, "Unable to find variable '' in theme file"},
        // A negative amount has no meaning for either modifier: the colour stays as it is.
        {"group.negativeAmount", juce::Colour(0xFFCCCCCC), nullptr},
        // A name that is not there is skipped, and the search goes on at the same level.
        {"group.nothing.plain", juce::Colour(0xFF3470B7), nullptr},
        {"nothing.other.key", juce::Colour(0xFF445566), nullptr},
        {"group..plain", juce::Colour(0xFF3470B7), nullptr},
        // A string ends the lookup whatever follows.
        {"group.plain.more.elements", juce::Colour(0xFF3470B7), nullptr},
        {"group.nested.deep", juce::Colour(0xFF112233), nullptr},
        {"group.number", green, "Unable to find the  colour 'group.number' section in theme file"},
        {"group.nested", green, "Unable to find the  colour 'group.nested' section in theme file"},
        {"group", green, "Unable to find the  colour 'group' section in theme file"},
        {"", green, "Unable to find the  colour '' section in theme file"},
        {"...", green, "Unable to find the  colour '...' section in theme file"},
    };

    // One look and feel serves every row, so a lookup must not change what later rows return.
    DocumentLookAndFeel lookAndFeel(document);
    for (const auto& c : cases)
    {
        // A fresh capture for each row keeps each row's log lines apart from the others.
        LogCapture log;
        EXPECT_EQ(lookAndFeel.getThemeColour(c.path).getARGB(), c.expected.getARGB()) << c.path;
        // Joining with " | " makes an extra log line fail the comparison, not only a wrong first
        // line.
        if (c.logLine == nullptr)
            EXPECT_TRUE(log.getLines().isEmpty()) << c.path << ": " << log.getLines().joinIntoString(" | ");
        else
            EXPECT_EQ(log.getLines().joinIntoString(" | "), juce::String(c.logLine)) << c.path;
    }
}

TEST(ColourLookup, MissingSectionsGiveTheirFallbackColours)
{
    {
        // Without a colours section, the lookup falls back to yellow and logs only that the
        // section is missing.
        DocumentLookAndFeel noColours(R"({"variables": {"text": "cccccc"}})");
        LogCapture log;
        EXPECT_EQ(noColours.getThemeColour("text.text"), yellow);
        EXPECT_EQ(log.getLines().joinIntoString(" | "),
                  "Unable to find the theme colours section in theme file");
    }
    {
        // Without a variables section, each lookup that uses a variable logs the missing section
        // again, so two lookups leave two identical lines. The darker modifier on a.c still
        // applies to the red fallback.
        DocumentLookAndFeel noVariables(R"({"colours": {"a": {"b": "$text", "c": "$text darker"}}})");
        LogCapture log;
        EXPECT_EQ(noVariables.getThemeColour("a.b"), red);
        EXPECT_EQ(noVariables.getThemeColour("a.c"), darkerReference(0xFF0000, 0.4f));
        EXPECT_EQ(log.getLines().joinIntoString(" | "),
                  "Unable to find the theme variables section in theme file | "
                  "Unable to find the theme variables section in theme file");
    }
    {
        // A document that is valid JSON but not an object.
        DocumentLookAndFeel notAnObject("[1, 2, 3]");
        LogCapture log;
        EXPECT_EQ(notAnObject.getThemeColour("a.b"), yellow);
        // For a document that is an array, only the number of log lines is checked, not their
        // text.
        EXPECT_EQ(log.getLines().size(), 1);
    }
}

TEST(ColourLookup, ParseColourAcceptsExactlySixHexDigits)
{
    // Exactly six hex digits, in either case, parse to an opaque colour. A hash, a blank, a 0x
    // prefix, eight digits, an empty text or a non-hex letter all give 0xFFFFA500, the same value
    // as orange.
    const std::pair<const char*, juce::uint32> cases[] = {
        {"000000", 0xFF000000},   {"ffffff", 0xFFFFFFFF}, {"FfEe01", 0xFFFFEE01}, {"0a0B0c", 0xFF0A0B0C},
        {"#00000", 0xFFFFA500},   {" 00000", 0xFFFFA500}, {"00000 ", 0xFFFFA500}, {"0x0000", 0xFFFFA500},
        {"ff00ff00", 0xFFFFA500}, {"", 0xFFFFA500},       {"gggggg", 0xFFFFA500},
    };
    for (const auto& [text, expected] : cases)
    {
        LogCapture log;
        EXPECT_EQ(vexa::VexaLibLookAndFeel::parseColour(text).getARGB(), expected) << text;
        // A text that falls back must log exactly one line, and a text that parses must log none.
        EXPECT_EQ(log.getLines().size(), expected == 0xFFFFA500 ? 1 : 0) << text;
    }
}
