#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{
/** What a look and feel implements to paint the background of a panel (vexa::Panel, which names this
    interface Panel::LookAndFeelMethods). Declared here so that the look and feel needs no component
    header. */
class PanelLookAndFeelMethods
{
public:
    virtual ~PanelLookAndFeelMethods() = default;
    virtual void drawPanelBackground(juce::Graphics& g, juce::Rectangle<int> bounds,
                                     juce::Component& panel) = 0;
};

/** What the look and feel reads of a music grid (vexa::MusicGridBase) to draw its lines: the grid's
    component, the time its width stands for (960 ticks to the quarter note) and its metre. Drawing
    needs a positive subdivision, numerator and denominator; anything else draws no lines. */
class MusicGridSource
{
public:
    static constexpr int ticksPerQuarterNote = 960;

    virtual ~MusicGridSource() = default;

    /** The component the lines are drawn for: its width and its colour 0x2000100. */
    virtual juce::Component& getGridComponent() = 0;

    /** The time the grid's width stands for, in ticks. */
    virtual int getLengthInTicks() const = 0;

    int subdivisionTicks = ticksPerQuarterNote / 4;
    int timeSignatureNumerator = 4;
    int timeSignatureDenominator = 4;
};

/** What a look and feel implements to draw the time grid of a music grid (MusicGridBase names this
    interface MusicGridBase::LookAndFeelMethods). */
class MusicGridLookAndFeelMethods
{
public:
    virtual ~MusicGridLookAndFeelMethods() = default;
    virtual void drawMusicGridLines(juce::Graphics& g, MusicGridSource& grid) = 0;
};
} // namespace vexa
