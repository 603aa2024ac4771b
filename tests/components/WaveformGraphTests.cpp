#include "GraphTestSupport.h"
#include "components/SaturatorGraph.h"
#include "components/WaveformGraph.h"
#include "lookandfeel/ClassicTheme.h"
#include "support/WaveformHistories.h"

#include <cmath>
#include <limits>

namespace
{
using graphtest::pixelIs;
using graphtest::render;
using graphtest::sameImages;

constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

// The row of a level, written out on its own: -39 dB at the bottom, +8 dB at the top.
int referenceY(float dB, int height)
{
    if (dB > 8.0f)
        return 0;
    if (!(dB >= -39.0f))
        return height;
    return (int)std::lround(height * (1.0 - (dB + 39.0) / 47.0));
}

struct WaveformFixture : testing::Test
{
    WaveformFixture()
    {
        traces.addTrace(vexa::VexaLibLookAndFeel::themeWarningColourId, 0, 0.0f);
        traces.addTrace(vexa::VexaLibLookAndFeel::themePrimaryColourId, 0, 0.0f);
        traces.addTrace(vexa::VexaLibLookAndFeel::textColourId, 1, 100.0f);
        traces.prepare(176400.0);
        graph.setLookAndFeel(&classic);
    }

    ~WaveformFixture() override { graph.setLookAndFeel(nullptr); }

    void setTrace(int index, const std::function<float(int)>& valueAt, int writeIndex)
    {
        const juce::ScopedLock sl(traces.lock);
        auto& trace = traces.traces.getReference(index);
        for (int j = 0; j < trace.history.size(); ++j)
            trace.history.set(j, valueAt(j));
        trace.writeIndex = writeIndex;
    }

    juce::Image renderDisabled()
    {
        graph.setEnabled(false);
        auto image = render(graph);
        graph.setEnabled(true);
        return image;
    }

    vexa::ClassicTheme classic;
    vexa::WaveformGraph::Processor traces;
    vexa::WaveformGraph graph{traces};
};

const float columnLevels[] = {10.0f, 8.0f, 7.9f, 0.0f, -12.3f, -36.0f, -38.9f, -39.0f, -40.0f, minusInfinity};
constexpr int numLevels = (int)std::size(columnLevels);
} // namespace

TEST_F(WaveformFixture, FillColumnsMatchColumnByColumnDrawing)
{
    graph.setSize(330, 100); // 300 cells
    const int height = 100;
    // The cursor at the last cell fades columns 0 to 199; 200 to 298 show the traces as they are.
    const auto first = [](int j) { return columnLevels[j % numLevels]; };
    const auto second = [](int j) { return columnLevels[(j * 7 + 3) % numLevels]; };
    setTrace(0, first, 0);
    setTrace(1, second, 0);
    setTrace(
        2, [](int) { return minusInfinity; }, 299);

    const auto drawn = render(graph);
    auto expected = renderDisabled();
    {
        // What each column's own gradient rectangle gives, in trace order.
        juce::Graphics g(expected);
        for (int t = 0; t < 2; ++t)
        {
            const auto colour = graph.traceStyles[t].colour;
            g.setGradientFill(juce::ColourGradient::vertical(
                colour, 0.0f, colour.withMultipliedBrightness(0.5f), (float)height));
            for (int j = 200; j < 299; ++j)
            {
                const int y = referenceY(t == 0 ? first(j) : second(j), height);
                if (y < height)
                    g.fillRect(j, y, 1, height - y);
            }
        }
    }

    for (int j = 200; j < 299; ++j)
        for (int y = 1; y < height - 1; ++y) // the frame covers the first and last rows
            ASSERT_TRUE(pixelIs(drawn, j, y, expected.getPixelAt(j, y)))
                << "value " << first(j) << " / " << second(j);
}

TEST_F(WaveformFixture, LineTraceAndCursor)
{
    graph.setSize(330, 100);
    setTrace(
        0, [](int) { return minusInfinity; }, 200);
    setTrace(
        1, [](int) { return minusInfinity; }, 200);
    // The cursor at 20 fades 21 to 220; the line's columns lie beyond.
    setTrace(
        2, [](int j) { return j < 250 ? minusInfinity : (j < 270 ? 20.0f : -12.0f); }, 20);

    const auto drawn = render(graph);
    const auto bare = renderDisabled();

    // The cursor follows the last trace's write position, over the full height but the frame.
    const auto lineColour = classic.findColour(vexa::WaveformGraph::lineColourId);
    for (int y = 1; y < 99; ++y)
        EXPECT_TRUE(pixelIs(drawn, 20, y, lineColour)) << y;
    EXPECT_TRUE(pixelIs(drawn, 200, 50, bare.getPixelAt(200, 50), 1));

    // From the bottom (no level yet) up to the top (above the range), then down to the row of -12 dB.
    EXPECT_TRUE(drawn.getPixelAt(249, 50) != bare.getPixelAt(249, 50) ||
                drawn.getPixelAt(250, 50) != bare.getPixelAt(250, 50));
    const int row = referenceY(-12.0f, 100);
    EXPECT_NE(drawn.getPixelAt(285, row), bare.getPixelAt(285, row));
    for (const int offset : {-3, 3, 20})
        EXPECT_TRUE(pixelIs(drawn, 285, row + offset, bare.getPixelAt(285, row + offset), 1)) << offset;
    EXPECT_TRUE(pixelIs(drawn, 230, 50, bare.getPixelAt(230, 50), 1));
}

