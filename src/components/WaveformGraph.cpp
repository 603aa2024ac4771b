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
    tracePath.clear();
    tracePath.preallocateSpace(cells * 6 + 16);

    background.setBounds(getLocalBounds());
    background.repaint();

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

        const auto style = juce::isPositiveAndBelow(i, traceStyles.size()) ? traceStyles[i] : TraceStyle{};
        tracePath.clear();
        if (style.kind == 0)
        {
            // The columns' union as one outline of whole pixels: the same pixels as filling each column.
            tracePath.startNewSubPath(0.0f, h);
            for (int j = 0; j < cells; ++j)
            {
                const float y = (float)levelToY(copy.getUnchecked(j), height);
                tracePath.lineTo((float)j, y);
                tracePath.lineTo((float)(j + 1), y);
            }
            tracePath.lineTo((float)cells, h);
            tracePath.closeSubPath();
            g.setGradientFill(juce::ColourGradient::vertical(style.colour, 0.0f,
                                                             style.colour.withMultipliedBrightness(0.5f), h));
            g.fillPath(tracePath);
        }
        else if (style.kind == 1)
        {
            tracePath.startNewSubPath(0.0f, (float)levelToY(copy.getUnchecked(0), height));
            for (int j = 1; j < cells; ++j)
                tracePath.lineTo((float)j, (float)levelToY(copy.getUnchecked(j), height));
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

void WaveformGraph::timerCallback()
{
    repaint();
}
} // namespace vexa
