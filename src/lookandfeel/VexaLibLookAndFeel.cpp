/*
 * Builds a look and feel from a JSON theme document and paints a few shared library parts with it.
 * The constructor parses the document, resolves each dotted colour path (plain six-digit hex, or a
 * "$variable" with an optional brighter/darker modifier) into the class's own colour ids, and then
 * copies those onto library and JUCE component ids. Next it reads button and top-bar metrics and
 * sends a change message. Fonts come from two embedded typefaces held once per process, and the
 * tick shape from a once-parsed embedded icon. Music grid lines are drawn from position lists
 * whose length is capped.
 */
#include "lookandfeel/VexaLibLookAndFeel.h"

#include "resources/VexaBinary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vexa
{
namespace
{
// Colours returned in place of a real one when a lookup fails, one per failure kind, so each kind
// of fault can be told apart on screen; each failure is also logged.
const juce::Colour noColoursSectionColour{0xFFFFFF00};
const juce::Colour pathNotFoundColour{0xFF008000};
const juce::Colour noVariablesSectionColour{0xFFFF0000};
const juce::Colour variableNotFoundColour{0xFF0000FF};
const juce::Colour invalidColour{0xFFFFA500};

// Used by getThemeFont when the theme has no "font" section or one of its keys is missing or not
// finite; the modifier amount applies when a "$variable modifier" entry gives no amount.
const juce::String defaultFontName{"Nunito"};
constexpr float defaultFontScale = 1.6f;
constexpr float defaultFontKerning = -0.027f;
constexpr float defaultModifierAmount = 0.4f;

// Classic and Night read their embedded JSON; ClassicBig has no embedded document of its own here
// and gets an empty text.
juce::String themeDocumentText(Theme theme)
{
    switch (theme)
    {
    case Theme::Classic:
        return juce::String::createStringFromData(VexaBinary::Classic_json, VexaBinary::Classic_jsonSize);
    case Theme::Night:
        return juce::String::createStringFromData(VexaBinary::Night_json, VexaBinary::Night_jsonSize);
    case Theme::ClassicBig:
        break;
    }
    return {};
}

// An empty name is never a member; asking for it would make an invalid identifier.
bool hasMember(const juce::var& object, const juce::String& name)
{
    return name.isNotEmpty() && object.hasProperty(juce::Identifier(name));
}

// The JSON integer conversion (truncation toward zero), limited to what an int can hold.
int toIntTruncated(const juce::var& value, int fallback)
{
    // Doubles and 64-bit integers are clamped before the cast, so 3.9 gives 3, -2.7 gives -2, 1e12
    // gives the int maximum and infinities clamp to the ends; only NaN returns the fallback. Other
    // kinds use var's own int conversion.
    if (value.isDouble() || value.isInt64())
    {
        const auto number = static_cast<double>(value);
        if (std::isnan(number))
            return fallback;
        return static_cast<int>(
            juce::jlimit<double>(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), number));
    }
    return static_cast<int>(value);
}

float toFiniteFloat(const juce::var& value, float fallback)
{
    // NaN, infinities and numbers beyond float range (such as 1e40) all give the fallback, so the
    // cast to float never overflows.
    const auto number = static_cast<double>(value);
    if (!std::isfinite(number) || std::abs(number) > std::numeric_limits<float>::max())
        return fallback;
    return static_cast<float>(number);
}

juce::Typeface::Ptr createTypeface(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}

// Both embedded typefaces are immutable and shared through reference counts, so one of each is
// enough for the process. They are released at JUCE's shutdown, with the other typeface caches.
class EmbeddedTypefaces : public juce::DeletedAtShutdown
{
public:
    // Resets the singleton's stored pointer so that it no longer refers to the deleted object.
    ~EmbeddedTypefaces() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr nunitoSemiBold =
        createTypeface(VexaBinary::NunitoSemiBold_ttf, VexaBinary::NunitoSemiBold_ttfSize);
    const juce::Typeface::Ptr vendSansSemiBold =
        createTypeface(VexaBinary::VendSansSemiBold_ttf, VexaBinary::VendSansSemiBold_ttfSize);

    // The false argument lets the singleton be made again if it is asked for after deletion.
    JUCE_DECLARE_SINGLETON(EmbeddedTypefaces, false)
};

JUCE_IMPLEMENT_SINGLETON(EmbeddedTypefaces)

// The check icon's outline at its own size. Parsing the icon takes far longer than scaling it, and
// toggle buttons and menus ask for the tick on every paint.
const juce::Path& checkIconOutline()
{
    // A function-local static is initialised once, even with concurrent first calls. If the SVG
    // fails to parse, the outline is empty and getTickShape then returns no tick.
    static const juce::Path outline = []
    {
        auto drawable = juce::Drawable::createFromImageData(VexaBinary::check_svg,
                                                            static_cast<size_t>(VexaBinary::check_svgSize));
        return drawable != nullptr ? drawable->getOutlineAsPath() : juce::Path();
    }();
    return outline;
}

bool isFinite(juce::Rectangle<float> r)
{
    return std::isfinite(r.getX()) && std::isfinite(r.getY()) && std::isfinite(r.getWidth()) &&
           std::isfinite(r.getHeight());
}

// A grid denser than this is not drawn: its lines could not be told apart, and building the
// position lists would take unbounded time.
constexpr double maxGridLinesPerList = 65536.0;

// Positions k x multiple beats (k = 0, 1, 2, ...), rounded to whole ticks, while a running float
// sum of the steps stays below the length; the first position is always made.
std::vector<int> gridPositions(int lengthInTicks, float beat, int multiple)
{
    // Nothing is returned for a zero, negative or non-finite step, or for a length that needs more
    // than the cap of lines. Example: length 3840, beat 960, multiple 1 gives 0, 960, 1920, 2880.
    // With multiple 4, the first sum already reaches 3840, so only 0 is kept.
    std::vector<int> positions;
    const auto step = static_cast<float>(multiple) * beat;
    if (!(step > 0.0f) || !std::isfinite(step) ||
        static_cast<double>(lengthInTicks) / step > maxGridLinesPerList)
        return positions;

    float sum = 0.0f;
    for (juce::int64 k = 0; k <= static_cast<juce::int64>(maxGridLinesPerList); ++k)
    {
        // Each position comes from k directly rather than from the running sum, so float error in
        // the sum can only move where the list ends, never where a line lies.
        positions.push_back(juce::roundToInt(static_cast<float>(k * multiple) * beat));
        sum += step;
        if (sum >= static_cast<float>(lengthInTicks))
            break;
    }
    return positions;
}
} // namespace

