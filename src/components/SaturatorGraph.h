#pragma once

#include "engine/Saturator.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vexa
{
/** The transfer curve of one clipper, sampled once per pixel column, over a cached grid.

    Thread contract: message thread. It reads the clipper's version (acquire, before the fields that
    processSample reads) and level while the audio thread runs; it alone writes lastDrawnVersion. */
class SaturatorGraph : public juce::Component, public juce::Timer, public juce::SettableTooltipClient
{
public:
    /** Background, grid and axis labels, kept as a cached image. */
    class GraphBackground : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit GraphBackground(SaturatorGraph& owner);
        void paint(juce::Graphics& g) override;

    private:
        SaturatorGraph& graph;
    };

    SaturatorGraph();
    ~SaturatorGraph() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void enablementChanged() override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void setTooltip(const juce::String& newTooltip) override;
    void timerCallback() override;

    void setAxisMode(int mode);
    /** Rebuilds the clipper's curve and its fill; the identity and unity lines go with the layout. */
    void updateCurve();

    /** Rebuilds the curve when the clipper's version moved since the last drawing; true if it did. */
    bool refreshCurveIfChanged();

    /** Whether the timer's repaint would show anything new: a disabled or steady graph stays put. */
    bool needsRepaint() const;

    std::function<void(int)> onAxisModeChanged;
    juce::Rectangle<int> plot;
    juce::NormalisableRange<float> amplitudeRange{-1.2f, 1.2f};
    juce::NormalisableRange<float> decibelRange{-30.0f, 6.0f};
    int gridStep = 6;
    bool compact = false;
    Saturator* saturator = nullptr;
    GraphBackground background{*this};
    int axisMode = 0;
    juce::Path curvePath;
    juce::Path fillPath;
    juce::Path identityPath;
    juce::Path unityPath;
    juce::Colour curveColour;
    juce::Colour backgroundColour;
    juce::Colour gridColour;
    juce::Colour disabledColour;
    bool menuEnabled = false;

private:
    const juce::NormalisableRange<float>& currentRange() const;
    float proportionOf(float value) const;
    float xOf(float value) const;
    float yOf(float value) const;
    void readColours();
    void updateGuides(); // the dashed identity and unity lines, for the plot and the axis mode

    float paintedLevel = -1.0f; // the level the last paint shaded; none yet
    // The shade's right edge when the timer last asked for a repaint (-1: ask for all), and the lowest and
    // highest edges painted since (none while high < low).
    int requestedEdge = -1;
    int shownLow = 0, shownHigh = -1;

    int shadeEdge(float level) const; // the shade's right edge, at its empty position when there is none
    juce::Rectangle<int> shadeFor(float level) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SaturatorGraph)
};
} // namespace vexa
