// The drawing the library adds to JUCE's look and feel: boxes, panels, the tick and music grids,
// checked at the pixels that carry the meaning.
#include "LookAndFeelTestSupport.h"

#include "components/MusicGridBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using lnftest::blankImage;
using lnftest::Box;
using vexa::VexaLibLookAndFeel;

namespace
{
// NaN and infinity feed the degenerate-bounds and tick-shape cases, where only the resulting
// pixels or paths are checked.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Each test gets a fresh Classic look and feel attached to a 40 by 20 box, so colours one test
// sets on the box never reach another.
class LibraryDrawing : public ::testing::Test
{
protected:
    // Drawing code that asks the box for a colour falls back to this look and feel's table only
    // while it is attached.
    void SetUp() override { box.setLookAndFeel(&lookAndFeel); }
    // Detaching leaves the box holding no pointer to the look and feel once the test ends.
    void TearDown() override { box.setLookAndFeel(nullptr); }

    // Reads the look and feel's own table and ignores any colour set on the box, so expectations
    // keep the theme values even after a test overrides the box.
    juce::Colour colour(int id) const { return lookAndFeel.findColour(id); }

    // Draws into a fresh opaque black image, so pixels the drawing leaves alone stay black and can
    // be told apart from drawn ones.
    juce::Image drawBackground(juce::Rectangle<float> bounds, bool enabled, bool on, bool highlighted)
    {
        auto image = blankImage(40, 20);
        juce::Graphics g(image);
        lookAndFeel.drawGenericComponentBackground(g, box, bounds, enabled, on, highlighted);
        return image;
    }

    VexaLibLookAndFeel lookAndFeel{vexa::Theme::Classic};
    Box box{40, 20};
};

// Sets MusicGridBase's timing fields directly and reports a fixed length, so each test controls
// the whole grid geometry with no sequence behind it.
struct GridUnderTest : vexa::MusicGridBase
{
    // The width set here is what maps ticks to columns; the expectations below divide by it.
    GridUnderTest(int w, int h, int lengthTicks, int subdivision, int numerator, int denominator)
        : length(lengthTicks)
    {
        setSize(w, h);
        subdivisionTicks = subdivision;
        timeSignatureNumerator = numerator;
        timeSignatureDenominator = denominator;
    }
    int getLengthInTicks() const override { return length; }
    int length;
};

// The lines a grid draws, as (column, colour) in drawing order.
std::vector<std::pair<int, juce::Colour>> recordGrid(VexaLibLookAndFeel& lookAndFeel, GridUnderTest& grid,
                                                     int imageHeight = 10)
{
    // Two columns wider than the grid, so a line at the right edge (column equal to the width)
    // still lands inside the image; jmax keeps the image at least one pixel wide.
    auto image = blankImage(juce::jmax(1, grid.getWidth() + 2), imageHeight);
    // The context still renders into the image while logging each fillRect together with the
    // colour set before it.
    lnftest::RecordingContext context(image);
    grid.setLookAndFeel(&lookAndFeel);
    {
        // Scoped so the Graphics is gone before the grid is detached from the look and feel.
        juce::Graphics g(context);
        lookAndFeel.drawMusicGridLines(g, grid);
    }
    grid.setLookAndFeel(nullptr);
    std::vector<std::pair<int, juce::Colour>> lines;
    // Every line must be a one-pixel-wide rectangle from the top spanning the full image height;
    // all grids here are 10 tall, matching the default.
    for (const auto& fill : context.fills)
    {
        EXPECT_EQ(fill.area.getWidth(), 1);
        EXPECT_EQ(fill.area.getY(), 0);
        EXPECT_EQ(fill.area.getHeight(), imageHeight);
        // Only column and colour are kept, in drawing order, so tests can compare the order as
        // well as the set.
        lines.emplace_back(fill.area.getX(), fill.colour);
    }
    return lines;
}
} // namespace