//==============================================================================
VexaLibLookAndFeel::VexaLibLookAndFeel(Theme themeToUse)
    : VexaLibLookAndFeel(themeToUse, themeDocumentText(themeToUse))
{
}

// The order matters: copyThemeColours reads, through findColour, the ids that setThemeColours has
// just set. readMetrics depends on neither of them.
VexaLibLookAndFeel::VexaLibLookAndFeel(Theme themeToUse, const juce::String& themeDocument)
    : theme(themeToUse)
{
    themeJson = juce::JSON::parse(themeDocument);
    setThemeColours();
    copyThemeColours();
    readMetrics();
    sendChangeMessage();
}

VexaLibLookAndFeel::~VexaLibLookAndFeel() = default;

void VexaLibLookAndFeel::setThemeColours()
{
    // Each path is resolved against the document's "colours" section. Because getThemeColour
    // always returns some colour (a marker colour on failure), every id in this table ends up set.
    static const std::pair<const char*, int> themeKeys[] = {
        {"background.background", backgroundColourId},
        {"background.panel", panelColourId},
        {"elements.element", elementColourId},
        {"elements.elementborder", elementBorderColourId},
        {"elements.disabledelement", disabledElementColourId},
        {"elements.disabledelementborder", disabledElementBorderColourId},
        {"text.text", textColourId},
        {"text.highlightedtext", highlightedTextColourId},
        {"text.disabledtext", disabledTextColourId},
        {"text.pluginname", pluginNameColourId},
        {"slider.knob", sliderKnobColourId},
        {"slider.border", sliderBorderColourId},
        {"slider.ring", sliderRingColourId},
        {"slider.dot", sliderDotColourId},
        {"slider.track", sliderTrackColourId},
        {"slider.trackbackground", sliderTrackBackgroundColourId},
        {"theme.primary", themePrimaryColourId},
        {"theme.secondary", themeSecondaryColourId},
        {"theme.tertiary", themeTertiaryColourId},
        {"theme.warning", themeWarningColourId},
        {"correlationmeter.inphase", correlationInPhaseColourId},
        {"correlationmeter.outofphase", correlationOutOfPhaseColourId},
        {"correlationmeter.middle", correlationMiddleColourId},
        {"flock.predator", flockPredatorColourId},
        {"pianoroll.blackrow", pianoRollBlackRowColourId},
        {"pianoroll.whiterow", pianoRollWhiteRowColourId},
        {"pianoroll.blackkey", pianoRollBlackKeyColourId},
        {"pianoroll.whitekey", pianoRollWhiteKeyColourId},
    };

    for (const auto& [path, colourId] : themeKeys)
        setColour(colourId, getThemeColour(path));
}