TEST_F(WaveformFixture, FadeAheadOfTheCursor)
{
    graph.setSize(530, 100); // 500 cells: two cursor positions whose fades do not overlap
    setTrace(
        0, [](int) { return 20.0f; }, 0);
    setTrace(
        1, [](int) { return minusInfinity; }, 0);
    setTrace(
        2, [](int) { return minusInfinity; }, 300);
    const auto unfaded = render(graph);
    setTrace(
        2, [](int) { return minusInfinity; }, 50);
    const auto faded = render(graph);

    const auto background = classic.findColour(vexa::WaveformGraph::backgroundColourId);
    const struct
    {
        int step, alpha;
    } cases[] = {{0, 255}, {100, 128}, {199, 1}};
    for (const auto& c : cases)
    {
        const int x = 50 + 1 + c.step;
        for (const int y : {10, 50, 90})
        {
            const auto under = unfaded.getPixelAt(x, y);
            const auto expected = under.overlaidWith(background.withAlpha((juce::uint8)c.alpha));
            EXPECT_TRUE(pixelIs(faded, x, y, expected, 2)) << "step " << c.step << " row " << y;
        }
    }
    // Past the band the traces show again.
    EXPECT_TRUE(pixelIs(faded, 251, 50, unfaded.getPixelAt(251, 50), 0));

    // With the write position at the last cell the band starts at column 0.
    setTrace(
        2, [](int) { return minusInfinity; }, 499);
    EXPECT_TRUE(pixelIs(render(graph), 0 + 1, 50, background, 1)); // column 0 lies under the frame
}

TEST_F(WaveformFixture, RepaintsOnlyWhenTheTracesMove)
{
    graph.setSize(330, 100);
    EXPECT_TRUE(graph.needsRepaint()); // nothing painted yet
    render(graph);
    EXPECT_FALSE(graph.needsRepaint());

    juce::AudioBuffer<float> block(1, traces.traces[0].samplesPerPixel);
    block.clear();
    traces.pushBlock(0, juce::dsp::AudioBlock<float>(block)); // one cell of the first trace
    EXPECT_TRUE(graph.needsRepaint());
    render(graph);
    EXPECT_FALSE(graph.needsRepaint());

    graph.setEnabled(false);
    traces.pushBlock(2, juce::dsp::AudioBlock<float>(block));
    EXPECT_FALSE(graph.needsRepaint());
    graph.setEnabled(true);
    graph.setSize(30, 100);
    EXPECT_FALSE(graph.needsRepaint());
}

namespace
{
// Levels across the range, out of it on both sides, and a reset cell.
float levelFor(juce::Random& random)
{
    const int pick = random.nextInt(12);
    return pick == 0 ? minusInfinity : (pick == 1 ? 12.0f : -42.0f + 52.0f * random.nextFloat());
}
} // namespace

// Each frame redraws only the columns whose cells changed into the graph's trace image: frame after
// frame, with the cursor wrapping and cells changing far from it, it shows what a graph painting
// everything at once shows, at whole and fractional scales.
TEST_F(WaveformFixture, FramesMatchAGraphPaintingEverything)
{
    for (const float scale : {1.0f, 2.0f, 1.5f})
    {
        graph.setSize(330, 90);
        juce::Random random(7);
        render(graph, scale);
        for (int frame = 0; frame < 40; ++frame)
        {
            {
                const juce::ScopedLock sl(traces.lock);
                for (auto& trace : traces.traces)
                {
                    for (int k = 0; k < 5; ++k)
                    {
                        trace.writeIndex = (trace.writeIndex + 1) % trace.history.size();
                        trace.history.set(trace.writeIndex, levelFor(random));
                    }
                    if (frame % 3 == 0) // a cell away from the cursor, now and then at an edge
                        trace.history.set(frame % 9 == 0 ? (frame % 2) * (trace.history.size() - 1)
                                                         : random.nextInt(trace.history.size()),
                                          levelFor(random));
                }
            }
            const auto drawn = render(graph, scale);

            vexa::WaveformGraph whole(traces);
            whole.setLookAndFeel(&classic);
            whole.setSize(graph.getWidth(), graph.getHeight()); // the same width keeps the histories
            const auto expected = render(whole, scale);
            whole.setLookAndFeel(nullptr);
            ASSERT_TRUE(sameImages(drawn, expected)) << "scale " << scale << ", frame " << frame;
        }
    }
}

