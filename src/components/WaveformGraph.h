#pragma once

#include "engine/WaveformTraces.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{
/** A rolling history of levels in dB, one pixel column per cell, with a cursor at the write position
    and a band ahead of it that fades the oldest values out.

    Thread contract: message thread. The audio thread fills the traces under the processor's lock;
    the graph holds it to size the histories, to read the trace styles and to copy one history. */
class WaveformGraph : public juce::Component, public juce::Timer, public juce::SettableTooltipClient
{
public:
    using Processor = WaveformTraceProcessor;
    using Trace = WaveformTrace;

    enum ColourIds
    {
        backgroundColourId = 0x2000110,
        lineColourId = 0x2000111
    };

    struct TraceStyle
    {
        int kind = 0; // 0 filled columns, 1 line
        juce::Colour colour;
    };

    /** Grid and labels, kept as a cached image. */
    class GraphBackground : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit GraphBackground(WaveformGraph& owner);
        void paint(juce::Graphics& g) override;

    private:
        WaveformGraph& graph;
    };

    explicit WaveformGraph(Processor& traceData);

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void enablementChanged() override;
    void setTooltip(const juce::String& newTooltip) override;
    void timerCallback() override;

    /** The pixel row of a level for a height: 0 above the range, the height below it. */
    int levelToY(float levelDb, int height) const;

    /** The cells the traces use: the width left of the label column, 0 when there is none. */
    int getCellCount() const { return juce::jmax(0, getWidth() - labelMargin); }

    /** Whether the timer's repaint would show anything new: a disabled graph, or one whose traces
        have not moved since they were last drawn, stays put. */
    bool needsRepaint() const;

    Processor* processor = nullptr;
    GraphBackground background{*this};
    juce::Array<int> gridLevels{-36, -30, -24, -18, -12, -6, 0, 6};
    juce::NormalisableRange<float> range;
    int labelMargin = 30;
    juce::Array<TraceStyle> traceStyles;
    juce::Colour backgroundColour;
    juce::Colour lineColour;

    static constexpr int fadeColumns = 200;

private:
    /** Copies the histories and redraws into the trace image the columns whose cells changed (all of
        it when the image is stale or drawn for another scale); the columns go into the pending repaint. */
    void refreshTraces(float scale);
    bool traceImageOutdated(float scale) const; // stale, or not drawn for this scale and size
    void drawTraceColumns(int first, int end); // pixel columns [first, end) of the trace image
    void addPendingColumns(int first, int end);
    void addCursorBand(int cursorColumn); // the cursor and its fade band, wrapped, to the pending repaint
    void requestPendingRepaints();
    juce::Colour fadeColour(int step) const; // of the band's column `step` after the cursor
    // The band's columns from `firstColumn` on, wrapping to column 0 at `columnsBeforeWrap`.
    void fillFadeColumns(juce::Graphics& g, int firstColumn, int columnsBeforeWrap) const;

    /** The theme's colours for the background, the grid and each trace. */
    void readColours();

    // Made in resized, so that painting allocates nothing while it holds the trace lock.
    juce::Array<juce::Array<float>> historyCopies;
    juce::Array<juce::Array<int>> traceTops, traceBottoms; // per trace and cell: the rows a fill covers
    juce::Array<int> coveredFrom;
    juce::Array<int> paintedWriteIndices; // per trace, as of the last paint
    juce::Path tracePath;

    // The grid with the traces drawn over it, at the scale of the last paint: each frame redraws only
    // the columns whose cells changed. The cursor, the fade and the frame are drawn over it when painting.
    juce::Image gridImage, traceImage, scratchImage, fadeImage;
    float imageScale = 1.0f;
    bool imageStale = true;
    juce::Array<juce::Array<int>> drawnTops; // per trace and cell: the rows the trace image shows
    juce::Array<juce::Range<int>> dirtyRuns;
    int drawnCursor = 0;
    // What the next timer callback asks to repaint: the columns redrawn, or crossed by the cursor and its
    // fade band, since the last one.
    juce::Array<juce::Range<int>> pendingColumns;
    bool pendingAll = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WaveformGraph)
};
} // namespace vexa