void VexaLibLookAndFeel::copyThemeColours()
{
    // copy takes the colour already set for the source id. This is why the theme ids must be set
    // before this runs.
    const auto copy = [this](int colourId, int sourceId) { setColour(colourId, findColour(sourceId)); };
    const auto white = juce::Colours::white;
    const auto transparent = juce::Colour(0x00000000);

    // Library components' colour ids.
    copy(0x2000020, themeWarningColourId);
    copy(0x2000021, themePrimaryColourId);
    copy(0x2000022, panelColourId);
    setColour(0x2000023, white);
    // drawPanelBackground reads these two ids: the background colour for the one-pixel frame and
    // the panel colour for the inside.
    copy(0x8000021, backgroundColourId);
    copy(0x8000020, panelColourId);
    copy(0x2300030, themeWarningColourId);
    copy(0x2000000, backgroundColourId);
    copy(0x2000002, textColourId);
    copy(0x2000001, textColourId);
    copy(0x2000003, textColourId);
    copy(0x2000030, backgroundColourId);
    copy(0x2000031, themePrimaryColourId);
    copy(0x2000032, textColourId);
    copy(0x2000041, correlationOutOfPhaseColourId);
    copy(0x2000040, correlationInPhaseColourId);
    copy(0x2000042, correlationMiddleColourId);
    copy(0x2000043, textColourId);
    copy(0x2000044, backgroundColourId);
    copy(0x2000050, backgroundColourId);
    copy(0x2000051, themePrimaryColourId);
    copy(0x2000052, textColourId);
    copy(0x2000053, themeWarningColourId);
    copy(0x2000061, pianoRollBlackRowColourId);
    copy(0x2000060, pianoRollWhiteRowColourId);
    copy(0x2000062, textColourId);
    copy(0x2000070, themePrimaryColourId);
    copy(0x2000091, backgroundColourId);
    copy(0x2000090, themePrimaryColourId);
    copy(0x2000080, textColourId);
    copy(0x2000081, backgroundColourId);
    // drawMusicGridLines takes its line colour from this id, so grid lines follow the text colour.
    copy(0x2000100, textColourId);
    copy(0x2000110, backgroundColourId);
    copy(0x2000111, textColourId);

    // JUCE's own colour ids.
    copy(juce::ResizableWindow::backgroundColourId, backgroundColourId);

    copy(juce::TextButton::buttonOnColourId, themePrimaryColourId);
    copy(juce::TextButton::buttonColourId, elementColourId);
    copy(juce::TextButton::textColourOnId, highlightedTextColourId);
    copy(juce::TextButton::textColourOffId, textColourId);

    copy(juce::Label::textColourId, textColourId);
    copy(juce::Label::textWhenEditingColourId, textColourId);
    setColour(juce::Label::backgroundWhenEditingColourId, transparent);
    setColour(juce::Label::outlineWhenEditingColourId, transparent);

    copy(juce::TextEditor::backgroundColourId, elementColourId);
    copy(juce::TextEditor::textColourId, textColourId);
    copy(juce::TextEditor::highlightColourId, themePrimaryColourId);
    copy(juce::TextEditor::highlightedTextColourId, highlightedTextColourId);
    copy(juce::TextEditor::outlineColourId, elementBorderColourId);
    copy(juce::TextEditor::focusedOutlineColourId, elementBorderColourId);

    copy(juce::CaretComponent::caretColourId, textColourId);

    copy(juce::ComboBox::textColourId, textColourId);

    copy(juce::PopupMenu::backgroundColourId, elementColourId);
    copy(juce::PopupMenu::highlightedBackgroundColourId, backgroundColourId);
    copy(juce::PopupMenu::textColourId, textColourId);
    copy(juce::PopupMenu::highlightedTextColourId, highlightedTextColourId);
    copy(juce::PopupMenu::headerTextColourId, highlightedTextColourId);

    copy(juce::Slider::trackColourId, elementBorderColourId);
    copy(juce::Slider::thumbColourId, elementColourId);
    copy(juce::Slider::textBoxOutlineColourId, elementBorderColourId);
    copy(juce::Slider::textBoxTextColourId, highlightedTextColourId);
    setColour(juce::Slider::textBoxBackgroundColourId, transparent);
    copy(juce::Slider::textBoxHighlightColourId, themePrimaryColourId);

    copy(juce::ScrollBar::thumbColourId, themePrimaryColourId);
    copy(juce::ScrollBar::trackColourId, elementBorderColourId);

    copy(juce::ListBox::backgroundColourId, backgroundColourId);
    copy(juce::ListBox::outlineColourId, textColourId);
    copy(juce::ListBox::textColourId, textColourId);

    copy(juce::TreeView::backgroundColourId, backgroundColourId);
    copy(juce::TreeView::selectedItemBackgroundColourId, themePrimaryColourId);

    copy(juce::TableHeaderComponent::backgroundColourId, backgroundColourId);
    copy(juce::TableHeaderComponent::highlightColourId, backgroundColourId);
    copy(juce::TableHeaderComponent::textColourId, highlightedTextColourId);
    copy(juce::TableHeaderComponent::outlineColourId, backgroundColourId);

    // The keyboard component's ids (its module is not part of this build).
    enum KeyboardColourIds
    {
        whiteNoteColourId = 0x1005000,
        blackNoteColourId = 0x1005001,
        keySeparatorLineColourId = 0x1005002,
        mouseOverKeyOverlayColourId = 0x1005003,
        keyDownOverlayColourId = 0x1005004,
        textLabelColourId = 0x1005005,
        upDownButtonBackgroundColourId = 0x1005006
    };
    copy(whiteNoteColourId, pianoRollWhiteKeyColourId);
    copy(blackNoteColourId, pianoRollBlackKeyColourId);
    copy(keySeparatorLineColourId, pianoRollBlackKeyColourId);
    // The mouse-over overlay is the only key colour that is derived rather than copied: the
    // primary colour brightened by 0.4.
    setColour(mouseOverKeyOverlayColourId, findColour(themePrimaryColourId).brighter(0.4f));
    copy(keyDownOverlayColourId, themePrimaryColourId);
    copy(textLabelColourId, pianoRollBlackKeyColourId);
    setColour(upDownButtonBackgroundColourId, transparent);

    copy(juce::TooltipWindow::backgroundColourId, themePrimaryColourId);
    setColour(juce::TooltipWindow::outlineColourId, transparent);
    setColour(juce::TooltipWindow::textColourId, white);

    copy(juce::ProgressBar::backgroundColourId, backgroundColourId);
    copy(juce::ProgressBar::foregroundColourId, themePrimaryColourId);
}

