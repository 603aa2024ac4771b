#include "WaveformGraph.h"

#include "lookandfeel/VexaLibLookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa
{
WaveformGraph::GraphBackground::GraphBackground(WaveformGraph& owner) : graph(owner) {}

void WaveformGraph::GraphBackground::paint(juce::Graphics& g)
{
    if (auto* lf = dynamic_cast<VexaLibLookAndFeel*>(&graph.getLookAndFeel()))
        g.setFont(lf->getThemeFont(10.0f));
    else
        g.setFont(juce::Font(10.0f));

    g.fillAll(graph.backgroundColour);
    const int height = graph.getHeight();
    const int width = graph.getWidth();
    for (const int level : graph.gridLevels)
    {
        const int y = graph.levelToY((float)level, height);
        g.setColour(graph.lineColour);
        g.drawText(juce::String(level),
                   juce::Rectangle<float>(0.0f, (float)y - 10.0f, (float)(width - 5), 20.0f),
                   juce::Justification::centredRight, true);
        g.setColour(graph.lineColour.withAlpha((juce::uint8)0x1A));
        g.fillRect(0, y, graph.getCellCount(), 1);
    }
}

WaveformGraph::WaveformGraph(Processor& traceData) : processor(&traceData)
{
    background.setOpaque(true);
    background.setBufferedToImage(true);
    range = juce::NormalisableRange<float>(-39.0f, 8.0f);
    startTimer(33);
    setOpaque(true);
    addAndMakeVisible(background);
}

int WaveformGraph::levelToY(float levelDb, int height) const
{
    if (levelDb > juce::jmax(range.start, range.end))
        return 0;
    if (!(levelDb >= range.start)) // also -infinity
        return height;
    const float p = juce::jlimit(0.0f, 1.0f, range.convertTo0to1(levelDb));
    return juce::roundToInt((float)height - p * (float)height);
}

juce::Colour WaveformGraph::colourOrFallback(int id, juce::Colour fallback) const
{
    return isColourSpecified(id) || getLookAndFeel().isColourSpecified(id) ? findColour(id) : fallback;
}

void WaveformGraph::resized()
{
    const int cells = getCellCount();
    const int traceCount = [this]
    {
        const juce::ScopedLock sl(processor->lock);
        return processor->traces.size();
    }();

    // Through the processor's guarded setter: it clamps the width and builds a new history outside the lock.
    for (int i = 0; i < traceCount; ++i)
        processor->setTraceWidth(i, cells);

    historyCopies.resize(traceCount);
    for (auto& copy : historyCopies)
    {
        copy.resize(cells);
        copy.fill(-std::numeric_limits<float>::infinity());
    }
    for (auto* rows : {&traceTops, &traceBottoms})
    {
        rows->resize(traceCount);
        for (auto& row : *rows)
            row.resize(cells);
    }
    coveredFrom.resize(cells);
    paintedWriteIndices.resize(traceCount);
    paintedWriteIndices.fill(-1);
    tracePath.clear();
    tracePath.preallocateSpace(cells * 12 + 16);

    background.setBounds(getLocalBounds());
    readColours();
}

void WaveformGraph::lookAndFeelChanged()
{
    readColours();
}

void WaveformGraph::parentHierarchyChanged()
{
    // Added to a themed parent: no look-and-feel change tells us.
    readColours();
}

void WaveformGraph::readColours()
{
    background.repaint();
    const int traceCount = [this]
    {
        const juce::ScopedLock sl(processor->lock);
        return processor->traces.size();
    }();

    // A look and feel without these ids (JUCE's own) gets its window and text colours.
    const auto plainText = findColour(juce::Label::textColourId);
    traceStyles.clear();
    for (int i = 0; i < traceCount; ++i)
    {
        TraceStyle style;
        int colourId = -1;
        juce::Colour ownColour;
        {
            const juce::ScopedLock sl(processor->lock);
            if (!juce::isPositiveAndBelow(i, processor->traces.size()))
                break;
            const auto& trace = processor->traces.getReference(i);
            style.kind = trace.kind;
            colourId = trace.colourId;
            ownColour = trace.colour;
        }
        style.colour = colourId >= 0 ? colourOrFallback(colourId, plainText) : ownColour;
        traceStyles.add(style);
    }

    backgroundColour =
        colourOrFallback(backgroundColourId, findColour(juce::ResizableWindow::backgroundColourId));
    lineColour = colourOrFallback(lineColourId, plainText);
}

void WaveformGraph::paint(juce::Graphics&) {}

void WaveformGraph::paintOverChildren(juce::Graphics& g)
{
    const int cells = getCellCount();
    // At 30 pixels or less there are no cells: nothing to draw, and no position to take a modulo of.
    if (!isEnabled() || cells <= 0)
        return;

    const int height = getHeight();
    const float h = (float)height;
    int writePosition = 0;

    const int traceCount = historyCopies.size();
    const auto styleOf = [this](int i)
    { return juce::isPositiveAndBelow(i, traceStyles.size()) ? traceStyles.getReference(i) : TraceStyle{}; };

    for (int i = 0; i < traceCount; ++i)
    {
        auto& copy = historyCopies.getReference(i);
        {
            const juce::ScopedLock sl(processor->lock);
            if (!juce::isPositiveAndBelow(i, processor->traces.size()))
                break;
            const auto& trace = processor->traces.getReference(i);
            const int n = juce::jmin(copy.size(), trace.history.size());
            std::copy(trace.history.begin(), trace.history.begin() + n, copy.begin());
            writePosition = trace.writeIndex;
        }
        paintedWriteIndices.set(i, writePosition);
        auto& tops = traceTops.getReference(i);
        for (int j = 0; j < cells; ++j)
            tops.set(j, levelToY(copy.getUnchecked(j), height));
    }

    // A later opaque fill replaces every pixel below its top, so an earlier fill stops there: the
    // same pixels, with less gradient to fill.
    coveredFrom.fill(height);
    for (int i = traceCount; --i >= 0;)
    {
        auto& bottoms = traceBottoms.getReference(i);
        const auto& tops = traceTops.getReference(i);
        const auto style = styleOf(i);
        for (int j = 0; j < cells; ++j)
        {
            bottoms.set(j, juce::jmax(tops.getUnchecked(j), coveredFrom.getUnchecked(j)));
            if (style.kind == 0 && style.colour.isOpaque())
                coveredFrom.set(j, juce::jmin(coveredFrom.getUnchecked(j), tops.getUnchecked(j)));
        }
    }

    for (int i = 0; i < traceCount; ++i)
    {
        const auto style = styleOf(i);
        const auto& tops = traceTops.getReference(i);
        tracePath.clear();
        if (style.kind == 0)
        {
            // The columns' spans as one outline of whole pixels, along the tops to the right and back
            // along the bottoms: the same pixels as filling each column on its own.
            const auto& bottoms = traceBottoms.getReference(i);
            tracePath.startNewSubPath(0.0f, (float)tops.getUnchecked(0));
            for (int j = 0; j < cells; ++j)
            {
                tracePath.lineTo((float)j, (float)tops.getUnchecked(j));
                tracePath.lineTo((float)(j + 1), (float)tops.getUnchecked(j));
            }
            for (int j = cells; --j >= 0;)
            {
                tracePath.lineTo((float)(j + 1), (float)bottoms.getUnchecked(j));
                tracePath.lineTo((float)j, (float)bottoms.getUnchecked(j));
            }
            tracePath.closeSubPath();
            g.setGradientFill(juce::ColourGradient::vertical(style.colour, 0.0f,
                                                             style.colour.withMultipliedBrightness(0.5f), h));
            g.fillPath(tracePath);
        }
        else if (style.kind == 1)
        {
            tracePath.startNewSubPath(0.0f, (float)tops.getUnchecked(0));
            for (int j = 1; j < cells; ++j)
                tracePath.lineTo((float)j, (float)tops.getUnchecked(j));
            g.setColour(style.colour);
            g.strokePath(tracePath, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered,
                                                         juce::PathStrokeType::butt));
        }
    }

    const int cursorColumn = ((writePosition % cells) + cells) % cells;
    g.setColour(lineColour);
    g.fillRect(cursorColumn, 0, 1, height);

    const int backgroundAlpha = backgroundColour.getAlpha();
    for (int k = 0; k < fadeColumns; ++k)
    {
        const int x = (cursorColumn + 1 + k) % cells;
        const int alpha =
            juce::jmin(255, juce::roundToInt((1.0 - (double)k / fadeColumns) * backgroundAlpha));
        g.setColour(backgroundColour.withAlpha((juce::uint8)alpha));
        g.fillRect(x, 0, 1, height);
    }

    g.setColour(backgroundColour);
    g.drawRect(getLocalBounds(), 1);
}

void WaveformGraph::setTooltip(const juce::String& newTooltip)
{
    background.setTooltip(newTooltip);
}

void WaveformGraph::enablementChanged()
{
    repaint(); // the timer leaves a disabled graph alone, so the change shows now
}

bool WaveformGraph::needsRepaint() const
{
    if (!isEnabled() || getCellCount() <= 0)
        return false;
    const juce::ScopedLock sl(processor->lock);
    for (int i = 0; i < paintedWriteIndices.size(); ++i)
        if (!juce::isPositiveAndBelow(i, processor->traces.size()) ||
            processor->traces.getReference(i).writeIndex != paintedWriteIndices.getUnchecked(i))
            return true;
    return false;
}

void WaveformGraph::timerCallback()
{
    if (needsRepaint())
        repaint();
}
} // namespace vexa