TEST_F(LibraryDrawing, GenericBackgroundBodyAndFrameFollowTheState)
{
    const auto element = colour(VexaLibLookAndFeel::elementColourId);
    const auto primary = colour(VexaLibLookAndFeel::themePrimaryColourId);
    const auto disabled = colour(VexaLibLookAndFeel::disabledElementColourId);

    // Highlighting brightens the body by 0.1 only when enabled; a disabled box ignores both on and
    // highlighted and uses its own body and frame colours.
    struct Case
    {
        bool enabled, on, highlighted;
        juce::Colour body, frame;
    };
    const Case cases[] = {
        {true, false, false, element, colour(VexaLibLookAndFeel::elementBorderColourId)},
        {true, false, true, element.brighter(0.1f), colour(VexaLibLookAndFeel::elementBorderColourId)},
        {true, true, false, primary, colour(VexaLibLookAndFeel::elementBorderColourId)},
        {true, true, true, primary.brighter(0.1f), colour(VexaLibLookAndFeel::elementBorderColourId)},
        {false, false, false, disabled, colour(VexaLibLookAndFeel::disabledElementBorderColourId)},
        {false, true, true, disabled, colour(VexaLibLookAndFeel::disabledElementBorderColourId)},
    };

    for (const auto& c : cases)
    {
        // Labels any failure below with the case that produced it.
        SCOPED_TRACE(testing::Message()
                     << "enabled " << c.enabled << " on " << c.on << " hl " << c.highlighted);
        const auto image = drawBackground({0.0f, 0.0f, 40.0f, 20.0f}, c.enabled, c.on, c.highlighted);
        EXPECT_EQ(image.getPixelAt(20, 10), c.body);
        // Two pixels in from the left edge is already body, so the body reaches right up to the
        // one-pixel frame.
        EXPECT_EQ(image.getPixelAt(2, 10), c.body);
        // The 1-pixel outline of the box reduced by 0.5 covers the outermost pixel row and column.
        // (The renderer's edge coverage may blend the last unit of the body into it.)
        for (auto [x, y] : {std::pair{0, 10}, std::pair{39, 10}, std::pair{20, 0}, std::pair{20, 19}})
            EXPECT_TRUE(lnftest::nearlySame(image.getPixelAt(x, y), c.frame)) << x << "," << y;
        // Rounded corners leave the corner pixel mostly uncovered.
        EXPECT_NE(image.getPixelAt(0, 0), c.frame);
    }
}

// With no blending allowed here, the left-edge pixel must be exactly the border colour set on the
// box.
TEST_F(LibraryDrawing, GenericBackgroundReadsTheComponentsOwnColours)
{
    box.setColour(VexaLibLookAndFeel::elementColourId, juce::Colours::red);
    box.setColour(VexaLibLookAndFeel::elementBorderColourId, juce::Colours::lime);
    const auto image = drawBackground({0.0f, 0.0f, 40.0f, 20.0f}, true, false, false);
    EXPECT_EQ(image.getPixelAt(20, 10), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(0, 10), juce::Colours::lime);
}

TEST_F(LibraryDrawing, GenericBackgroundSurvivesDegenerateBounds)
{
    // The reference an untouched drawing must still equal.
    const auto untouched = blankImage(40, 20);
    for (auto bounds : {juce::Rectangle<float>(0, 0, 0, 0), juce::Rectangle<float>(5, 5, 1, 1),
                        juce::Rectangle<float>(5, 5, -10, -3), juce::Rectangle<float>(notANumber, 0, 10, 10),
                        juce::Rectangle<float>(0, 0, inf, 10), juce::Rectangle<float>(0, 0, 10, -inf)})
    {
        const auto image = drawBackground(bounds, true, true, true);
        // The sum is non-finite whenever x, width or height is NaN or infinite, which covers the
        // last three cases; those may draw nothing at all, while the first three finite cases may
        // draw near their bounds.
        if (!std::isfinite(bounds.getX() + bounds.getWidth() + bounds.getHeight()))
        {
            EXPECT_TRUE(lnftest::sameImage(image, untouched)) << bounds.toString();
        }
        // Whatever is drawn stays near the box.
        EXPECT_EQ(image.getPixelAt(30, 15), juce::Colours::black) << bounds.toString();
    }

    // Huge boxes are clipped, not garbled.
    const auto huge = drawBackground({-1.0e7f, -1.0e7f, 2.0e7f, 2.0e7f}, true, false, false);
    // The box spans the whole image, so the centre shows the plain body colour of an enabled, off,
    // unhighlighted element.
    EXPECT_EQ(huge.getPixelAt(20, 10), colour(VexaLibLookAndFeel::elementColourId));
}