// In a window, a frame repaints only the regions the timer asked for: the new cells and the cursor's
// fade band, not the whole graph. Painting just those regions into the window's image keeps it equal to
// a full paint, also when the traces move between the timer and the paint.
TEST_F(WaveformFixture, TimerRepaintsOnlyTheChangedColumns)
{
    graph.setSize(530, 90); // 500 cells
    graph.setVisible(true);
    testsupport::fillClippedTone(traces, 100);
    auto* regions = new graphtest::RepaintRegions(graph); // owned by the graph
    graph.setCachedComponentImage(regions);

    juce::Image window(juce::Image::ARGB, 530, 90, true, juce::SoftwareImageType());
    const auto advance = [&](int cells)
    {
        const juce::ScopedLock sl(traces.lock);
        for (int t = 0; t < traces.traces.size(); ++t)
        {
            auto& trace = traces.traces.getReference(t);
            for (int k = 0; k < cells; ++k)
            {
                trace.writeIndex = (trace.writeIndex + 1) % trace.history.size();
                trace.history.set(trace.writeIndex, testsupport::clippedToneLevel(t, trace.writeIndex + 7));
            }
        }
    };

    regions->region.add(graph.getLocalBounds()); // the window's first paint
    regions->paintInto(window);
    graph.timerCallback(); // the first paint drew the image: one whole repaint after it
    regions->paintInto(window);

    for (int frame = 0; frame < 120; ++frame) // the cursor wraps
    {
        advance(5);
        graph.timerCallback();
        int requestedColumns = 0; // the band wraps: count the columns, not the bounds
        for (const auto& r : regions->region)
            requestedColumns += r.getWidth() * r.getHeight() / 90;
        EXPECT_LE(requestedColumns, 5 + 2 * 5 + 1 + vexa::WaveformGraph::fadeColumns + 1) << frame;
        if (frame % 4 == 1)
            advance(3); // cells arrive between the timer and the paint: the paint shows some of them
        regions->paintInto(window);
        if (frame % 4 == 1)
        {
            graph.timerCallback(); // and the next timer asks for the rest
            regions->paintInto(window);
        }
        ASSERT_TRUE(sameImages(window, render(graph))) << "frame " << frame;
    }

    graph.timerCallback(); // nothing moved: nothing to repaint
    EXPECT_TRUE(regions->region.isEmpty());
    graph.setCachedComponentImage(nullptr);
}

TEST_F(WaveformFixture, NarrowGraphsDrawNoTraces)
{
    for (const int width : {0, 1, 30, 31, 29, 60})
    {
        graph.setSize(width, 80);
        const int cells = juce::jmax(0, width - 30);
        for (const auto& trace : traces.traces)
        {
            EXPECT_EQ(trace.history.size(), cells) << width;
            EXPECT_EQ(trace.width, cells) << width;
        }
        if (cells == 0)
        {
            const auto drawn = render(graph);
            const auto bare = renderDisabled();
            for (int x = 0; x < drawn.getWidth(); x += 3)
                for (int y = 0; y < drawn.getHeight(); y += 3)
                    ASSERT_EQ(drawn.getPixelAt(x, y), bare.getPixelAt(x, y)) << width;
        }
        else
        {
            render(graph);
        }
    }
}

TEST_F(WaveformFixture, ResizingKeepsOrRestartsTheHistories)
{
    graph.setSize(330, 100);
    setTrace(
        0, [](int) { return -6.0f; }, 123);
    graph.setSize(330, 140); // same width: kept
    EXPECT_EQ(traces.traces[0].writeIndex, 123);
    EXPECT_FLOAT_EQ(traces.traces[0].history[5], -6.0f);

    graph.setSize(331, 140);
    EXPECT_EQ(traces.traces[0].writeIndex, 0);
    EXPECT_EQ(traces.traces[0].history.size(), 301);
    EXPECT_TRUE(std::isinf(traces.traces[0].history[5]));
    EXPECT_EQ(traces.traces[0].samplesPerPixel, (int)(5.0 * 176400.0 / 301));
}

