#include "GraphTestSupport.h"
#include "components/SaturatorGraph.h"
#include "engine/VersionPublication.h"
#include "lookandfeel/ClassicTheme.h"
#include "lookandfeel/NightTheme.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
using graphtest::pixelIs;
using graphtest::render;

constexpr float thresholdDb = -12.0f, kneeDb = 6.0f;

// The soft knee written out on its own, in double precision: unity below T - W, the ceiling T above
// T + W, and a parabola joining them.
double referenceOutputDb(double inDb)
{
    const double low = thresholdDb - kneeDb, high = thresholdDb + kneeDb;
    if (inDb <= low)
        return inDb;
    if (inDb >= high)
        return thresholdDb;
    const double k = inDb - low;
    return inDb - k * k / (4.0 * kneeDb);
}

double referenceOutput(double in)
{
    if (in == 0.0)
        return 0.0;
    const double outDb = referenceOutputDb(20.0 * std::log10(std::abs(in)));
    return std::copysign(std::pow(10.0, outDb / 20.0), in);
}

struct GraphFixture : testing::Test
{
    GraphFixture()
    {
        clipper.setParameter(0, thresholdDb);
        clipper.setParameter(1, kneeDb);
        graph.saturator = &clipper;
        graph.setLookAndFeel(&classic);
        graph.setSize(240, 240);
    }

    ~GraphFixture() override { graph.setLookAndFeel(nullptr); }

    // The plot is 200 x 200 at (20, 20); both axes share one range.
    struct Axis
    {
        double start, end;
        double valueAtColumnCentre(int x) const { return start + (x + 0.5 - 20.0) * (end - start) / 200.0; }
        double y(double v) const
        {
            return 20.0 + 200.0 * (1.0 - (std::clamp(v, start, end) - start) / (end - start));
        }
    };

    vexa::ClassicTheme classic;
    vexa::SoftClipper clipper;
    vexa::SaturatorGraph graph;
};

// Every pixel the overlay changes lies on the curve or on the dashed identity line, the curve's
// pixels sit where the reference puts them, and the identity line shows wherever it is away from the
// curve.
void checkCurveAndIdentity(vexa::SaturatorGraph& graph, const GraphFixture::Axis& axis, bool decibels,
                           juce::Colour curveColour)
{
    const auto drawn = render(graph);
    auto* clipper = graph.saturator;
    graph.saturator = nullptr;
    graph.updateCurve();
    const auto bare = render(graph);
    graph.saturator = clipper;
    graph.updateCurve();

    const auto output = [&](double v) { return decibels ? referenceOutputDb(v) : referenceOutput(v); };
    int identityColumns = 0, columnsAwayFromCurve = 0;
    for (int x = 21; x < 219; ++x)
    {
        const double v = axis.valueAtColumnCentre(x);
        const double yCurve = axis.y(output(v));
        const double yIdentity = axis.y(v);

        // Where the curve is steep the column is a vertical run: check the centre only where it is not.
        const double slope = std::abs(axis.y(output(axis.valueAtColumnCentre(x + 1))) - yCurve);
        if (slope <= 1.05)
        {
            EXPECT_TRUE(pixelIs(drawn, x, (int)yCurve, curveColour)) << "column " << x;
        }

        bool identityMarked = false;
        for (int y = 0; y < drawn.getHeight(); ++y)
        {
            if (drawn.getPixelAt(x, y) == bare.getPixelAt(x, y))
                continue;
            const bool nearCurve = std::abs(y + 0.5 - yCurve) <= 2.5 + slope;
            const bool nearIdentity = std::abs(y + 0.5 - yIdentity) <= 2.5;
            EXPECT_TRUE(nearCurve || nearIdentity) << "stray pixel at (" << x << ", " << y << ")";
            identityMarked = identityMarked || (nearIdentity && !nearCurve);
        }
        if (std::abs(yIdentity - yCurve) > 6.0)
        {
            ++columnsAwayFromCurve;
            identityColumns += identityMarked ? 1 : 0;
        }
    }
    // Dashes of 5 on and 5 off: about half the columns carry one.
    ASSERT_GT(columnsAwayFromCurve, 20);
    EXPECT_GT(identityColumns, columnsAwayFromCurve * 2 / 5);
    EXPECT_LT(identityColumns, columnsAwayFromCurve * 4 / 5);
}
} // namespace

TEST_F(GraphFixture, DecibelCurveAndIdentityLineFollowTheReference)
{
    checkCurveAndIdentity(graph, {-30.0, 6.0}, true, graph.curveColour);
}

TEST_F(GraphFixture, AmplitudeCurveAndIdentityLineFollowTheReference)
{
    graph.setAxisMode(1);
    checkCurveAndIdentity(graph, {-1.2, 1.2}, false, graph.curveColour);
}

