#pragma once

#include "lookandfeel/LibraryLookAndFeelMethods.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{
/** Which embedded theme document a look and feel reads. Values other than Classic and Night have no
    document and get the fallback colours, the default font and the default metrics. */
enum class Theme : int
{
    Classic = 0,
    Night = 1,
    ClassicBig = 2
};

/** The library's look and feel: JUCE's V4 look and feel with colours, text font and layout metrics
    read from an embedded theme document, plus the library's own drawing operations.

    Thread contract: built, used and destroyed on the message thread; not changed after construction. */
class VexaLibLookAndFeel : public juce::ChangeBroadcaster,
                           public juce::LookAndFeel_V4,
                           public PanelLookAndFeelMethods,
                           public MusicGridLookAndFeelMethods
{
public:
    /** Colour ids set from the theme document's colour keys. */
    enum ColourIds
    {
        themePrimaryColourId = 0x5000000,
        elementColourId = 0x5000001,
        elementBorderColourId = 0x5000002,
        disabledElementColourId = 0x5000003,
        disabledElementBorderColourId = 0x5000004,
        textColourId = 0x5000005,
        highlightedTextColourId = 0x5000006,
        disabledTextColourId = 0x5000007,
        backgroundColourId = 0x5000008,
        panelColourId = 0x5000009,

        themeWarningColourId = 0x8000010,
        themeSecondaryColourId = 0x8000017,
        themeTertiaryColourId = 0x8000018,
        pluginNameColourId = 0x8000053,
        sliderKnobColourId = 0x8000060,
        sliderRingColourId = 0x8000061,
        sliderDotColourId = 0x8000062,
        sliderTrackColourId = 0x8000063,
        sliderTrackBackgroundColourId = 0x8000064,
        sliderBorderColourId = 0x8000065,
        correlationInPhaseColourId = 0x8000070,
        correlationOutOfPhaseColourId = 0x8000071,
        correlationMiddleColourId = 0x8000072,
        flockPredatorColourId = 0x8000080,
        pianoRollWhiteKeyColourId = 0x8000090,
        pianoRollBlackKeyColourId = 0x8000091,
        pianoRollWhiteRowColourId = 0x8000092,
        pianoRollBlackRowColourId = 0x8000093
    };

    /** Reads the embedded document of the theme (none for ClassicBig). */
    explicit VexaLibLookAndFeel(Theme theme);
    ~VexaLibLookAndFeel() override;

    juce::Path getTickShape(float height) override;
    void drawPanelBackground(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Component& panel) override;
    void drawMusicGridLines(juce::Graphics& g, MusicGridSource& grid) override;

    /** Every font named "Vend" gets Vend Sans SemiBold; every other font Nunito SemiBold. */
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    /** The colour at a dotted path below the document's "colours" section; logs and falls back to a
        fixed colour when it cannot be found. */
    juce::Colour getThemeColour(const juce::String& path);

    /** Six hexadecimal digits as an opaque colour; anything else is logged and gives orange. */
    static juce::Colour parseColour(const juce::String& text);

    /** The theme's typeface at height x the theme's font scale, with the theme's kerning. */
    juce::Font getThemeFont(float height) const;

    /** The theme font of a component's look and feel, or a plain font of that height under any other. */
    static juce::Font themeFontFor(const juce::Component& component, float height);

    /** Whether a component or its look and feel sets this colour: other looks and feels know none of the
        library's ids, and their components fall back to colours of their own. */
    static bool hasColour(const juce::Component& component, int colourId);
    /** The component's colour for the id when it or its look and feel sets it, else the fallback. */
    static juce::Colour colourOr(const juce::Component& component, int colourId, juce::Colour fallback);

    /** The rounded box behind buttons and combo boxes. */
    void drawGenericComponentBackground(juce::Graphics& g, juce::Component& component,
                                        juce::Rectangle<float> bounds, bool isEnabled, bool isOn,
                                        bool isHighlighted);

    int buttonDefaultHeight = 20;
    int buttonDefaultWidth = 25;
    int iconButtonExtraPadding = 0;
    int topBarHeight = 38;
    float cornerRadius = 2.5f;
    Theme theme;
    juce::var themeJson;

protected:
    /** Reads the given document text in place of the theme's embedded one. */
    VexaLibLookAndFeel(Theme theme, const juce::String& themeDocument);

private:
    void setThemeColours();
    void copyThemeColours();
    void readMetrics();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VexaLibLookAndFeel)
};
} // namespace vexa