TEST_F(LibraryDrawing, PanelIsABodyInsideAOnePixelFrame)
{
    const auto background = colour(VexaLibLookAndFeel::backgroundColourId);
    const auto panel = colour(VexaLibLookAndFeel::panelColourId);

    // Red start so any pixel the panel leaves alone is visible.
    auto image = blankImage(30, 20, juce::Colours::red);
    {
        juce::Graphics g(image);
        lookAndFeel.drawPanelBackground(g, {0, 0, 30, 20}, box);
    }
    // The outermost ring takes the background colour and the panel body begins one pixel in, at
    // (1,1) and (28,18).
    const std::tuple<int, int, juce::Colour> pixels[] = {
        {0, 0, background}, {29, 19, background}, {15, 0, background}, {0, 10, background},
        {1, 1, panel},      {28, 18, panel},      {15, 10, panel},
    };
    for (const auto& [x, y, expected] : pixels)
        EXPECT_EQ(image.getPixelAt(x, y), expected) << x << "," << y;

    // Component colours win.
    box.setColour(0x8000020, juce::Colours::yellow);
    {
        // Draws again over the first result; only the centre is checked.
        juce::Graphics g(image);
        lookAndFeel.drawPanelBackground(g, {0, 0, 30, 20}, box);
    }
    EXPECT_EQ(image.getPixelAt(15, 10), juce::Colours::yellow);
}

TEST_F(LibraryDrawing, NarrowPanelsShowOnlyTheFrame)
{
    const auto background = colour(VexaLibLookAndFeel::backgroundColourId);
    // A width of 2 or a height of 1 leaves no room inside a one-pixel frame; zero and negative
    // sizes are tried too.
    for (auto bounds : {juce::Rectangle<int>(0, 0, 2, 20), juce::Rectangle<int>(0, 0, 30, 1),
                        juce::Rectangle<int>(0, 0, 0, 0), juce::Rectangle<int>(0, 0, -5, -5)})
    {
        auto image = blankImage(30, 20, juce::Colours::red);
        {
            juce::Graphics g(image);
            // The clip confines drawing to the bounds, with negative sizes turned into an empty
            // clip, so everything outside must stay red.
            g.reduceClipRegion(bounds.getX(), bounds.getY(), juce::jmax(0, bounds.getWidth()),
                               juce::jmax(0, bounds.getHeight()));
            lookAndFeel.drawPanelBackground(g, bounds, box);
        }
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
            {
                const auto pixel = image.getPixelAt(x, y);
                // Each pixel must be frame or untouched red, never panel body; ASSERT ends the
                // test at the first bad pixel instead of reporting hundreds.
                ASSERT_TRUE(pixel == background || pixel == juce::Colours::red) << bounds.toString();
            }
    }
}

TEST_F(LibraryDrawing, TickShapeFillsTheSquareOfItsHeight)
{
    // Three heights, one fractional, check that the shape scales with its argument.
    for (float height : {1.0f, 10.0f, 37.5f})
    {
        const auto bounds = lookAndFeel.getTickShape(height).getBounds();
        // The check mark is wider than tall: it spans the full width, centred vertically.
        EXPECT_NEAR(bounds.getWidth(), height, height * 1.0e-4f);
        // A height strictly below the width shows the mark does not fill a full square.
        EXPECT_LT(bounds.getHeight(), height);
        EXPECT_NEAR(bounds.getX(), 0.0f, 1.0e-4f);
        EXPECT_NEAR(bounds.getCentreY(), height * 0.5f, height * 1.0e-4f);
    }

    // Zero, negative and non-finite heights must give an empty path, not a degenerate or infinite
    // one.
    for (float height : {0.0f, -3.0f, notANumber, inf, -inf})
        EXPECT_TRUE(lookAndFeel.getTickShape(height).isEmpty()) << height;
}