void VexaLibLookAndFeel::readMetrics()
{
    // A missing "metrics", "button" or "topbar" section yields an empty var, so each getProperty
    // below falls back to the member's current value and that metric stays unchanged. For example,
    // a "defaultWidth" of 120.7 becomes 120.
    const auto metrics = themeJson.getProperty("metrics", {});
    const auto button = metrics.getProperty("button", {});
    const auto topbar = metrics.getProperty("topbar", {});

    buttonDefaultWidth =
        toIntTruncated(button.getProperty("defaultWidth", buttonDefaultWidth), buttonDefaultWidth);
    buttonDefaultHeight =
        toIntTruncated(button.getProperty("defaultHeight", buttonDefaultHeight), buttonDefaultHeight);
    iconButtonExtraPadding = toIntTruncated(
        button.getProperty("iconButtonExtraPadding", iconButtonExtraPadding), iconButtonExtraPadding);
    topBarHeight = toIntTruncated(topbar.getProperty("height", topBarHeight), topBarHeight);
}

//==============================================================================
juce::Colour VexaLibLookAndFeel::getThemeColour(const juce::String& path)
{
    // The lookup walks the path's tokens from the "colours" object. For "slider.knob", an object
    // at "slider" becomes the new level and a string at "knob" is the answer. A token that is
    // absent is skipped, and a number or other non-string value replaces the cursor, so the tokens
    // after it find nothing. When the tokens run out without reaching a string, the path-not-found
    // colour is returned.
    if (!themeJson.hasProperty("colours"))
    {
        juce::Logger::writeToLog("Unable to find the theme colours section in theme file");
        return noColoursSectionColour;
    }

    auto cursor = themeJson["colours"];

    for (const auto& token : juce::StringArray::fromTokens(path, ".", ""))
    {
        // A name that is not there is skipped: the search goes on at the same level.
        if (!hasMember(cursor, token))
            continue;

        const auto value = cursor[juce::Identifier(token)];
        if (!value.isString())
        {
            cursor = value;
            continue;
        }

        const auto text = value.toString();
        if (!text.startsWith("$"))
            return parseColour(text);

        // Variable entries read "$name", "$name modifier" or "$name modifier amount". For example,
        // "$accent darker 0.2" darkens variable accent by 0.2, and "$accent brighter" brightens it
        // by the default 0.4.
        auto variableName = text;
        juce::String modifier, amount;
        if (text.containsChar(' '))
        {
            const auto parts = juce::StringArray::fromTokens(text, " ", "");
            variableName = parts[0];
            modifier = parts[1];
            if (parts.size() > 2)
                amount = parts[2];
        }
        // This removes every '$' in the name, not only the leading one.
        variableName = variableName.removeCharacters("$");

        juce::Colour colour;
        if (!themeJson.hasProperty("variables"))
        {
            juce::Logger::writeToLog("Unable to find the theme variables section in theme file");
            colour = noVariablesSectionColour;
        }
        else if (!hasMember(themeJson["variables"], variableName))
        {
            juce::Logger::writeToLog("Unable to find variable '" + variableName + "' in theme file");
            colour = variableNotFoundColour;
        }
        else
        {
            colour = parseColour(themeJson["variables"][juce::Identifier(variableName)].toString());
        }

        if (modifier.isNotEmpty())
        {
            auto factor = amount.isEmpty() ? defaultModifierAmount : amount.getFloatValue();
            // JUCE's brighter and darker expect a non-negative amount; others give garbage colours.
            if (!std::isfinite(factor) || factor < 0.0f)
                factor = 0.0f;

            // A modifier other than "brighter" or "darker" leaves the variable's colour unchanged.
            if (modifier == "brighter")
                colour = colour.brighter(factor);
            else if (modifier == "darker")
                colour = colour.darker(factor);
        }
        return colour;
    }

    juce::Logger::writeToLog("Unable to find the  colour '" + path + "' section in theme file");
    return pathNotFoundColour;
}

