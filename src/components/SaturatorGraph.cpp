/*
 * Draws a clipper's transfer curve over a grid, in decibels (axisMode 0) or in amplitude (axisMode
 * 1), and shades the curve's fill up to the clipper's current level. The GraphBackground child
 * paints the fill, the grid and the labels into a cached image. The graph then paints the shade,
 * the dashed guides and the curve over it, placing everything through xOf and yOf, which map a
 * value on the current range into the plot rectangle. resized and setAxisMode rebuild the plot,
 * the guides and the curve. A 33 ms timer compares the clipper's version and level with what was
 * last drawn, and repaints either the whole graph or only the strip the shade moved over.
 */
#include "SaturatorGraph.h"

#include "lookandfeel/VexaLibLookAndFeel.h"

#include <cmath>

namespace vexa
{
namespace
{
// Clamps the value before converting and the proportion after, so off-scale values pin to an edge:
// on -30..6 dB, -12 gives 0.5 and 12 gives 1.
float proportionIn(const juce::NormalisableRange<float>& range, float value)
{
    const float clamped = juce::jlimit(range.start, juce::jmax(range.start, range.end), value);
    return juce::jlimit(0.0f, 1.0f, range.convertTo0to1(clamped));
}

// Returns the outline of a dashed stroke, with dashes and gaps of equal length, to be used in
// place of the original line.
juce::Path dashed(const juce::Path& path, float thickness, float dash)
{
    const float lengths[] = {dash, dash};
    juce::Path outline;
    juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke(outline, path, lengths, 2, {}, 1.0f);
    return outline;
}

void extend(juce::Path& path, bool start, float x, float y)
{
    if (start)
        path.startNewSubPath(x, y);
    else
        path.lineTo(x, y);
}

} // namespace

SaturatorGraph::GraphBackground::GraphBackground(SaturatorGraph& owner) : graph(owner) {}

void SaturatorGraph::GraphBackground::paint(juce::Graphics& g)
{
    g.fillAll(graph.backgroundColour);
    // Compact graphs have no margins (see resized), so they show only the fill, with no grid or
    // labels.
    if (graph.compact)
        return;

    // Grid and labels dim when the graph is disabled; the lines are the label colour at 30% alpha.
    const auto labelColour = graph.isEnabled() ? graph.gridColour : graph.disabledColour;
    const auto lineColour = labelColour.withAlpha(0.3f);
    const auto& plot = graph.plot;
    g.setFont(VexaLibLookAndFeel::themeFontFor(graph, 8.0f));

    // Each value gets a horizontal and a vertical one-pixel line; both axes share one range, so
    // each pair of lines meets on the identity diagonal.
    auto drawLines = [&](const juce::Array<float>& values)
    {
        g.setColour(lineColour);
        for (auto v : values)
        {
            g.fillRect(plot.getX(), (int)graph.yOf(v), plot.getWidth(), 1);
            g.fillRect((int)graph.xOf(v), plot.getY(), 1, plot.getHeight());
        }
    };
    // Labels are rounded to whole numbers, in the top margin over each vertical line and in the
    // right margin beside each horizontal one.
    auto drawLabels = [&](const juce::Array<float>& values)
    {
        g.setColour(labelColour);
        for (auto v : values)
        {
            const auto text = juce::String(juce::roundToInt(v));
            g.drawText(text, juce::Rectangle<float>((float)(int)graph.xOf(v) - 10.0f, 3.0f, 20.0f, 16.0f),
                       juce::Justification::centred, true);
            g.drawText(
                text,
                juce::Rectangle<float>((float)plot.getRight(), (float)(int)graph.yOf(v) - 8.0f, 20.0f, 16.0f),
                juce::Justification::centred, true);
        }
    };

    if (graph.axisMode == 1)
    {
        const juce::Array<float> values{-1.0f, 0.0f, 1.0f};
        drawLines(values);
        drawLabels(values);
        return;
    }

    const auto& range = graph.decibelRange;
    juce::Array<float> values;
    const int last = juce::roundToInt(juce::jmax(range.start, range.end));
    // Marks step by gridStep, at least 1: with -30..6 and a step of 6 they are -30, -24, ... 0 and
    // 6, seven values.
    for (int d = juce::roundToInt(range.start); d <= last; d += juce::jmax(1, graph.gridStep))
        values.add((float)d);
    drawLabels(values);
    drawLines(values);
}

SaturatorGraph::SaturatorGraph()
{
    // Cached as an image, the background is redrawn only by its own repaint calls, not by each
    // repaint of the curve above it.
    background.setOpaque(true);
    background.setBufferedToImage(true);
    // Read here too: a paint can come before the first look-and-feel change.
    readColours();
    // Builds the guides and the curve on a still empty plot; resized builds them again once there
    // is a size.
    setAxisMode(0);
    startTimer(33);
    addAndMakeVisible(background);
    // Children included, so right clicks on the background child also reach mouseDown.
    addMouseListener(this, true);
}

SaturatorGraph::~SaturatorGraph()
{
    removeMouseListener(this);
}

void SaturatorGraph::readColours()
{
    // A look and feel without the theme's ids gets JUCE's own slider, window and text colours.
    const auto themeColour = [this](int id, juce::Colour fallback)
    { return VexaLibLookAndFeel::colourOr(*this, id, fallback); };
    curveColour =
        themeColour(VexaLibLookAndFeel::themePrimaryColourId, findColour(juce::Slider::thumbColourId));
    backgroundColour = themeColour(VexaLibLookAndFeel::backgroundColourId,
                                   findColour(juce::ResizableWindow::backgroundColourId));
    gridColour = themeColour(VexaLibLookAndFeel::textColourId, findColour(juce::Label::textColourId));
    // The disabled fallback derives from gridColour, so gridColour must be read first.
    disabledColour =
        themeColour(VexaLibLookAndFeel::disabledTextColourId, gridColour.withMultipliedAlpha(0.5f));
}

const juce::NormalisableRange<float>& SaturatorGraph::currentRange() const
{
    return axisMode == 1 ? amplitudeRange : decibelRange;
}

float SaturatorGraph::proportionOf(float value) const
{
    return proportionIn(currentRange(), value);
}

float SaturatorGraph::xOf(float value) const
{
    // On a plot at x 20 and 240 wide, a value at proportion 0.75 lands at x 200.
    return (float)plot.getX() + (float)plot.getWidth() * proportionOf(value);
}

float SaturatorGraph::yOf(float value) const
{
    // Flipped so larger values sit higher: on a plot at y 20 and 100 high, proportion 0.75 lands
    // at y 45.
    return (float)plot.getY() + (float)plot.getHeight() * (1.0f - proportionOf(value));
}

void SaturatorGraph::setAxisMode(int mode)
{
    // Other values leave the mode as it is, yet the guides, the curve and the background are still
    // rebuilt and the callback still gets the value passed.
    if (mode == 0 || mode == 1)
        axisMode = mode;

    updateGuides();
    updateCurve();
    // -1 makes the next timer tick repaint everything; the background repaints because its grid
    // and labels depend on the mode.
    requestedEdge = -1;
    background.repaint();
    if (onAxisModeChanged)
        onAxisModeChanged(mode);
}

void SaturatorGraph::updateGuides()
{
    identityPath.clear();
    unityPath.clear();

    const auto& range = currentRange();
    const int columns = plot.getWidth();
    // One value per pixel column: a 360-column plot over -30..6 steps 0.1 dB per column. With zero
    // columns the loop does not run.
    const float step = (juce::jmax(range.end, range.start) - range.start) / (float)columns;
    const float left = (float)plot.getX();
    const float right = (float)plot.getRight();
    for (int i = 0; i < columns; ++i)
        extend(identityPath, i == 0, left + (float)i, yOf(range.start + (float)i * step));

    unityPath.startNewSubPath(left, yOf(1.0f));
    unityPath.lineTo(right, yOf(1.0f));
    if (axisMode == 1)
    {
        unityPath.startNewSubPath(left, yOf(-1.0f));
        unityPath.lineTo(right, yOf(-1.0f));
    }

    // Replaced by their dashed outlines: 5-pixel dashes 1 pixel thick for the identity, 1-pixel
    // dashes half a pixel thick for the unity guides.
    identityPath = dashed(identityPath, 1.0f, 5.0f);
    unityPath = dashed(unityPath, 0.5f, 1.0f);
}

void SaturatorGraph::updateCurve()
{
    curvePath.clear();
    fillPath.clear();
    if (saturator == nullptr)
        return;

    const auto& range = currentRange();
    const int columns = plot.getWidth();
    const float step = (juce::jmax(range.end, range.start) - range.start) / (float)columns;
    const float left = (float)plot.getX();
    const float right = (float)plot.getRight();

    if (axisMode == 1)
    {
        const float cx = (float)(plot.getX() + plot.getWidth() / 2);
        const float cy = (float)(plot.getY() + plot.getHeight() / 2);
        // The fill lies between the curve and the centre line, in two subpaths: the negative half
        // is closed back to the centre at the first column whose input reaches 0 (about column 100
        // of 200 on -1.2..1.2), and the positive half starts from the centre.
        bool splitAtZero = false;
        for (int i = 0; i < columns; ++i)
        {
            const float x = left + (float)i;
            const float v = range.start + (float)i * step;
            const float yCurve = yOf(saturator->processSample(v));
            extend(curvePath, i == 0, x, yCurve);
            extend(fillPath, i == 0, x, yCurve);
            if (!splitAtZero && v >= 0.0f)
            {
                splitAtZero = true;
                fillPath.lineTo(left, cy);
                fillPath.closeSubPath();
                fillPath.startNewSubPath(cx, cy);
            }
        }
        if (columns > 0)
        {
            fillPath.lineTo(right, cy);
            fillPath.closeSubPath();
        }
    }
    else
    {
        // Each column's decibel input goes through the clipper as a gain and back to decibels; the
        // fill runs from the plot's bottom left along the curve to its bottom right.
        const float bottom = (float)plot.getBottom();
        fillPath.startNewSubPath(left, bottom);
        for (int i = 0; i < columns; ++i)
        {
            const float x = left + (float)i;
            const float t = range.start + (float)i * step;
            const float yCurve = yOf(gainToDecibels(saturator->processSample(decibelsToGain(t))));
            extend(curvePath, i == 0, x, yCurve);
            fillPath.lineTo(x, yCurve);
        }
        fillPath.lineTo(right, bottom);
        fillPath.closeSubPath();
    }
}

void SaturatorGraph::resized()
{
    // Below 100 pixels wide the plot fills the component; otherwise a 20-pixel margin holds the
    // labels: 300 x 200 gives a plot at 20,20 of 260 x 160.
    compact = getWidth() < 100;
    plot = compact ? juce::Rectangle<int>(0, 0, juce::jmax(0, getWidth()), juce::jmax(0, getHeight()))
                   : juce::Rectangle<int>(20, 20, juce::jmax(0, getWidth() - 40),
                                          juce::jmax(0, getHeight() - 40));
    background.setBounds(getLocalBounds());
    updateGuides();
    updateCurve();
    requestedEdge = -1; // a new layout: the next level change repaints everything
}

bool SaturatorGraph::refreshCurveIfChanged()
{
    if (saturator == nullptr)
        return false;
    // The version first: the fields processSample reads next are then at least as new as it.
    const int version = saturator->getVersion();
    if (version == saturator->lastDrawnVersion.load(std::memory_order_relaxed))
        return false;
    // Stored first, so needsRepaint and the timer treat the rebuilt curve as drawn.
    saturator->lastDrawnVersion.store(version, std::memory_order_relaxed);
    updateCurve();
    return true;
}

void SaturatorGraph::paintOverChildren(juce::Graphics& g)
{
    if (!isEnabled() || saturator == nullptr)
        return;

    // A new curve painted only in part: the timer repaints all of it.
    if (refreshCurveIfChanged() && !g.getClipBounds().contains(getLocalBounds()))
        requestedEdge = -1;

    const float level = saturator->getLevel();
    paintedLevel = level;
    const auto shade = shadeFor(level);
    const int edge = shadeEdge(level);
    // Widens the range of edges painted since the last timer tick; while shownHigh < shownLow none
    // is recorded, so the first edge starts the range.
    shownLow = shownHigh < shownLow ? edge : juce::jmin(shownLow, edge);
    shownHigh = juce::jmax(shownHigh, edge);

    // The shade is the curve's fill clipped to the shade rectangle, drawn in the grid colour at
    // half alpha.
    if (!shade.isEmpty())
    {
        const juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(shade);
        g.setColour(gridColour.withAlpha(0.5f));
        g.fillPath(fillPath);
    }

    const juce::PathStrokeType thin(0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour(gridColour.withAlpha(0.2f));
    g.strokePath(identityPath, thin);
    // The unity guide appears only in compact graphs, where the background draws no grid.
    if (compact)
        g.strokePath(unityPath, thin);

    g.setColour(curveColour);
    g.strokePath(curvePath, juce::PathStrokeType(compact ? 2.0f : 3.0f, juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::butt));
}

int SaturatorGraph::shadeEdge(float level) const
{
    // Never left of the centre, so a level at or below 0 leaves the shade empty: on a plot at x 20
    // and 240 wide, level 0.6 gives proportion 0.75, edge 200, centre 140.
    if (axisMode == 1)
        return juce::jmax(
            plot.getX() + plot.getWidth() / 2,
            (int)((float)plot.getX() + (float)plot.getWidth() * proportionIn(amplitudeRange, level)));
    // A level at or below the range start gives the plot's left edge: an empty shade.
    const float levelDb = gainToDecibels(level);
    return levelDb > decibelRange.start ? juce::jmax(plot.getX(), (int)xOf(levelDb)) : plot.getX();
}

juce::Rectangle<int> SaturatorGraph::shadeFor(float level) const
{
    const int rightEdge = shadeEdge(level);
    // In amplitude the shade spreads from the centre both ways, in decibels from the left edge.
    const int leftEdge = axisMode == 1 ? 2 * plot.getX() + plot.getWidth() - rightEdge : plot.getX();
    return {leftEdge, plot.getY(), juce::jmax(0, rightEdge - leftEdge), plot.getHeight()};
}

void SaturatorGraph::mouseDown(const juce::MouseEvent& event)
{
    if (!menuEnabled || !event.mods.isRightButtonDown())
        return;

    juce::PopupMenu menu;
    // Each item is ticked for the current mode; the SafePointer drops the choice if the graph is
    // deleted before the asynchronous menu returns.
    menu.addItem("Decibels", true, axisMode == 0,
                 [safe = SafePointer<SaturatorGraph>(this)]
                 {
                     if (safe != nullptr)
                         safe->setAxisMode(0);
                 });
    menu.addItem("Amplitude", true, axisMode == 1,
                 [safe = SafePointer<SaturatorGraph>(this)]
                 {
                     if (safe != nullptr)
                         safe->setAxisMode(1);
                 });

    // Inside the editor (the graph's grandparent), or without one inside the graph's own top level: a
    // menu of its own on the desktop would leave the host's window.
    auto* parent = getParentComponent();
    auto* grandparent = parent != nullptr ? parent->getParentComponent() : nullptr;
    menu.showMenuAsync(juce::PopupMenu::Options().withParentComponent(
        grandparent != nullptr ? grandparent : getTopLevelComponent()));
}

void SaturatorGraph::lookAndFeelChanged()
{
    // Colours are cached in fields, so they are read again and the cached background is redrawn.
    readColours();
    background.repaint();
}

void SaturatorGraph::parentHierarchyChanged()
{
    // Added to a themed parent: no look-and-feel change tells us.
    readColours();
    background.repaint();
}

void SaturatorGraph::enablementChanged()
{
    // The label colour depends on isEnabled, so the cached image must be redrawn.
    background.repaint();
}

void SaturatorGraph::setTooltip(const juce::String& newTooltip)
{
    // The background covers the whole graph, so the tooltip sits on the component under the mouse.
    background.setTooltip(newTooltip);
}

bool SaturatorGraph::needsRepaint() const
{
    if (!isEnabled() || saturator == nullptr)
        return false;
    return saturator->getVersion() != saturator->lastDrawnVersion.load(std::memory_order_relaxed) ||
           saturator->getLevel() != paintedLevel;
}

void SaturatorGraph::timerCallback()
{
    if (!isEnabled() || saturator == nullptr)
        return;
    const int edge = shadeEdge(saturator->getLevel());
    // A new curve, or a full repaint asked for by a resize, a mode change or a partial paint,
    // repaints everything.
    if (saturator->getVersion() != saturator->lastDrawnVersion.load(std::memory_order_relaxed) ||
        requestedEdge < 0)
    {
        repaint();
    }
    else
    {
        // A moving level changes only the shade between the edge last asked for, the edges painted since
        // (a paint may come with a newer level) and the new one (and its mirror, in amplitude).
        int low = juce::jmin(requestedEdge, edge), high = juce::jmax(requestedEdge, edge);
        if (shownHigh >= shownLow)
        {
            low = juce::jmin(low, shownLow);
            high = juce::jmax(high, shownHigh);
        }
        if (high > low)
        {
            // On to the right edge: a shape cut by a clip's right edge covers the last column not quite
            // fully, so the strip ends past the curve, and starts a column early (the shade's last one).
            const int from = axisMode == 1 ? 2 * plot.getX() + plot.getWidth() - high : low - 1;
            repaint(from, plot.getY(), getWidth() - from, plot.getHeight());
        }
    }
    // Starts a new interval: the new edge is the one asked for, and no painted edges are recorded
    // yet.
    requestedEdge = edge;
    shownLow = 0;
    shownHigh = -1;
}
} // namespace vexa
