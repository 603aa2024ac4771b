// The embedded theme documents, the colour table built from them, the theme font, the typeface
// choice and the metrics.
#include "LookAndFeelTestSupport.h"

#include "lookandfeel/NightTheme.h"
#include "resources/VexaBinary.h"

#include <gtest/gtest.h>

#include <cmath>

using lnftest::DocumentLookAndFeel;
using lnftest::LogCapture;
using vexa::VexaLibLookAndFeel;

namespace
{
// One entry per colour the theme documents define: the dotted path in the document, the colour id
// it sets, and the ARGB each embedded document resolves to.
struct ThemeColour
{
    const char* path;
    int id;
    juce::uint32 classic;
    juce::uint32 night;
};

// Resolved colours of the two documents, written out by hand from their texts.
const ThemeColour themeColours[] = {
    {"background.background", 0x5000008, 0xFF141516, 0xFF111111},
    {"background.panel", 0x5000009, 0xFF32363A, 0xFF181818},
    {"elements.element", 0x5000001, 0xFF2F3337, 0xFF1C1C1C},
    {"elements.elementborder", 0x5000002, 0xFF23272B, 0xFF333333},
    {"elements.disabledelement", 0x5000003, 0xFF282C30, 0xFF1C1C1C},
    {"elements.disabledelementborder", 0x5000004, 0xFF23272B, 0xFF2F2F2F},
    {"text.text", 0x5000005, 0xFFC5C5C5, 0xFFCCCCCC},
    {"text.highlightedtext", 0x5000006, 0xFFEEEEEE, 0xFFDADADA},
    {"text.disabledtext", 0x5000007, 0xFF777777, 0xFF2F2F2F},
    {"text.pluginname", 0x8000053, 0xFFFFFFFF, 0xFFCCCCCC},
    {"slider.knob", 0x8000060, 0xFF2F3337, 0xFF1C1C1C},
    {"slider.border", 0x8000065, 0xFF23272B, 0xFF141414},
    {"slider.ring", 0x8000061, 0xFF2F3337, 0xFF1C1C1C},
    {"slider.dot", 0x8000062, 0xFFC5C5C5, 0xFFCCCCCC},
    {"slider.track", 0x8000063, 0xFF3470B7, 0xFF7D3DDC},
    {"slider.trackbackground", 0x8000064, 0xFF23272B, 0xFF111111},
    {"theme.primary", 0x5000000, 0xFF3470B7, 0xFF7D3DDC},
    {"theme.secondary", 0x8000017, 0xFFE03C26, 0xFFE03C26},
    {"theme.tertiary", 0x8000018, 0xFFE531E9, 0xFFE531E9},
    {"theme.warning", 0x8000010, 0xFFE0624C, 0xFFFF2255},
    {"correlationmeter.inphase", 0x8000070, 0xFF3470B7, 0xFF7D3DDC},
    {"correlationmeter.outofphase", 0x8000071, 0xFF941C1C, 0xFFDC3C63},
    {"correlationmeter.middle", 0x8000072, 0xFF2D2D2D, 0xFF111111},
    {"flock.predator", 0x8000080, 0xFFAA4500, 0xFFAA4500},
    {"pianoroll.blackrow", 0x8000093, 0xFF141516, 0xFF111111},
    {"pianoroll.whiterow", 0x8000092, 0xFF252627, 0xFF222222},
    {"pianoroll.blackkey", 0x8000091, 0xFF2F3337, 0xFF1C1C1C},
    {"pianoroll.whitekey", 0x8000090, 0xFFC5C5C5, 0xFFCCCCCC},
};

// Negative markers cannot clash with the positive ids in the copy table and stand for opaque white
// and fully transparent.
constexpr int white = -1;
constexpr int transparent = -2;

// Further ids and what they copy: a theme id, or white / transparent.
const std::pair<int, int> copiedColours[] = {
    {0x2000020, 0x8000010},
    {0x2000021, 0x5000000},
    {0x2000022, 0x5000009},
    {0x2000023, white},
    {0x8000021, 0x5000008},
    {0x8000020, 0x5000009},
    {0x2300030, 0x8000010},
    {0x2000000, 0x5000008},
    {0x2000002, 0x5000005},
    {0x2000001, 0x5000005},
    {0x2000003, 0x5000005},
    {0x2000030, 0x5000008},
    {0x2000031, 0x5000000},
    {0x2000032, 0x5000005},
    {0x2000041, 0x8000071},
    {0x2000040, 0x8000070},
    {0x2000042, 0x8000072},
    {0x2000043, 0x5000005},
    {0x2000044, 0x5000008},
    {0x2000050, 0x5000008},
    {0x2000051, 0x5000000},
    {0x2000052, 0x5000005},
    {0x2000053, 0x8000010},
    {0x2000061, 0x8000093},
    {0x2000060, 0x8000092},
    {0x2000062, 0x5000005},
    {0x2000070, 0x5000000},
    {0x2000091, 0x5000008},
    {0x2000090, 0x5000000},
    {0x2000080, 0x5000005},
    {0x2000081, 0x5000008},
    {0x2000100, 0x5000005},
    {0x2000110, 0x5000008},
    {0x2000111, 0x5000005},
    // JUCE's ids, by value.
    {0x1005700, 0x5000008},
    {0x1000101, 0x5000000},
    {0x1000100, 0x5000001},
    {0x1000103, 0x5000006},
    {0x1000102, 0x5000005},
    {0x1000281, 0x5000005},
    {0x1000284, 0x5000005},
    {0x1000283, transparent},
    {0x1000285, transparent},
    {0x1000200, 0x5000001},
    {0x1000201, 0x5000005},
    {0x1000202, 0x5000000},
    {0x1000203, 0x5000006},
    {0x1000205, 0x5000002},
    {0x1000206, 0x5000002},
    {0x1000204, 0x5000005},
    {0x1000a00, 0x5000005},
    {0x1000700, 0x5000001},
    {0x1000900, 0x5000008},
    {0x1000600, 0x5000005},
    {0x1000800, 0x5000006},
    {0x1000601, 0x5000006},
    {0x1001310, 0x5000002},
    {0x1001300, 0x5000001},
    {0x1001700, 0x5000002},
    {0x1001400, 0x5000006},
    {0x1001500, transparent},
    {0x1001600, 0x5000000},
    {0x1000400, 0x5000000},
    {0x1000401, 0x5000002},
    {0x1002800, 0x5000008},
    {0x1002810, 0x5000005},
    {0x1002820, 0x5000005},
    {0x1000500, 0x5000008},
    {0x1000503, 0x5000000},
    {0x1003810, 0x5000008},
    {0x1003830, 0x5000008},
    {0x1003800, 0x5000006},
    {0x1003820, 0x5000008},
    {0x1005000, 0x8000090},
    {0x1005001, 0x8000091},
    {0x1005002, 0x8000091},
    {0x1005004, 0x5000000},
    {0x1005005, 0x8000091},
    {0x1005006, transparent},
    {0x1001b00, 0x5000000},
    {0x1001c10, transparent},
    {0x1001c00, white},
    {0x1001900, 0x5000008},
    {0x1001a00, 0x5000000},
};

// Compares as ARGB so failures print plain numbers.
juce::uint32 argb(const VexaLibLookAndFeel& lookAndFeel, int id)
{
    return lookAndFeel.findColour(id).getARGB();
}

// Each copied id must equal whatever its source holds in the same look and feel, so the check
// works for any theme, including one that fell back to defaults.
void expectCopies(const VexaLibLookAndFeel& lookAndFeel)
{
    for (const auto& [id, source] : copiedColours)
    {
        // White becomes 0xFFFFFFFF and transparent zero in every channel.
        const auto expected = source == white         ? 0xFFFFFFFFu
                              : source == transparent ? 0x00000000u
                                                      : argb(lookAndFeel, source);
        EXPECT_EQ(argb(lookAndFeel, id), expected) << "colour id 0x" << std::hex << id;
    }

    // The keyboard's mouse-over colour is the primary colour made brighter by 0.4.
    const auto primary = lookAndFeel.findColour(0x5000000);
    // JUCE's brighter(amount) scales each channel's distance from 255 by 1 / (1 + amount); a
    // channel of 0 gives 255 - 255 / 1.4 = 72.86, truncated to 72, and the three-argument Colour
    // is opaque.
    const auto f = 1.0f / 1.4f;
    const auto brighter = [f](juce::uint8 c) { return (juce::uint8)(255 - f * (255 - c)); };
    EXPECT_EQ(
        argb(lookAndFeel, 0x1005003),
        juce::Colour(brighter(primary.getRed()), brighter(primary.getGreen()), brighter(primary.getBlue()))
            .getARGB());
}
} // namespace