TEST_F(GraphFixture, CurveAtKnownPoints)
{
    // Input dB at a column centre -> expected output dB: below, inside and above the knee.
    const struct
    {
        int column;
        double outputDb;
    } cases[] = {{40, -26.31},
                 {100, -15.51 - 2.49 * 2.49 / 24.0},
                 {150, -6.51 - 11.49 * 11.49 / 24.0},
                 {190, -12.0},
                 {215, -12.0}};

    const auto image = render(graph);
    const Axis axis{-30.0, 6.0};
    for (const auto& c : cases)
    {
        const int y = (int)axis.y(c.outputDb);
        EXPECT_TRUE(
            pixelIs(image, c.column, y, classic.findColour(vexa::VexaLibLookAndFeel::themePrimaryColourId)))
            << c.column;
        EXPECT_FALSE(pixelIs(image, c.column, y - 5, graph.curveColour)) << c.column;
        EXPECT_FALSE(pixelIs(image, c.column, y + 5, graph.curveColour)) << c.column;
    }
}

TEST_F(GraphFixture, ANewThresholdRebuildsTheCurveAtTheNextPaint)
{
    render(graph);
    EXPECT_EQ(clipper.lastDrawnVersion.load(), clipper.getVersion());

    clipper.setParameter(0, -6.0f);
    const auto image = render(graph);
    EXPECT_EQ(clipper.lastDrawnVersion.load(), clipper.getVersion());
    EXPECT_TRUE(pixelIs(image, 215, (int)Axis{-30.0, 6.0}.y(-6.0), graph.curveColour));

    // The counter wraps from 1000 to 0, which is a change like any other.
    clipper.version = 1000;
    render(graph);
    clipper.setParameter(0, -3.0f);
    ASSERT_EQ(clipper.getVersion(), 0);
    EXPECT_TRUE(pixelIs(render(graph), 215, (int)Axis{-30.0, 6.0}.y(-3.0), graph.curveColour));
}

TEST_F(GraphFixture, TheCurveIsNeverOlderThanTheVersionItWasDrawnFor)
{
    // A hard knee: the flat top of the curve lies at the threshold, which the reader recovers from
    // the curve it built.
    clipper.setParameter(1, 0.0f);
    const auto writer = std::this_thread::get_id();
    const Axis axis{-30.0, 6.0};
    expectVersionPublishedAfterFields(
        900, -29.0f, 0.03f, [&](float t) { clipper.setParameter(0, t); },
        [&]
        {
            if (std::this_thread::get_id() == writer)
                return clipper.getVersion();
            graph.refreshCurveIfChanged();
            return clipper.lastDrawnVersion.load();
        },
        [&]
        {
            const double top = graph.curvePath.getBounds().getY();
            return (float)(axis.start + (1.0 - (top - 20.0) / 200.0) * (axis.end - axis.start));
        });
}

TEST_F(GraphFixture, RepaintsOnlyWhatChanged)
{
    EXPECT_TRUE(graph.needsRepaint()); // nothing painted yet
    render(graph);
    EXPECT_FALSE(graph.needsRepaint());

    clipper.level = 0.5f;
    EXPECT_TRUE(graph.needsRepaint());
    render(graph);
    EXPECT_FALSE(graph.needsRepaint());

    clipper.setParameter(0, -6.0f);
    EXPECT_TRUE(graph.needsRepaint());
    render(graph);
    EXPECT_FALSE(graph.needsRepaint());

    graph.setEnabled(false);
    clipper.level = 0.1f;
    EXPECT_FALSE(graph.needsRepaint());
}

// In a window a moving level repaints only the plot's rows from where its shade's edge moved (or the
// mirror of it, in amplitude) to the right; painting just those keeps the window as a full paint
// shows it, but for a step of one in the curve's antialiasing where the repaint's left edge cuts it.
TEST_F(GraphFixture, AMovingLevelRepaintsOnlyFromWhereItsShadeMoved)
{
    graph.setVisible(true);
    auto* regions = new graphtest::RepaintRegions(graph); // owned by the graph
    graph.setCachedComponentImage(regions);
    for (const int mode : {0, 1})
    {
        graph.setAxisMode(mode);
        juce::Image window(juce::Image::ARGB, 240, 240, true, juce::SoftwareImageType());
        clipper.level = 0.3f;
        graph.timerCallback(); // a new layout: all of it
        EXPECT_EQ(regions->region.getBounds(), graph.getLocalBounds());
        regions->paintInto(window);

        const float levels[] = {0.35f, 0.2f, 0.9f, 0.05f, 0.0f, 0.5f, 0.45f};
        for (size_t i = 0; i < std::size(levels); ++i)
        {
            clipper.level = levels[i];
            graph.timerCallback();
            EXPECT_LT(regions->region.getBounds().getHeight(), 240);
            if (i == 0) // a small step: from near the old edge (or its mirror) on, not the whole plot
            {
                EXPECT_GT(regions->region.getBounds().getX(), 80) << mode;
            }
            if (i == 2)
                clipper.level = 0.6f; // the level moves on before the paint: the next timer covers it
            regions->paintInto(window);
            if (i == 2)
            {
                graph.timerCallback();
                regions->paintInto(window);
            }
            EXPECT_TRUE(graphtest::sameImages(window, render(graph)))
                << "mode " << mode << ", level " << levels[i];
        }
    }
    graph.setCachedComponentImage(nullptr);
}

