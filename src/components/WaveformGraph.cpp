#include "WaveformGraph.h"

#include "lookandfeel/VexaLibLookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vexa
{
namespace
{
// The columns either side of a cell that a line trace's stroke can reach: half its width, and a mitered
// joint at a neighbouring cell reaching at most three widths past it.
constexpr int lineReach = 5;
// More runs of changed columns than this are redrawn and repainted as one.
constexpr int maxRuns = 8;
} // namespace

WaveformGraph::GraphBackground::GraphBackground(WaveformGraph& owner) : graph(owner) {}

void WaveformGraph::GraphBackground::paint(juce::Graphics& g)
{
    g.setFont(VexaLibLookAndFeel::themeFontFor(graph, 10.0f));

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
    dirtyRuns.ensureStorageAllocated(maxRuns + 1);
    pendingColumns.ensureStorageAllocated(maxRuns + 1);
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
    for (auto* rows : {&traceTops, &traceBottoms, &drawnTops})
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
    imageStale = true;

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
    imageStale = true;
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
        style.colour = colourId >= 0 ? VexaLibLookAndFeel::colourOr(*this, colourId, plainText) : ownColour;
        traceStyles.add(style);
    }

    backgroundColour = VexaLibLookAndFeel::colourOr(*this, backgroundColourId,
                                                    findColour(juce::ResizableWindow::backgroundColourId));
    lineColour = VexaLibLookAndFeel::colourOr(*this, lineColourId, plainText);
}

void WaveformGraph::paint(juce::Graphics&) {}

void WaveformGraph::paintOverChildren(juce::Graphics& g)
{
    const int cells = getCellCount();
    // At 30 pixels or less there are no cells: nothing to draw, and no position to take a modulo of.
    if (!isEnabled() || cells <= 0 || getHeight() <= 0)
        return;

    // The timer has refreshed the traces already, unless they moved since or the image needs redrawing.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (traceImageOutdated(scale) || needsRepaint())
        refreshTraces(scale);

    const int height = getHeight();
    g.setColour(juce::Colours::black);
    g.drawImageTransformed(traceImage,
                           juce::AffineTransform::scale((float)getWidth() / (float)traceImage.getWidth(),
                                                        (float)height / (float)traceImage.getHeight()),
                           false);

    const int cursorColumn = drawnCursor;
    g.setColour(lineColour);
    g.fillRect(cursorColumn, 0, 1, height);

    if (fadeImage.isValid())
    {
        // The band's columns as one image, at the cursor and again a width to the left when it wraps.
        g.setColour(juce::Colours::black);
        const auto toLogical = juce::AffineTransform::scale((float)fadeColumns / (float)fadeImage.getWidth(),
                                                            (float)height / (float)fadeImage.getHeight());
        for (const int x : {cursorColumn + 1, cursorColumn + 1 - cells})
            if (x < cells && x + fadeColumns > 0)
            {
                const juce::Graphics::ScopedSaveState state(g);
                g.reduceClipRegion(0, 0, cells, height);
                g.drawImageTransformed(fadeImage, toLogical.translated((float)x, 0.0f), false);
            }
    }
    else
    {
        fillFadeColumns(g, cursorColumn + 1, cells);
    }

    g.setColour(backgroundColour);
    g.drawRect(getLocalBounds(), 1);
}

void WaveformGraph::fillFadeColumns(juce::Graphics& g, int firstColumn, int columnsBeforeWrap) const
{
    for (int k = 0; k < fadeColumns; ++k)
    {
        g.setColour(fadeColour(k));
        g.fillRect((firstColumn + k) % columnsBeforeWrap, 0, 1, getHeight());
    }
}

juce::Colour WaveformGraph::fadeColour(int step) const
{
    const int alpha =
        juce::jmin(255, juce::roundToInt((1.0 - (double)step / fadeColumns) * backgroundColour.getAlpha()));
    return backgroundColour.withAlpha((juce::uint8)alpha);
}