// A 20-pixel tick filled white on black, probed inside both strokes, at the lower middle of the
// mark, and in the empty top-left and bottom-right areas.
TEST_F(LibraryDrawing, TickShapeDrawsAsACheckMark)
{
    auto image = blankImage(20, 20);
    {
        juce::Graphics g(image);
        g.setColour(juce::Colours::white);
        g.fillPath(lookAndFeel.getTickShape(20.0f));
    }
    // The short stroke at the left, the long one to the top right, nothing at the top left.
    EXPECT_EQ(image.getPixelAt(2, 11), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(17, 5), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(8, 14), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(2, 3), juce::Colours::black);
    EXPECT_EQ(image.getPixelAt(17, 16), juce::Colours::black);
}

//==============================================================================
TEST_F(LibraryDrawing, MusicGridTwoBarsOfFourFour)
{
    // 128 pixels for 7680 ticks: subdivisions (240) every 4 columns, beats (960) every 16, bars at 0 and 64.
    GridUnderTest grid(128, 10, 7680, 240, 4, 4);
    // Lines arrive as all subdivisions, then all beats, then the bars, and the expected list is
    // built in that order, so column 0 appears three times.
    const auto lines = recordGrid(lookAndFeel, grid);

    // Bars use the colour held under id 0x2000100; beats and subdivisions use it darkened by 0.4
    // at alpha 0.5 and 0.1.
    const auto base = colour(0x2000100);
    const auto faint = base.darker(0.4f);

    std::vector<std::pair<int, juce::Colour>> expected;
    // Columns use integer tick times width over length: tick 240 gives 240 * 128 / 7680 = 4, tick
    // 960 gives 16, tick 3840 gives 64.
    for (int t = 0; t < 7680; t += 240)
        expected.emplace_back(t * 128 / 7680, faint.withAlpha(0.1f));
    for (int t = 0; t < 7680; t += 960)
        expected.emplace_back(t * 128 / 7680, faint.withAlpha(0.5f));
    for (int t : {0, 3840})
        expected.emplace_back(t * 128 / 7680, base);

    EXPECT_EQ(lines, expected);
}

TEST_F(LibraryDrawing, MusicGridBeatsOnlyWhereTheyMeetASubdivision)
{
    // 700-tick subdivisions meet the 960-tick beats every 33600 ticks.
    GridUnderTest grid(96, 10, 2 * 33600, 700, 4, 4);
    // Subdivisions of 700 ticks against 960-tick beats.
    const auto lines = recordGrid(lookAndFeel, grid);
    const auto beatColour = colour(0x2000100).darker(0.4f).withAlpha(0.5f);

    std::vector<int> beatColumns;
    size_t subdivisionLines = 0, barLines = 0;
    // Lines are told apart by colour alone; anything neither beat nor bar counts as a subdivision.
    for (const auto& [x, c] : lines)
    {
        if (c == beatColour)
            beatColumns.push_back(x);
        else if (c == colour(0x2000100))
            ++barLines;
        else
            ++subdivisionLines;
    }
    // Beats appear only at ticks 0 and 33600, the least common multiple of 700 and 960; 33600 of
    // 67200 ticks across 96 columns is column 48.
    EXPECT_EQ(beatColumns, (std::vector<int>{0, 48}));
    // One line per subdivision: 67200 / 700 = 96.
    EXPECT_EQ(subdivisionLines, (size_t)(2 * 33600 / 700));
    // Bars do not depend on subdivisions: 67200 / 3840 = 17.5, so bars fall on 0 through 17 times
    // 3840.
    EXPECT_EQ(barLines, (size_t)18); // 0, 3840, ..., 65280
}