TEST(WaveformGraph, SizedBeforePrepareHasNoCellTiming)
{
    vexa::WaveformGraph::Processor traces;
    traces.addTrace(vexa::VexaLibLookAndFeel::textColourId, 1, 100.0f);
    vexa::WaveformGraph graph(traces);
    graph.setSize(820, 200);

    EXPECT_EQ(traces.traces[0].samplesPerPixel, 0);
    EXPECT_TRUE(std::isfinite(traces.traces[0].decayCoefficient));
    render(graph);

    traces.prepare(48000.0);
    EXPECT_EQ(traces.traces[0].samplesPerPixel, (int)(5.0 * 48000.0 / 790));
    EXPECT_TRUE(std::isfinite(traces.traces[0].decayCoefficient));
}

TEST(WaveformGraph, GridRowsAndLabels)
{
    vexa::ClassicTheme classic;
    vexa::WaveformGraph::Processor traces;
    vexa::WaveformGraph graph(traces);
    graph.setLookAndFeel(&classic);
    graph.setSize(820, 470);
    graph.setEnabled(false); // the grid alone
    const auto image = render(graph);
    const auto background = classic.findColour(vexa::WaveformGraph::backgroundColourId);
    const auto grid = classic.findColour(vexa::WaveformGraph::lineColourId).withAlpha((juce::uint8)0x1A);

    for (const int level : {-36, -30, -24, -18, -12, -6, 0, 6})
    {
        const int y = referenceY((float)level, 470);
        EXPECT_TRUE(pixelIs(image, 400, y, background.overlaidWith(grid))) << level;
        EXPECT_TRUE(pixelIs(image, 400, y + 2, background)) << level;
        // Labels stand right-aligned in the last 30 pixels, 5 pixels from the right edge.
        const juce::Rectangle<int> labelArea(790, y - 8, 30, 16);
        bool inked = false, inkedRightOfMargin = false;
        for (int x = labelArea.getX(); x < labelArea.getRight(); ++x)
            for (int yy = labelArea.getY(); yy < labelArea.getBottom(); ++yy)
                if (image.getPixelAt(x, yy) != background)
                    (x >= 816 ? inkedRightOfMargin : inked) = true;
        EXPECT_TRUE(inked) << level;
        EXPECT_FALSE(inkedRightOfMargin) << level;
    }
    EXPECT_TRUE(pixelIs(image, 795, 3, background)); // no grid row in the label column
    graph.setLookAndFeel(nullptr);
}

TEST(WaveformGraph, JuceLookAndFeelDrawsPlainly)
{
    vexa::WaveformGraph::Processor traces;
    traces.addTrace(vexa::VexaLibLookAndFeel::themePrimaryColourId, 0, 0.0f);
    traces.addTrace(vexa::VexaLibLookAndFeel::textColourId, 1, 100.0f);
    traces.prepare(48000.0);
    vexa::WaveformGraph graph(traces);
    graph.setSize(300, 100);
    graphtest::expectPlainFallback(graph, {260, 50});
}

TEST_F(WaveformFixture, ImagesForInspection)
{
    graphtest::forEachThemeAndScale(
        [this](juce::LookAndFeel& theme, const juce::String& themeName, float scale)
        {
            graph.setLookAndFeel(&theme);
            graph.setBounds(0, 0, 820, 180);
            graph.resized(); // the colours come with the layout
            testsupport::fillClippedTone(traces, 500);
            const auto image = render(graph, scale);
            EXPECT_EQ(image.getWidth(), juce::roundToInt(820 * scale));
            graphtest::keepForInspection(image,
                                         "waveform-graph-" + themeName + "-x" + juce::String((int)scale));
        });
}

// A graph sized on its own and then added to a themed parent gets no look-and-feel change; it must still
// take the parent's theme, as the editor builds them.
TEST(Graphs, TakeTheThemeOfTheParentTheyAreAddedTo)
{
    vexa::ClassicTheme classic;
    juce::Component parent;
    parent.setLookAndFeel(&classic);
    parent.setSize(400, 300);

    vexa::WaveformGraph::Processor traces;
    vexa::WaveformGraph waveform(traces);
    waveform.setSize(300, 100);
    waveform.setEnabled(false); // the background alone
    vexa::SaturatorGraph curve;
    curve.setSize(120, 120);

    parent.addAndMakeVisible(waveform);
    parent.addAndMakeVisible(curve);
    EXPECT_TRUE(pixelIs(render(waveform), 5, 5, classic.findColour(vexa::WaveformGraph::backgroundColourId)));
    EXPECT_TRUE(
        pixelIs(render(curve), 5, 5, classic.findColour(vexa::VexaLibLookAndFeel::backgroundColourId)));
    parent.removeAllChildren();
    parent.setLookAndFeel(nullptr);
}