// The sizes are exact byte counts, so any edit to a document must update them.
TEST(EmbeddedResources, ThemeDocumentsAreValidJsonOfTheExpectedSize)
{
    EXPECT_EQ(VexaBinary::Classic_jsonSize, 1625);
    EXPECT_EQ(VexaBinary::Night_jsonSize, 1686);

    for (auto [data, size, name] :
         {std::tuple{VexaBinary::Classic_json, VexaBinary::Classic_jsonSize, "Classic"},
          std::tuple{VexaBinary::Night_json, VexaBinary::Night_jsonSize, "Night"}})
    {
        juce::var parsed;
        // ASSERT stops the test if a document fails to parse, since the field checks below would
        // be meaningless.
        ASSERT_TRUE(juce::JSON::parse(juce::String::createStringFromData(data, size), parsed).wasOk());
        EXPECT_EQ(parsed["name"].toString(), juce::String(name));
        EXPECT_EQ(parsed["version"].toString(), "0.0.1");
        // Neither embedded document carries a metrics object.
        EXPECT_FALSE(parsed.hasProperty("metrics"));
    }
}

TEST(EmbeddedResources, IconsAreSinglePathSvgsWithoutFillThatParse)
{
    const std::tuple<const char*, int, const char*> icons[] = {
        {VexaBinary::check_svg, VexaBinary::check_svgSize, "check"},
        {VexaBinary::angledown_svg, VexaBinary::angledown_svgSize, "angledown"},
        {VexaBinary::angleup_svg, VexaBinary::angleup_svgSize, "angleup"},
        {VexaBinary::angleleft_svg, VexaBinary::angleleft_svgSize, "angleleft"},
        {VexaBinary::angleright_svg, VexaBinary::angleright_svgSize, "angleright"},
        {VexaBinary::tablelist_svg, VexaBinary::tablelist_svgSize, "tablelist"},
        {VexaBinary::save_svg, VexaBinary::save_svgSize, "save"},
        {VexaBinary::question_svg, VexaBinary::question_svgSize, "question"},
        {VexaBinary::cog_svg, VexaBinary::cog_svgSize, "cog"},
        {VexaBinary::poweroff_svg, VexaBinary::poweroff_svgSize, "poweroff"},
        {VexaBinary::link_svg, VexaBinary::link_svgSize, "link"},
        {VexaBinary::folder_svg, VexaBinary::folder_svgSize, "folder"},
    };

    for (const auto& [data, size, name] : icons)
    {
        SCOPED_TRACE(name);
        const auto text = juce::String::createStringFromData(data, size);
        // The viewBox must start at the origin.
        EXPECT_TRUE(text.startsWith("<svg"));
        EXPECT_TRUE(text.contains("viewBox=\"0 0 "));
        // No fill attribute anywhere, so the colour comes from whoever draws the icon.
        EXPECT_FALSE(text.contains("fill"));
        // indexOf equals lastIndexOf when "<path" occurs at most once; the zero case is caught by
        // the non-empty outline check below.
        EXPECT_EQ(text.indexOf("<path"), text.lastIndexOf("<path"));

        auto drawable = juce::Drawable::createFromImageData(data, (size_t)size);
        ASSERT_NE(drawable, nullptr);
        EXPECT_FALSE(drawable->getOutlineAsPath().getBounds().isEmpty());

        // Icons draw black until recoloured.
        auto image = lnftest::blankImage(16, 16, juce::Colours::white);
        {
            juce::Graphics g(image);
            // Drawn over white, any pure black pixel shows the default fill was used.
            drawable->drawWithin(g, {0.0f, 0.0f, 16.0f, 16.0f}, juce::RectanglePlacement::centred, 1.0f);
        }
        bool sawBlack = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                sawBlack = sawBlack || image.getPixelAt(x, y) == juce::Colours::black;
        EXPECT_TRUE(sawBlack);
    }
}