juce::Colour VexaLibLookAndFeel::parseColour(const juce::String& text)
{
    // Only exactly six hex digits, in either case, are accepted, and they are given full alpha:
    // "1a2B3c" becomes 0xFF1A2B3C. Text such as "#1a2b3c" or an eight-digit ARGB value is
    // rejected.
    if (text.length() == 6 && text.toLowerCase().containsOnly("0123456789abcdef"))
        return juce::Colour::fromString("FF" + text);

    juce::Logger::writeToLog("The colour '" + text + "' appears to be invalid");
    return invalidColour;
}

//==============================================================================
juce::Font VexaLibLookAndFeel::themeFontFor(const juce::Component& component, float height)
{
    // A component whose look and feel is not one of this class gets a plain JUCE font of the given
    // height, with no theme scale or kerning.
    if (auto* library = dynamic_cast<const VexaLibLookAndFeel*>(&component.getLookAndFeel()))
        return library->getThemeFont(height);
    return juce::Font(height);
}

bool VexaLibLookAndFeel::hasColour(const juce::Component& component, int colourId)
{
    // This counts a colour as present only if the component itself or its look and feel has it
    // set, which lets colourOr put the caller's fallback in place of whatever findColour would
    // return for an id nobody set.
    return component.isColourSpecified(colourId) || component.getLookAndFeel().isColourSpecified(colourId);
}