void WaveformGraph::refreshTraces(float scale)
{
    const int cells = getCellCount();
    const int width = getWidth();
    const int height = getHeight();
    if (cells <= 0 || height <= 0)
        return;
    int writePosition = 0;

    const int traceCount = historyCopies.size();
    const auto styleOf = [this](int i)
    { return juce::isPositiveAndBelow(i, traceStyles.size()) ? traceStyles.getReference(i) : TraceStyle{}; };

    bool hasLine = false;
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
        hasLine = hasLine || styleOf(i).kind == 1;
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

    // The runs of pixel columns whose cells changed, widened by the reach of a line's stroke (or by one
    // column, for pixels shared between columns at a fractional scale).
    const auto imageBounds = getLocalBounds() * scale;
    const bool rebuild = traceImageOutdated(scale);
    dirtyRuns.clearQuick();
    if (!rebuild)
    {
        const int reach = hasLine ? lineReach : 1;
        for (int j = 0; j < cells; ++j)
        {
            bool changed = false;
            for (int i = 0; i < traceCount && !changed; ++i)
                changed =
                    traceTops.getReference(i).getUnchecked(j) != drawnTops.getReference(i).getUnchecked(j);
            if (!changed)
                continue;
            const auto run = juce::Range<int>(juce::jmax(0, j - reach), juce::jmin(width, j + reach + 1));
            if (!dirtyRuns.isEmpty() &&
                dirtyRuns.getReference(dirtyRuns.size() - 1).getEnd() >= run.getStart())
                dirtyRuns.getReference(dirtyRuns.size() - 1).setEnd(run.getEnd());
            else if (dirtyRuns.size() < maxRuns)
                dirtyRuns.add(run);
            else
                dirtyRuns.getReference(dirtyRuns.size() - 1).setEnd(run.getEnd());
        }
    }

    for (int i = 0; i < traceCount; ++i)
        drawnTops.getReference(i).swapWith(traceTops.getReference(i));

    if (rebuild)
    {
        imageStale = false;
        imageScale = scale;
        // The grid as the background's cached image holds it, and the traces over all of it.
        gridImage = juce::Image(juce::Image::RGB, juce::jmax(1, imageBounds.getWidth()),
                                juce::jmax(1, imageBounds.getHeight()), false);
        {
            juce::Graphics gridGraphics(gridImage);
            gridGraphics.getInternalContext().addTransform(juce::AffineTransform::scale(scale));
            background.paintEntireComponent(gridGraphics, true);
        }
        traceImage = juce::Image(juce::Image::RGB, gridImage.getWidth(), gridImage.getHeight(), false);
        scratchImage = juce::Image(juce::Image::RGB, gridImage.getWidth(), gridImage.getHeight(), false);

        // The fade band as an image whose columns land on whole pixels (a whole scale), filled the way the
        // columns are, and only where the band does not wrap onto itself.
        fadeImage = {};
        if (scale == std::round(scale) && cells >= fadeColumns)
        {
            fadeImage = juce::Image(juce::Image::ARGB, juce::roundToInt((float)fadeColumns * scale),
                                    gridImage.getHeight(), true);
            juce::Graphics fadeGraphics(fadeImage);
            fadeGraphics.addTransform(juce::AffineTransform::scale(scale));
            fillFadeColumns(fadeGraphics, 0, fadeColumns);
        }
        drawTraceColumns(0, width);
        pendingAll = true;
    }
    else
    {
        for (const auto& run : dirtyRuns)
        {
            drawTraceColumns(run.getStart(), run.getEnd());
            addPendingColumns(run.getStart(), run.getEnd());
        }
    }

    const int newCursor = ((writePosition % cells) + cells) % cells;
    if (newCursor != drawnCursor)
    {
        addCursorBand(drawnCursor);
        addCursorBand(newCursor);
        drawnCursor = newCursor;
    }
}

bool WaveformGraph::traceImageOutdated(float scale) const
{
    const auto imageBounds = getLocalBounds() * scale;
    return imageStale || scale != imageScale || traceImage.isNull() ||
           traceImage.getWidth() != juce::jmax(1, imageBounds.getWidth()) ||
           traceImage.getHeight() != juce::jmax(1, imageBounds.getHeight());
}