TEST(SaturatorGraph, ThemeColoursShowBeforeAnyLookAndFeelChange)
{
    vexa::NightTheme night;
    juce::LookAndFeel::setDefaultLookAndFeel(&night);
    {
        vexa::SaturatorGraph graph;
        graph.setSize(120, 120);
        EXPECT_TRUE(
            pixelIs(render(graph), 5, 5, night.findColour(vexa::VexaLibLookAndFeel::backgroundColourId)));
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

TEST(SaturatorGraph, JuceLookAndFeelDrawsPlainly)
{
    vexa::SoftClipper clipper;
    clipper.setParameter(0, -6.0f);
    vexa::SaturatorGraph graph;
    graph.saturator = &clipper;
    graph.setSize(200, 150);
    graphtest::expectPlainFallback(graph, {5, 5});
}

TEST(SaturatorGraph, CompactBelowAHundredPixels)
{
    const struct
    {
        int width;
        bool compact;
        juce::Rectangle<int> plot;
    } cases[] = {{99, true, {0, 0, 99, 80}}, {100, false, {20, 20, 60, 40}}, {30, true, {0, 0, 30, 80}}};

    vexa::SoftClipper clipper;
    vexa::SaturatorGraph graph;
    graph.saturator = &clipper;
    for (const auto& c : cases)
    {
        graph.setSize(c.width, 80);
        EXPECT_EQ(graph.compact, c.compact) << c.width;
        EXPECT_EQ(graph.plot, c.plot) << c.width;
    }

    graph.setSize(30, 0); // a zero-height plot still samples; a zero-width one does not
    EXPECT_FALSE(graph.curvePath.isEmpty());
    graph.setSize(0, 40);
    EXPECT_TRUE(graph.curvePath.isEmpty());
    EXPECT_TRUE(graph.identityPath.isEmpty());
}

TEST(SaturatorGraph, RightClickMenuOnlyWhenEnabledAndWithOrWithoutAGrandparent)
{
    vexa::SaturatorGraph graph;
    graph.setSize(200, 150);
    const auto send = [&](juce::ModifierKeys mods)
    {
        // The menu opens at once; its own timer may close it again later.
        graph.mouseDown(comptest::mouseEventAt(graph, {10.0f, 10.0f}, mods));
    };
    const auto press = [&](juce::ModifierKeys mods)
    {
        send(mods);
        const bool menuWasOpen = juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return menuWasOpen;
    };
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);

    EXPECT_FALSE(press(right));
    graph.menuEnabled = true;
    EXPECT_FALSE(press(left));

    // The menu opens inside the editor when there is one, else inside the graph's own top level.
    juce::Component editor, panel;
    const struct
    {
        juce::Component* holder; // the graph's parent, if any
        juce::Component* menuParent;
    } cases[] = {{nullptr, &graph}, {&panel, &panel}, {&editor, &editor}};
    for (const auto& c : cases)
    {
        if (c.holder == &editor)
        {
            editor.addAndMakeVisible(panel);
            panel.addAndMakeVisible(graph);
        }
        else if (c.holder != nullptr)
            c.holder->addAndMakeVisible(graph);
        const int before = c.menuParent->getNumChildComponents();
        send(right);
        EXPECT_EQ(c.menuParent->getNumChildComponents(), before + 1);
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        EXPECT_EQ(c.menuParent->getNumChildComponents(), before);
    }
    editor.removeChildComponent(&panel);
    panel.removeChildComponent(&graph);
}

TEST(SaturatorGraph, ImagesForInspection)
{
    vexa::SoftClipper clipper;
    clipper.setParameter(0, -12.0f);
    clipper.setParameter(1, 6.0f);
    clipper.level = 0.3f;

    graphtest::forEachThemeAndScale(
        [&](juce::LookAndFeel& theme, const juce::String& themeName, float scale)
        {
            for (const int width : {300, 90})
            {
                vexa::SaturatorGraph graph;
                graph.saturator = &clipper;
                graph.setLookAndFeel(&theme);
                graph.setSize(width, width == 300 ? 260 : 70);
                const auto image = render(graph, scale);
                EXPECT_EQ(image.getWidth(), juce::roundToInt((float)width * scale));
                graphtest::keepForInspection(image, "saturator-graph-" + themeName + "-" +
                                                        juce::String(width) + "-x" +
                                                        juce::String((int)scale));
                graph.setLookAndFeel(nullptr);
            }
        });
}