juce::Colour VexaLibLookAndFeel::colourOr(const juce::Component& component, int colourId,
                                          juce::Colour fallback)
{
    return hasColour(component, colourId) ? component.findColour(colourId) : fallback;
}

juce::Font VexaLibLookAndFeel::getThemeFont(float height) const
{
    auto name = defaultFontName;
    auto scale = defaultFontScale;
    auto kerning = defaultFontKerning;

    if (themeJson.hasProperty("font"))
    {
        const auto font = themeJson["font"];
        name = font.getProperty("name", defaultFontName).toString();
        scale = toFiniteFloat(font.getProperty("scale", defaultFontScale), defaultFontScale);
        kerning = toFiniteFloat(font.getProperty("kerning", defaultFontKerning), defaultFontKerning);
    }

    // With the default scale, a requested height of 10 becomes 16. The result is kept between 0.1
    // and 10000, and NaN becomes 0.1, so the font never gets an unusable height.
    auto scaledHeight = height * scale;
    scaledHeight = std::isnan(scaledHeight) ? 0.1f : juce::jlimit(0.1f, 10000.0f, scaledHeight);

    juce::Font font(name, "Regular", scaledHeight);
    font.setExtraKerningFactor(kerning);
    return font;
}

juce::Typeface::Ptr VexaLibLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    const auto* typefaces = EmbeddedTypefaces::getInstance();
    // JUCE asks this to resolve a font's typeface. Only the name "Vend" picks Vend Sans, and every
    // other name, including the default, renders in Nunito SemiBold. The first call creates the
    // shared typefaces.
    return font.getTypefaceName() == "Vend" ? typefaces->vendSansSemiBold : typefaces->nunitoSemiBold;
}

//==============================================================================
juce::Path VexaLibLookAndFeel::getTickShape(float height)
{
    if (!std::isfinite(height) || height <= 0.0f)
        return {};

    // The cached outline is copied so that scaling it never changes the shared one. It is scaled
    // to fit a height-by-height square, centred, with its aspect ratio kept.
    auto path = checkIconOutline();
    if (path.getBounds().isEmpty())
        return {};

    path.applyTransform(
        path.getTransformToScaleToFit(0.0f, 0.0f, height, height, true, juce::Justification::centred));
    return path;
}