TEST(EmbeddedResources, FontsLoadAsTypefacesWithTheirOwnGlyphs)
{
    // Both typefaces are asked of the look and feel rather than the system.
    vexa::NightTheme lookAndFeel;
    auto nunito = lookAndFeel.getTypefaceForFont(juce::Font("Nunito", "Regular", 20.0f));
    auto vend = lookAndFeel.getTypefaceForFont(juce::Font("Vend", "Regular", 20.0f));
    ASSERT_NE(nunito, nullptr);
    ASSERT_NE(vend, nullptr);
    // The name "Vend" resolves to a typeface whose own name starts with "Vend Sans".
    EXPECT_TRUE(nunito->getName().startsWith("Nunito"));
    EXPECT_TRUE(vend->getName().startsWith("Vend Sans"));

    const juce::String text{"Drova Quen 1.1.0 - Threshold"};
    EXPECT_GT(juce::Font(nunito).withHeight(20.0f).getStringWidthFloat(text), 100.0f);
    EXPECT_GT(juce::Font(vend).withHeight(20.0f).getStringWidthFloat(text), 100.0f);
    // Different widths for the same text show two distinct typefaces came back.
    EXPECT_NE(juce::Font(nunito).withHeight(20.0f).getStringWidthFloat(text),
              juce::Font(vend).withHeight(20.0f).getStringWidthFloat(text));

    // Letters beyond plain ASCII are there too.
    for (auto typeface : {nunito, vend})
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        // The UTF-8 bytes encode two characters, so exactly two glyphs are expected, each with a
        // real outline.
        typeface->getGlyphPositions(juce::String(juce::CharPointer_UTF8("\xc3\xa9\xc5\x91")), glyphs,
                                    offsets);
        ASSERT_EQ(glyphs.size(), 2);
        for (auto glyph : glyphs)
        {
            juce::Path outline;
            EXPECT_TRUE(typeface->getOutlineForGlyph(glyph, outline));
            EXPECT_FALSE(outline.isEmpty()) << typeface->getName();
        }
    }
}