namespace
{
/** Copies the pixel columns [first, end) between two images of the same size and format. */
void copyColumns(juce::Image from, juce::Image& to, int first, int end)
{
    first = juce::jmax(0, first);
    end = juce::jmin(juce::jmin(from.getWidth(), to.getWidth()), end);
    if (first >= end)
        return;
    const juce::Image::BitmapData source(from, first, 0, end - first, from.getHeight(),
                                         juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dest(to, first, 0, end - first, to.getHeight(),
                                 juce::Image::BitmapData::writeOnly);
    const auto bytes = (size_t)((end - first) * source.pixelStride);
    for (int y = 0; y < juce::jmin(source.height, dest.height); ++y)
        std::memcpy(dest.getLinePointer(y), source.getLinePointer(y), bytes);
}
} // namespace

void WaveformGraph::drawTraceColumns(int first, int end)
{
    const int cells = getCellCount();
    const int height = getHeight();
    const float h = (float)height;

    // Drawn into the scratch image a column wider on each side, then only [first, end) copied into the
    // trace image: a shape cut at the right edge of a clip covers the last column not quite fully.
    const int drawFirst = first - 1, drawEnd = end + 1;
    copyColumns(gridImage, scratchImage, (int)std::floor((float)drawFirst * imageScale),
                (int)std::ceil((float)drawEnd * imageScale));

    juce::Graphics g(scratchImage);
    g.addTransform(juce::AffineTransform::scale(imageScale));
    g.reduceClipRegion(drawFirst, 0, drawEnd - drawFirst, height);

    // The outlines start a column early and end one late (pixels shared at a fractional scale), and a
    // line starts and ends far enough out that its ends and joints outside the columns do not reach in.
    const int fillFrom = juce::jmax(0, drawFirst - 1), fillEnd = juce::jmin(cells, drawEnd + 1);
    const int lineFrom = juce::jmax(0, drawFirst - lineReach - 1),
              lineLast = juce::jmin(cells - 1, drawEnd + lineReach);

    for (int i = 0; i < historyCopies.size(); ++i)
    {
        const auto style =
            juce::isPositiveAndBelow(i, traceStyles.size()) ? traceStyles.getReference(i) : TraceStyle{};
        const auto& tops = drawnTops.getReference(i);
        tracePath.clear();
        if (style.kind == 0 && fillFrom < fillEnd)
        {
            // The columns' spans as one outline of whole pixels, along the tops to the right and back
            // along the bottoms: the same pixels as filling each column on its own.
            const auto& bottoms = traceBottoms.getReference(i);
            tracePath.startNewSubPath((float)fillFrom, (float)tops.getUnchecked(fillFrom));
            for (int j = fillFrom; j < fillEnd; ++j)
            {
                tracePath.lineTo((float)j, (float)tops.getUnchecked(j));
                tracePath.lineTo((float)(j + 1), (float)tops.getUnchecked(j));
            }
            for (int j = fillEnd; --j >= fillFrom;)
            {
                tracePath.lineTo((float)(j + 1), (float)bottoms.getUnchecked(j));
                tracePath.lineTo((float)j, (float)bottoms.getUnchecked(j));
            }
            tracePath.closeSubPath();
            g.setGradientFill(juce::ColourGradient::vertical(style.colour, 0.0f,
                                                             style.colour.withMultipliedBrightness(0.5f), h));
            g.fillPath(tracePath);
        }
        else if (style.kind == 1 && lineFrom <= lineLast)
        {
            tracePath.startNewSubPath((float)lineFrom, (float)tops.getUnchecked(lineFrom));
            for (int j = lineFrom + 1; j <= lineLast; ++j)
                tracePath.lineTo((float)j, (float)tops.getUnchecked(j));
            g.setColour(style.colour);
            g.strokePath(tracePath, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered,
                                                         juce::PathStrokeType::butt));
        }
    }

    copyColumns(scratchImage, traceImage, (int)std::floor((float)first * imageScale),
                (int)std::ceil((float)end * imageScale));
}

void WaveformGraph::addPendingColumns(int first, int end)
{
    if (pendingAll || first >= end)
        return;
    const juce::Range<int> columns(first, end);
    for (auto& pending : pendingColumns)
        if (pending.getStart() <= end && first <= pending.getEnd())
        {
            pending = pending.getUnionWith(columns);
            return;
        }
    if (pendingColumns.size() < maxRuns)
    {
        pendingColumns.add(columns);
        return;
    }
    auto all = columns;
    for (const auto& pending : pendingColumns)
        all = all.getUnionWith(pending);
    pendingColumns.clearQuick();
    pendingColumns.add(all);
}

void WaveformGraph::addCursorBand(int cursorColumn)
{
    const int cells = getCellCount();
    const int end = cursorColumn + 1 + fadeColumns;
    addPendingColumns(cursorColumn, juce::jmin(cells, end));
    if (end > cells)
        addPendingColumns(0, juce::jmin(cursorColumn, end - cells));
}

void WaveformGraph::requestPendingRepaints()
{
    if (pendingAll)
        repaint();
    else
        for (const auto& columns : pendingColumns)
            repaint(columns.getStart(), 0, columns.getLength(), getHeight());
    pendingAll = false;
    pendingColumns.clearQuick();
}

void WaveformGraph::setTooltip(const juce::String& newTooltip)
{
    background.setTooltip(newTooltip);
}

void WaveformGraph::enablementChanged()
{
    repaint(); // the timer leaves a disabled graph alone, so the change shows now
    pendingAll = false;
    pendingColumns.clearQuick();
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
    // Only the columns that changed since the last callback, whether this refresh or a paint in
    // between redrew them.
    if (needsRepaint())
        refreshTraces(imageScale);
    requestPendingRepaints();
}
} // namespace vexa