void VexaLibLookAndFeel::drawGenericComponentBackground(juce::Graphics& g, juce::Component& component,
                                                        juce::Rectangle<float> bounds, bool isEnabled,
                                                        bool isOn, bool isHighlighted)
{
    if (!isFinite(bounds))
        return;

    // Insetting by half a pixel and shrinking by one puts the one-pixel outline on pixel centres
    // inside the bounds. Sizes under one pixel clamp to zero.
    const juce::Rectangle<float> box{bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                     juce::jmax(0.0f, bounds.getWidth() - 1.0f),
                                     juce::jmax(0.0f, bounds.getHeight() - 1.0f)};

    const auto paintBox = [&](juce::Colour colour, bool fill)
    {
        g.setColour(colour);
        if (fill)
            g.fillRoundedRectangle(box, cornerRadius);
        else
            g.drawRoundedRectangle(box, cornerRadius, 1.0f);
    };

    if (isEnabled)
    {
        // Colours are looked up on the component, so any colour set on it takes effect before the
        // look and feel's. An "on" state uses the primary colour, and highlighting brightens the
        // fill by 0.1.
        auto fill = component.findColour(isOn ? themePrimaryColourId : elementColourId);
        if (isHighlighted)
            fill = fill.brighter(0.1f);
        paintBox(fill, true);
        paintBox(component.findColour(elementBorderColourId), false);
    }
    else
    {
        paintBox(component.findColour(disabledElementColourId), true);
        paintBox(component.findColour(disabledElementBorderColourId), false);
    }
}

void VexaLibLookAndFeel::drawPanelBackground(juce::Graphics& g, juce::Rectangle<int> bounds,
                                             juce::Component& panel)
{
    // fillAll covers the whole clip region, not only bounds. The inner fill then leaves a
    // one-pixel frame of the first colour around bounds.
    g.fillAll(panel.findColour(0x8000021));
    g.setColour(panel.findColour(0x8000020));
    g.fillRect(bounds.reduced(1));
}

void VexaLibLookAndFeel::drawMusicGridLines(juce::Graphics& g, MusicGridSource& grid)
{
    // There are three layers, each painted over the last: subdivisions faintest, then beats, then
    // bars in the full colour. For 4/4, a subdivision of 240, length 3840 and width 400, the beat
    // is 960 ticks: bars fall at 0, beats at x 0, 100, 200 and 300, and subdivisions every 25
    // pixels.
    auto& component = grid.getGridComponent();
    const auto width = juce::jmax(0, component.getWidth());
    const auto length = grid.getLengthInTicks();
    const auto subdivision = grid.subdivisionTicks;
    const auto numerator = grid.timeSignatureNumerator;
    const auto denominator = grid.timeSignatureDenominator;

    // Non-positive values would never end the lists below.
    if (length <= 0 || subdivision <= 0 || numerator <= 0 || denominator <= 0)
        return;

    const auto base = component.findColour(0x2000100);
    const auto faint = base.darker(0.4f);
    // A beat is a whole note divided by the denominator, so 6/8 gives 480 ticks and 4/4 gives 960.
    const auto beat =
        4.0f / static_cast<float>(denominator) * static_cast<float>(MusicGridSource::ticksPerQuarterNote);

    const auto bars = gridPositions(length, beat, numerator);
    const auto beats = gridPositions(length, beat, 1);

    std::vector<int> subdivisions;
    // The list is built in ascending order, which the binary_search below requires. The 64-bit
    // counter keeps t + subdivision from overflowing near the int maximum. The end position itself
    // is excluded.
    if (static_cast<double>(length) / subdivision <= maxGridLinesPerList)
        for (juce::int64 t = 0; t < length; t += subdivision)
            subdivisions.push_back(static_cast<int>(t));

    // Lines span the clip region's height from y 0, and each x is clamped into 0 to width.
    const auto lineHeight = g.getClipBounds().getHeight();
    const auto drawLine = [&](int position)
    {
        const auto x = juce::roundToInt(static_cast<float>(position) / static_cast<float>(length) *
                                        static_cast<float>(width));
        g.fillRect(juce::jlimit(0, width, x), 0, 1, lineHeight);
    };

    g.setColour(faint.withAlpha(0.1f));
    for (auto position : subdivisions)
        drawLine(position);

    g.setColour(faint.withAlpha(0.5f));
    // Only beats that fall on a subdivision line are drawn. For example, with a subdivision of 360
    // and a beat of 960, beat lines appear only at 0 and 2880.
    for (auto position : beats)
        if (std::binary_search(subdivisions.begin(), subdivisions.end(), position))
            drawLine(position);

    g.setColour(base);
    // Bars are drawn whatever the subdivision, so a bar line shows even where no subdivision
    // falls.
    for (auto position : bars)
        drawLine(position);
}
} // namespace vexa