TEST(ThemeColours, EmbeddedDocumentsResolveToTheirColourTable)
{
    // The capture must exist before the look and feels are built to catch any warning during
    // construction.
    LogCapture log;
    const VexaLibLookAndFeel classic(vexa::Theme::Classic);
    const VexaLibLookAndFeel night(vexa::Theme::Night);

    for (const auto& colour : themeColours)
    {
        EXPECT_EQ(argb(classic, colour.id), colour.classic) << "Classic " << colour.path;
        EXPECT_EQ(argb(night, colour.id), colour.night) << "Night " << colour.path;
    }
    // A non-empty log prints every captured line.
    EXPECT_TRUE(log.getLines().isEmpty()) << log.getLines().joinIntoString("\n");

    expectCopies(classic);
    expectCopies(night);
}

TEST(ThemeColours, ThemeWithoutDocumentFallsBackEverywhere)
{
    // ClassicBig and two out-of-range values all have no embedded document.
    for (auto theme : {vexa::Theme::ClassicBig, static_cast<vexa::Theme>(5), static_cast<vexa::Theme>(-1)})
    {
        // A fresh capture per theme so each count starts from zero.
        LogCapture log;
        const VexaLibLookAndFeel lookAndFeel(theme);

        // 28 lines, as many as themeColours has entries, all with the same message.
        ASSERT_EQ(log.getLines().size(), 28);
        for (const auto& line : log.getLines())
            EXPECT_EQ(line, "Unable to find the theme colours section in theme file");

        // Every document colour takes the same fallback value.
        for (const auto& colour : themeColours)
            EXPECT_EQ(argb(lookAndFeel, colour.id), 0xFFFFFF00u) << colour.path;
        // Copies still follow their sources, which now hold the fallback.
        expectCopies(lookAndFeel);

        // Metric defaults used when there is no document.
        EXPECT_EQ(lookAndFeel.buttonDefaultWidth, 25);
        EXPECT_EQ(lookAndFeel.buttonDefaultHeight, 20);
        EXPECT_EQ(lookAndFeel.iconButtonExtraPadding, 0);
        EXPECT_EQ(lookAndFeel.topBarHeight, 38);
        EXPECT_FLOAT_EQ(lookAndFeel.cornerRadius, 2.5f);
        // No parsed document is kept.
        EXPECT_TRUE(lookAndFeel.themeJson.isVoid());
    }
}