TEST_F(LibraryDrawing, MusicGridOtherMetres)
{
    struct Case
    {
        int length, subdivision, numerator, denominator;
        std::vector<int> bars; // in ticks
    };
    // The expected bars imply these lengths: 6/8 with 480-tick subdivisions gives 2880, as does
    // 3/4; 12/8 gives 5760, the whole grid.
    const Case cases[] = {
        {3 * 2880, 480, 6, 8, {0, 2880, 5760}},
        {4 * 2880, 960, 3, 4, {0, 2880, 5760, 8640}},
        // A length that is no whole number of bars still starts a bar below it.
        {5000, 960, 4, 4, {0, 3840}},
        // A bar longer than the grid: only the first.
        {1000, 960, 4, 4, {0}},
        // Twelve eighths in 12/8 at 100 pixels.
        {5760, 480, 12, 8, {0}},
    };
    for (const auto& c : cases)
    {
        GridUnderTest grid(1000, 10, c.length, c.subdivision, c.numerator, c.denominator);
        const auto lines = recordGrid(lookAndFeel, grid);
        std::vector<int> barColumns;
        // Bars are picked out by the exact undarkened bar colour.
        for (const auto& [x, colourDrawn] : lines)
            if (colourDrawn == colour(0x2000100))
                barColumns.push_back(x);

        std::vector<int> expected;
        for (auto t : c.bars)
            expected.push_back((int)std::lround((double)t / c.length * 1000.0));
        EXPECT_EQ(barColumns, expected) << c.numerator << "/" << c.denominator << " length " << c.length;
    }
}

// Every case makes one of length, subdivision, numerator or denominator zero or negative; the int
// minimum is included since negating it does not fit in an int.
TEST_F(LibraryDrawing, MusicGridDrawsNothingForValuesThatCannotMakeAGrid)
{
    struct Case
    {
        int width, length, subdivision, numerator, denominator;
    };
    const Case cases[] = {
        {100, 0, 240, 4, 4},     {100, -7680, 240, 4, 4}, {100, 7680, 0, 4, 4},
        {100, 7680, -240, 4, 4}, {100, 7680, 240, 0, 4},  {100, 7680, 240, -3, 4},
        {100, 7680, 240, 4, 0},  {100, 7680, 240, 4, -4}, {100, 7680, std::numeric_limits<int>::min(), 4, 4},
    };
    for (const auto& c : cases)
    {
        GridUnderTest grid(c.width, 10, c.length, c.subdivision, c.numerator, c.denominator);
        // Empty means not a single fillRect reached the context.
        EXPECT_TRUE(recordGrid(lookAndFeel, grid).empty())
            << c.length << " " << c.subdivision << " " << c.numerator << "/" << c.denominator;
    }
}

// Only checks that drawing finishes and every recorded column lies from 0 to the width inclusive;
// the number of lines is free.
TEST_F(LibraryDrawing, MusicGridExtremesEndAndStayInsideTheComponent)
{
    struct Case
    {
        int width, length, subdivision, numerator, denominator;
    };
    const int maxInt = std::numeric_limits<int>::max();
    // The last cases probe the smallest geometry: widths of 0 and 1, and a one-tick grid.
    const Case cases[] = {
        {100, maxInt, 1, 4, 4},           // far too many subdivisions to tell apart
        {100, maxInt, maxInt, maxInt, 1}, // one enormous bar
        {100, 7680, 240, 4, maxInt},      // beats far shorter than a tick
        {100, 7680, 240, maxInt, 4},      {0, 7680, 240, 4, 4}, {1, 7680, 240, 4, 4}, {100, 1, 1, 1, 1},
    };
    for (const auto& c : cases)
    {
        GridUnderTest grid(c.width, 10, c.length, c.subdivision, c.numerator, c.denominator);
        // recordGrid also checks each fill is one column wide and full height.
        for (const auto& [x, colourDrawn] : recordGrid(lookAndFeel, grid))
        {
            EXPECT_GE(x, 0);
            EXPECT_LE(x, c.width);
        }
    }
}