TEST(ThemeColours, InvalidJsonBehavesAsNoDocument)
{
    LogCapture log;
    // The text ends inside an unterminated string and open objects.
    const DocumentLookAndFeel lookAndFeel("{\"colours\": {\"text\": {\"text\": \"ffffff\"");
    // The failed parse produces the same 28 lines and fallback colours as having no document.
    EXPECT_EQ(log.getLines().size(), 28);
    EXPECT_EQ(argb(lookAndFeel, VexaLibLookAndFeel::textColourId), 0xFFFFFF00u);
}

TEST(ThemeColours, OtherJuceColoursKeepTheDarkScheme)
{
    const VexaLibLookAndFeel lookAndFeel(vexa::Theme::Classic);
    // Ids absent from both tables must match a plain LookAndFeel_V4.
    const juce::LookAndFeel_V4 reference;
    for (int id : {(int)juce::ToggleButton::tickColourId, (int)juce::AlertWindow::backgroundColourId,
                   (int)juce::ComboBox::backgroundColourId, (int)juce::Slider::rotarySliderFillColourId})
        EXPECT_EQ(lookAndFeel.findColour(id), reference.findColour(id)) << std::hex << id;
}

TEST(ThemeColours, ComponentColourWinsOverTheTheme)
{
    const VexaLibLookAndFeel lookAndFeel(vexa::Theme::Classic);
    lnftest::Box box(10, 10);
    // The cast is needed only because setLookAndFeel takes a non-const pointer.
    box.setLookAndFeel(const_cast<VexaLibLookAndFeel*>(&lookAndFeel));
    // Before any override the box reports the theme's value.
    EXPECT_EQ(box.findColour(0x2000020).getARGB(), 0xFFE0624Cu);
    box.setColour(0x2000020, juce::Colours::hotpink);
    EXPECT_EQ(box.findColour(0x2000020), juce::Colours::hotpink);
    // Detached before the look and feel goes out of scope.
    box.setLookAndFeel(nullptr);
}

//==============================================================================
TEST(ThemeFont, HeightsNamesAndKerningOfEachTheme)
{
    struct Case
    {
        vexa::Theme theme;
        const char* name;
        float scale;
        float kerning;
    };
    // Each theme's typeface name, the factor applied to the requested height, and its extra
    // kerning.
    const Case cases[] = {{vexa::Theme::Classic, "Nunito", 1.7f, -0.027f},
                          {vexa::Theme::Night, "Vend", 2.0f, -0.017f},
                          {vexa::Theme::ClassicBig, "Nunito", 1.6f, -0.027f}};

    for (const auto& c : cases)
    {
        const VexaLibLookAndFeel lookAndFeel(c.theme);
        for (float height : {8.0f, 10.0f})
        {
            const auto font = lookAndFeel.getThemeFont(height);
            EXPECT_EQ(font.getTypefaceName(), c.name);
            EXPECT_EQ(font.getTypefaceStyle(), "Regular");
            // At height 10, Classic gives 17, Night 20 and ClassicBig 16.
            EXPECT_NEAR(font.getHeight(), height * c.scale, 1.0e-4f);
            EXPECT_FLOAT_EQ(font.getExtraKerningFactor(), c.kerning);
        }
    }
}

TEST(ThemeFont, HeightIsLimitedAndNeverNonFinite)
{
    const VexaLibLookAndFeel classic(vexa::Theme::Classic);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // Results are held between 0.1 and 10000: NaN and minus infinity go to the low end, infinity
    // and 1e9 (times 1.7) to the high end.
    const std::pair<float, float> cases[] = {{0.0f, 0.1f},    {-5.0f, 0.1f}, {1.0e9f, 10000.0f},
                                             {inf, 10000.0f}, {-inf, 0.1f},  {nan, 0.1f}};
    for (const auto& [requested, expected] : cases)
        EXPECT_FLOAT_EQ(classic.getThemeFont(requested).getHeight(), expected) << requested;

    // Scale 0 gives height 0, raised to 0.1; with no name the typeface stays Nunito, and the
    // kerning is taken as written.
    const DocumentLookAndFeel zeroScale(R"({"font": {"scale": 0, "kerning": 0.1}})");
    EXPECT_FLOAT_EQ(zeroScale.getThemeFont(10.0f).getHeight(), 0.1f);
    EXPECT_EQ(zeroScale.getThemeFont(10.0f).getTypefaceName(), "Nunito");
    EXPECT_FLOAT_EQ(zeroScale.getThemeFont(10.0f).getExtraKerningFactor(), 0.1f);

    // 1e999 lies beyond double range; whatever the parser makes of it, height and kerning must
    // stay finite, even for a requested height of 0.
    const DocumentLookAndFeel hugeScale(R"({"font": {"name": "Vend", "scale": 1e999, "kerning": -1e999}})");
    EXPECT_TRUE(std::isfinite(hugeScale.getThemeFont(10.0f).getHeight()));
    EXPECT_TRUE(std::isfinite(hugeScale.getThemeFont(10.0f).getExtraKerningFactor()));
    EXPECT_TRUE(std::isfinite(hugeScale.getThemeFont(0.0f).getHeight()));
}

TEST(ThemeFont, OnlyTheExactNameVendGetsVendSans)
{
    VexaLibLookAndFeel lookAndFeel(vexa::Theme::Classic);
    const auto vend = lookAndFeel.getTypefaceForFont(juce::Font("Vend", "Regular", 10.0f));
    const auto nunito = lookAndFeel.getTypefaceForFont(juce::Font("Nunito", "Regular", 10.0f));
    ASSERT_NE(vend, nullptr);
    ASSERT_NE(nunito, nullptr);
    EXPECT_NE(vend->getName(), nunito->getName());

    // Other letter cases, an empty name, JUCE's default font and Nunito in another style all
    // resolve to the Nunito typeface.
    for (const auto& font :
         {juce::Font("vend", "Regular", 10.0f), juce::Font("VEND", "Bold", 10.0f), juce::Font(10.0f),
          juce::Font("Nunito", "Italic", 10.0f), juce::Font("", "", 10.0f)})
        EXPECT_EQ(lookAndFeel.getTypefaceForFont(font)->getName(), nunito->getName())
            << font.getTypefaceName();

    // With the exact name, the style does not matter.
    EXPECT_EQ(lookAndFeel.getTypefaceForFont(juce::Font("Vend", "Bold Italic", 10.0f))->getName(),
              vend->getName());
}

//==============================================================================
TEST(ThemeMetrics, ReadFromTheDocumentWithDefaultsForWhatIsMissing)
{
    struct Case
    {
        const char* document;
        int width, height, padding, topBar;
    };
    // Missing keys take the defaults 25, 20, 0 and 38. Fractions truncate toward zero (30.9 to 30,
    // -4.7 to -4), a topbar that is a number rather than an object is ignored, and values beyond
    // int are clamped to its limits, written as -2147483647 - 1 because 2147483648 is no int
    // literal.
    const Case cases[] = {
        {R"({})", 25, 20, 0, 38},
        {R"({"metrics": {"button": {"defaultWidth": 31}}})", 31, 20, 0, 38},
        {R"({"metrics": {"button": {"defaultWidth": 30.9, "defaultHeight": -4.7}}})", 30, -4, 0, 38},
        {R"({"metrics": {"button": {"defaultWidth": 30, "defaultHeight": 22, "iconButtonExtraPadding": 3},
             "topbar": {"height": 44}}})",
         30, 22, 3, 44},
        {R"({"metrics": {"topbar": 12}})", 25, 20, 0, 38},
        {R"({"metrics": {"button": {"defaultWidth": 1e300, "defaultHeight": -1e300}}})", 2147483647,
         -2147483647 - 1, 0, 38},
        {R"({"metrics": {"button": {"iconButtonExtraPadding": 99999999999}, "topbar": {"height": -99999999999}}})",
         25, 20, 2147483647, -2147483647 - 1},
    };

    for (const auto& c : cases)
    {
        // Built from the given text alone, so only that document shapes the metrics.
        const DocumentLookAndFeel lookAndFeel(c.document);
        EXPECT_EQ(lookAndFeel.buttonDefaultWidth, c.width) << c.document;
        EXPECT_EQ(lookAndFeel.buttonDefaultHeight, c.height) << c.document;
        EXPECT_EQ(lookAndFeel.iconButtonExtraPadding, c.padding) << c.document;
        EXPECT_EQ(lookAndFeel.topBarHeight, c.topBar) << c.document;
    }
}
