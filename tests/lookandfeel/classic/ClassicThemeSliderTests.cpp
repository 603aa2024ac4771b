/*
 * Pixel tests for how the classic theme draws sliders: rotary knobs, linear and two-value sliders,
 * and the velocity bar mode. A fixture gives one slider a distinct colour for every part, with a
 * ClassicTheme as its look-and-feel. Each test draws into an image, either by calling a theme
 * method directly or through paintEntireComponent. It then checks chosen pixels, colour counts or
 * drawn bounds with the helpers from the support header. Rotary points are placed with angleAt and
 * polarPixel, so expectations are written as a radius plus a proportion of the default travel.
 * Modulation and velocity behaviour is switched on through slider properties set before drawing.
 */
#include "ClassicThemeTestSupport.h"

#include "core/SliderProperties.h"

#include <cmath>
#include <limits>

using namespace classictest;
using Ids = vexa::VexaLibLookAndFeel::ColourIds;

namespace
{
// The travel runs from 1.2π to 2.8π, so it spans 1.6π and passes twelve o'clock (2π) at proportion
// 0.5; π, six o'clock, lies in the gap outside it.
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float startAngle = 1.2f * pi; // JUCE's default rotary travel
constexpr float endAngle = 2.8f * pi;

// Distinct colours set on the slider itself, so that every part of the drawing can be told apart.
const juce::Colour knob{0xff404040};
const juce::Colour ring{0xff00a000};
const juce::Colour dot{0xffffff00};
const juce::Colour track{0xff0000ff};
const juce::Colour trackBackground{0xff800080};
const juce::Colour border{0xffff8000};
const juce::Colour disabled{0xff606060};
const juce::Colour disabledBorder{0xff00ffff};
const juce::Colour primary{0xff0080ff};
// The fixture sets none of these last two on the slider; the tests expect the theme itself to draw
// the modulation overlay in exactly these colours.
const juce::Colour modulationArc{0xff008000};
const juce::Colour modulationDot{0xffff0000};

// Linear map from proportion to angle: angleAt(0.75) = 1.2π + 0.75 · 1.6π = 2.4π, and angleAt(0.5)
// = 2π.
float angleAt(float proportion)
{
    return startAngle + proportion * (endAngle - startAngle);
}

/** The pixel under the point at angle a (clockwise from twelve o'clock) and radius r around (cx, cy). */
juce::Point<int> polarPixel(float cx, float cy, float radius, float angle)
{
    // Screen y grows downwards, hence sin for x and minus cos for y; floor picks the pixel that
    // contains the point. Example: radius 47.5 at angle 2π around (50, 53) gives (50, 5.5), which
    // is pixel (50, 5).
    return {(int)std::floor(cx + radius * std::sin(angle)), (int)std::floor(cy - radius * std::cos(angle))};
}

// Every test draws one slider under one ClassicTheme, with colours set on the slider so that each
// drawn part can be identified by its colour alone.
class ClassicSliderTest : public ::testing::Test
{
protected:
    ClassicSliderTest()
    {
        // With the look-and-feel attached, paintEntireComponent and getSliderLayout both go
        // through the theme, and the colours below, set on the slider, are the ones the theme
        // finds when it draws.
        slider.setLookAndFeel(&theme);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        slider.setColour(Ids::sliderKnobColourId, knob);
        slider.setColour(Ids::sliderRingColourId, ring);
        slider.setColour(Ids::sliderDotColourId, dot);
        slider.setColour(Ids::sliderTrackColourId, track);
        slider.setColour(Ids::sliderTrackBackgroundColourId, trackBackground);
        slider.setColour(Ids::sliderBorderColourId, border);
        slider.setColour(Ids::disabledElementColourId, disabled);
        slider.setColour(Ids::disabledElementBorderColourId, disabledBorder);
        slider.setColour(Ids::themePrimaryColourId, primary);
    }

    // Clears the slider's look-and-feel pointer in the destructor body, which runs before either
    // member is destroyed.
    ~ClassicSliderTest() override { slider.setLookAndFeel(nullptr); }

    // Sets the style and size because the theme reads them from the slider. The canvas is at least
    // 40 x 40, so zero and negative sizes still give an image, and a tiny knob's dot drawn outside
    // its nominal bounds is still caught: size 5 draws on a 40 x 40 canvas.
    juce::Image drawRotary(float proportion, int width = 100, int height = 100, float start = startAngle,
                           float end = endAngle)
    {
        slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setSize(width, height);
        return draw(juce::jmax(width, 40), juce::jmax(height, 40),
                    [&](juce::Graphics& g)
                    { theme.drawRotarySlider(g, 0, 0, width, height, proportion, start, end, slider); });
    }

    // The canvas takes the slider's current size, so callers must call setSize first. The x, y,
    // width and height go straight to the theme and may differ from that size, or be empty or
    // negative.
    juce::Image drawLinear(juce::Slider::SliderStyle style, int x, int y, int width, int height, float pos,
                           float minPos = 0.0f, float maxPos = 0.0f)
    {
        return draw(slider.getWidth(), slider.getHeight(),
                    [&](juce::Graphics& g)
                    { theme.drawLinearSlider(g, x, y, width, height, pos, minPos, maxPos, style, slider); });
    }

    // The theme reads modulation and velocity settings from these slider properties, so tests
    // change behaviour only by changing them here.
    void setProperty(const juce::String& key, const juce::var& value)
    {
        slider.getProperties().set(juce::Identifier(key), value);
    }

    vexa::ClassicTheme theme;
    juce::Slider slider;
};

//==============================================================================
// Rotary knob, 100 x 100: centre (50, 53), ring disc radius 42, body radius 38, arcs at radius 47.5,
// position dot on radius 29.5.

TEST_F(ClassicSliderTest, RotaryKnobPartsHaveTheirColoursAndPlaces)
{
    slider.setRange(0.0, 1.0);
    const auto image = drawRotary(0.75f);
    keepForInspection(image, "rotary_enabled");

    // The centre is (50, 53) rather than (50, 50), as listed in the section header above.
    const float cx = 50.0f, cy = 53.0f;
    struct Case
    {
        const char* what;
        float radius;
        float angle;
        juce::Colour colour;
    };
    // Radius 39 lies between the body (38) and the ring disc (42); radius 41 falls on the ring
    // outline; 47.5 is the arc radius. With the value at 0.75, the value arc covers 0.7 and the
    // background arc covers 0.85.
    const Case cases[] = {
        {"ring disc between body and ring outline", 39.0f, 0.0f, ring},
        {"ring disc, left", 39.0f, 1.5f * pi, ring},
        {"ring outline", 41.0f, 0.0f, border},
        {"value arc at the top", 47.5f, 2.0f * pi, track},
        {"value arc near its end", 47.5f, angleAt(0.7f), track},
        {"background arc beyond the value", 47.5f, angleAt(0.85f), trackBackground},
        {"position dot", 29.5f, angleAt(0.75f), dot},
    };
    for (const auto& c : cases)
    {
        const auto p = polarPixel(cx, cy, c.radius, c.angle);
        EXPECT_TRUE(pixelIs(image, p.x, p.y, c.colour)) << c.what;
    }

    // Nothing of the arcs in the gap at the bottom.
    const auto gap = polarPixel(cx, cy, 47.5f, pi);
    // Two pixels in from the arc point at six o'clock; an alpha of 0 means nothing at all was
    // drawn there.
    EXPECT_EQ(image.getPixelAt(gap.x, gap.y - 2).getAlpha(), 0);

    // Body: a vertical gradient from the knob colour brightened by 0.15 at y = 12 to the knob colour at
    // y = 91, so its middle row holds the blend at (53.5 - 12) / 79.
    const auto top = brightenedBy(knob, 0.15f);
    // Worked number: (53.5 - 12) / 79 = 41.5 / 79 ≈ 0.525, compared with a tolerance of 2 per
    // channel.
    const auto expectedMiddle = top.interpolatedWith(knob, (53.5f - 12.0f) / 79.0f);
    EXPECT_TRUE(pixelIs(image, 50, 53, expectedMiddle, 2));
    // A brighter pixel near the top than near the bottom confirms which way the gradient runs.
    EXPECT_GT(image.getPixelAt(50, 25).getBrightness(), image.getPixelAt(50, 85).getBrightness());
}

TEST_F(ClassicSliderTest, DisabledRotaryKnobShowsOnlyTheDisabledBodyAndTheBackgroundArc)
{
    slider.setRange(0.0, 1.0);
    slider.setEnabled(false);
    const auto image = drawRotary(0.75f);
    keepForInspection(image, "rotary_disabled");

    const float cx = 50.0f, cy = 53.0f;
    // The dot's place shows the disabled body and the top of the arc shows the background arc,
    // which is how the absent dot and absent value arc show up.
    const std::pair<juce::Point<int>, juce::Colour> cases[] = {
        {polarPixel(cx, cy, 39.0f, 0.0f), disabled},
        {polarPixel(cx, cy, 41.0f, 0.0f), disabledBorder},
        {{50, 53}, disabled},
        {polarPixel(cx, cy, 29.5f, angleAt(0.75f)), disabled},   // no dot
        {polarPixel(cx, cy, 47.5f, 2.0f * pi), trackBackground}, // no value arc
        {polarPixel(cx, cy, 47.5f, angleAt(0.1f)), trackBackground},
    };
    for (const auto& [pixel, colour] : cases)
        EXPECT_TRUE(pixelIs(image, pixel.x, pixel.y, colour));

    // Counted over the whole image, so neither the dot colour nor the value arc colour may appear
    // anywhere.
    EXPECT_EQ(countPixels(image, dot), 0);
    EXPECT_EQ(countPixels(image, track), 0);
}

TEST_F(ClassicSliderTest, BipolarRangeGrowsTheValueArcFromTheMiddle)
{
    const float cx = 50.0f, cy = 53.0f;
    // 1.8π and 2.2π are proportions 0.375 and 0.625, one on each side of the top at 0.5.
    const auto leftOfTop = polarPixel(cx, cy, 47.5f, 1.8f * pi);
    const auto rightOfTop = polarPixel(cx, cy, 47.5f, 2.2f * pi);

    struct Case
    {
        double minimum, maximum;
        float proportion;
        juce::Colour left, right;
    };
    // For the range -1 to 1, value 0 sits at the top. Proportion 0.75 draws from the top to 0.75,
    // covering only 0.625, and 0.25 covers only 0.375; 0.5 gives an empty arc. With a minimum of 0
    // the arc starts at the beginning of the travel and covers both points.
    const Case cases[] = {
        {-1.0, 1.0, 0.75f, trackBackground, track}, // positive: right of the middle
        {-1.0, 1.0, 0.25f, track, trackBackground}, // negative: left of the middle
        {-1.0, 1.0, 0.5f, trackBackground, trackBackground},
        {0.0, 1.0, 0.75f, track, track}, // starts at exactly 0: grows from the start
    };
    for (const auto& c : cases)
    {
        slider.setRange(c.minimum, c.maximum);
        const auto image = drawRotary(c.proportion);
        EXPECT_TRUE(pixelIs(image, leftOfTop.x, leftOfTop.y, c.left)) << c.minimum << " " << c.proportion;
        EXPECT_TRUE(pixelIs(image, rightOfTop.x, rightOfTop.y, c.right)) << c.minimum << " " << c.proportion;
    }
}

TEST_F(ClassicSliderTest, RotaryKnobWiderThanTallIsCentredAndOneTallerThanWideIsTopAligned)
{
    slider.setRange(0.0, 1.0);

    // At 200 x 100 the knob stays 100 wide and centred, so its top ring pixel moves to x = 100 and
    // the outer 48-pixel columns stay empty.
    const auto wide = drawRotary(0.5f, 200, 100);
    EXPECT_TRUE(pixelIs(wide, 100, 14, ring)); // centre moved to x = 100
    EXPECT_EQ(countDrawnPixels(wide, {0, 0, 48, 100}), 0);
    EXPECT_EQ(countDrawnPixels(wide, {152, 0, 48, 100}), 0);

    // At 100 x 200 the knob keeps its place at the top, so everything from row 110 down stays
    // empty.
    const auto tall = drawRotary(0.5f, 100, 200);
    EXPECT_TRUE(pixelIs(tall, 50, 14, ring));
    EXPECT_EQ(countDrawnPixels(tall, {0, 110, 100, 90}), 0);
}

TEST_F(ClassicSliderTest, RotaryBodyWhoseGradientHasNoLengthIsPlain)
{
    // 48 x 30: xo = 9 and a body of 6, so the gradient would run from y = 21 to y = 21.
    slider.setRange(0.0, 1.0);
    const auto image = drawRotary(0.5f, 48, 30);
    keepForInspection(image, "rotary_flat_gradient");
    // The centre pixel holds the plain knob colour, not a brightened blend.
    EXPECT_TRUE(pixelIs(image, 24, 18, knob));
}

TEST_F(ClassicSliderTest, SmallRotaryKnobsDropDiscsThenArcsAndKeepTheDot)
{
    slider.setRange(0.0, 1.0);
    // Sizes include negative and zero; drawRotary still gives a 40 x 40 canvas for each.
    for (int size : {-3, 0, 1, 5, 6, 16, 20})
    {
        SCOPED_TRACE(size);
        const auto image = drawRotary(0.5f, size, size);
        keepForInspection(image, "rotary_size_" + juce::String(size));

        // Up to 16 pixels the ring disc colour must not appear at all.
        if (size <= 16)
        {
            EXPECT_EQ(countPixels(image, ring, {}, 40), 0) << "ring disc has no size";
        }
        // The background arc appears exactly when the size is above 5: present at 6, absent at 5.
        EXPECT_EQ(countPixels(image, trackBackground, {}, 40) > 0, size > 5)
            << "arcs only while the radius is positive";

        // Below 34 the dot sits 3.5 pixels from (17, 20), opposite the angle: at the top angle, below it.
        EXPECT_TRUE(pixelIs(image, 17, 23, dot, 2));

        // Without discs and arcs the dot is all there is: no remains of empty outlines.
        if (size <= 5)
        {
            // The whole drawing must fit within the 8 x 8 box around the dot.
            EXPECT_TRUE(juce::Rectangle<int>(13, 20, 8, 8).contains(drawnBounds(image)))
                << drawnBounds(image).toString();
        }
    }
}

TEST_F(ClassicSliderTest, ModulationOverlayDrawsGreenSpanAndRedCurrentDot)
{
    slider.setRange(0.0, 1.0);
    slider.setValue(0.5, juce::dontSendNotification);
    // The switch, the two ends of the span and the current value are independent properties; the
    // span and current are in slider values, which here equal proportions since the range is 0 to
    // 1.
    setProperty(vexa::properties::modulationActive, true);
    setProperty(vexa::properties::modulationMin, 0.2);
    setProperty(vexa::properties::modulationMax, 0.6);
    setProperty(vexa::properties::modulationCurrent, 0.4);

    // Radius 44 lies between the ring disc (42) and the arcs (47.5).
    const float cx = 50.0f, cy = 53.0f, radius = 44.0f;
    // 0.3 lies inside the span 0.2 to 0.6, 0.75 lies beyond it, and 0.4 is the current value where
    // the dot goes.
    const auto inside = polarPixel(cx, cy, radius, angleAt(0.3f));
    const auto outside = polarPixel(cx, cy, radius, angleAt(0.75f));
    const auto current = polarPixel(cx, cy, radius, angleAt(0.4f));

    const auto image = drawRotary(0.5f);
    keepForInspection(image, "rotary_modulation");
    EXPECT_TRUE(pixelIs(image, inside.x, inside.y, modulationArc));
    EXPECT_FALSE(pixelIs(image, outside.x, outside.y, modulationArc));
    EXPECT_TRUE(pixelIs(image, current.x, current.y, modulationDot));

    // The ends in the other order draw the same picture.
    setProperty(vexa::properties::modulationMin, 0.6);
    setProperty(vexa::properties::modulationMax, 0.2);
    const auto swapped = drawRotary(0.5f);
    // With the ends swapped, the arc colour count must match the first drawing exactly.
    EXPECT_EQ(countPixels(swapped, modulationArc), countPixels(image, modulationArc));
    EXPECT_TRUE(pixelIs(swapped, inside.x, inside.y, modulationArc));

    // A disabled knob still shows the overlay.
    slider.setEnabled(false);
    const auto disabledImage = drawRotary(0.5f);
    EXPECT_TRUE(pixelIs(disabledImage, inside.x, inside.y, modulationArc));
    EXPECT_TRUE(pixelIs(disabledImage, current.x, current.y, modulationDot));
}

TEST_F(ClassicSliderTest, ModulationValuesMissingOrUnusableFallBackSafely)
{
    slider.setRange(0.0, 1.0);
    slider.setValue(0.5, juce::dontSendNotification);
    setProperty(vexa::properties::modulationActive, true);

    const float cx = 50.0f, cy = 53.0f, radius = 44.0f;
    const auto atValue = polarPixel(cx, cy, radius, angleAt(0.5f));

    // Nothing but the switch: a zero-length arc and the red dot at the value.
    auto image = drawRotary(0.5f);
    EXPECT_TRUE(pixelIs(image, atValue.x, atValue.y, modulationDot));
    EXPECT_FALSE(pixelIs(image, polarPixel(cx, cy, radius, angleAt(0.3f)).x,
                         polarPixel(cx, cy, radius, angleAt(0.3f)).y, modulationArc));

    // Far outside the range: held at the range's ends. Not finite: read as the slider's value.
    setProperty(vexa::properties::modulationMin, -1.0e300);
    setProperty(vexa::properties::modulationMax, std::numeric_limits<double>::infinity());
    setProperty(vexa::properties::modulationCurrent, std::numeric_limits<double>::quiet_NaN());
    // Trace: the minimum -1e300 is held at 0, so the arc reaches 0.1. The maximum, infinite, is
    // read as the value 0.5, so 0.7 stays clear. The NaN current is also read as 0.5, which puts
    // the dot there.
    image = drawRotary(0.5f);
    keepForInspection(image, "rotary_modulation_unusable");
    const auto nearStart = polarPixel(cx, cy, radius, angleAt(0.1f));
    EXPECT_TRUE(pixelIs(image, nearStart.x, nearStart.y, modulationArc));
    EXPECT_TRUE(pixelIs(image, atValue.x, atValue.y, modulationDot));
    const auto beyondValue = polarPixel(cx, cy, radius, angleAt(0.7f));
    EXPECT_FALSE(pixelIs(image, beyondValue.x, beyondValue.y, modulationArc));
}

TEST_F(ClassicSliderTest, RotaryKnobSurvivesNonFiniteAndHugeArguments)
{
    slider.setRange(0.0, 1.0);
    const float cx = 50.0f, cy = 53.0f;
    // The top of the arc, proportion 0.5, where the value arc would begin to show above the
    // background.
    const auto top = polarPixel(cx, cy, 47.5f, 2.0f * pi);

    // Unknown position: no dot and no value arc, the rest as usual.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN proportion removes the dot and the value arc but keeps the background arc and the
    // ring.
    auto image = drawRotary(nan);
    EXPECT_EQ(countPixels(image, dot), 0);
    EXPECT_EQ(countPixels(image, track), 0);
    EXPECT_TRUE(pixelIs(image, top.x, top.y, trackBackground));
    EXPECT_TRUE(pixelIs(image, 50, 14, ring));

    // Angles that are not finite: no arcs at all.
    image = drawRotary(0.5f, 100, 100, nan, endAngle);
    EXPECT_EQ(countPixels(image, trackBackground), 0);
    EXPECT_TRUE(pixelIs(image, 50, 14, ring));

    // Huge angles must not hang the arc construction, and the picture stays on the knob.
    for (const auto& [start, end] : {std::pair<float, float>{0.0f, 1.0e9f},
                                     {1.0e9f, 1.0e9f + 4096.0f},
                                     {-1.0e30f, 1.0e30f},
                                     {0.0f, std::numeric_limits<float>::infinity()}})
    {
        image = drawRotary(0.5f, 100, 100, start, end);
        EXPECT_TRUE(pixelIs(image, 50, 14, ring)) << start << " " << end;
    }
}

TEST_F(ClassicSliderTest, RotarySliderWithNaNValuePaintsThroughTheComponent)
{
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setRange(0.0, 1.0);
    slider.setSize(100, 100);
    slider.setValue(std::numeric_limits<double>::quiet_NaN(), juce::dontSendNotification);

    // A NaN slider value reaches the theme through JUCE's own paint path, with the same result as
    // a NaN proportion.
    const auto image = draw(100, 100, [&](juce::Graphics& g) { slider.paintEntireComponent(g, false); });
    EXPECT_EQ(countPixels(image, dot), 0);
    EXPECT_EQ(countPixels(image, track), 0);
    EXPECT_TRUE(pixelIs(image, 50, 14, ring));
}

//==============================================================================
// Linear sliders

TEST_F(ClassicSliderTest, ThumbRadiusFollowsOrientationAndVelocityMode)
{
    struct Case
    {
        juce::Slider::SliderStyle style;
        int width, height;
        bool velocity;
        int radius;
    };
    // The table's radii match the smaller of 12 and half the cross size, rounded down: height for
    // horizontal styles, width for vertical and rotary (15 → 7, 9 → 4, 11 → 5, 17 → 8, 40 → 12).
    // An empty slider and velocity mode both give 0.
    const Case cases[] = {
        {juce::Slider::LinearHorizontal, 200, 40, false, 12},
        {juce::Slider::LinearHorizontal, 200, 15, false, 7},
        {juce::Slider::TwoValueHorizontal, 200, 9, false, 4},
        {juce::Slider::LinearBar, 200, 30, false, 12},
        {juce::Slider::ThreeValueHorizontal, 200, 30, false, 12},
        {juce::Slider::LinearVertical, 11, 200, false, 5},
        {juce::Slider::TwoValueVertical, 40, 200, false, 12},
        {juce::Slider::RotaryHorizontalVerticalDrag, 17, 100, false, 8},
        {juce::Slider::LinearHorizontal, 0, 0, false, 0},
        {juce::Slider::LinearHorizontal, 200, 40, true, 0},
        {juce::Slider::LinearVertical, 40, 200, true, 0},
    };
    for (const auto& c : cases)
    {
        slider.setSliderStyle(c.style);
        slider.setSize(c.width, c.height);
        // Set on every pass, so a case with velocity off also clears the property left by the case
        // before it.
        setProperty(vexa::properties::velocitySlider, c.velocity);
        EXPECT_EQ(theme.getSliderThumbRadius(slider), c.radius)
            << c.style << " " << c.width << "x" << c.height;
    }
}

TEST_F(ClassicSliderTest, SliderLayoutIndentsByTheThumbRadiusExceptInVelocityMode)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setSize(200, 20);
    // 200 x 20 gives a radius of min(12, 20 / 2) = 10, so the slider area is indented 10 on each
    // side: (10, 0, 180, 20).
    EXPECT_EQ(theme.getSliderLayout(slider).sliderBounds, juce::Rectangle<int>(10, 0, 180, 20));

    setProperty(vexa::properties::velocitySlider, true);
    // With the thumb radius at 0, the area is not indented.
    EXPECT_EQ(theme.getSliderLayout(slider).sliderBounds, juce::Rectangle<int>(0, 0, 200, 20));
}

TEST_F(ClassicSliderTest, HorizontalSliderDrawsTrackValueBarAndThumbWithArrows)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setSize(200, 40);
    // Track (10, 17.5, 180, 5); value bar (11, 18.5, 88, 3); thumb centred on (100, 20).
    const auto image = drawLinear(juce::Slider::LinearHorizontal, 10, 0, 180, 40, 100.0f);
    keepForInspection(image, "linear_horizontal");

    // The thumb centre at x = 100 has a knob-coloured pixel on each side; the arrows sit within
    // the thumb at 97 and 102.
    const std::tuple<int, int, juce::Colour> cases[] = {
        {50, 20, primary},
        {12, 20, primary},
        {150, 20, trackBackground},
        {188, 19, trackBackground},
        {95, 20, knob},
        {105, 20, knob},
        {100, 20, knob},
        {97, 20, dot},  // left arrow
        {102, 20, dot}, // right arrow
    };
    for (const auto& [x, y, colour] : cases)
        EXPECT_TRUE(pixelIs(image, x, y, colour));

    // Nothing above the track's band of rows and nothing left of the track's start.
    EXPECT_EQ(countDrawnPixels(image, {0, 0, 200, 10}), 0);
    EXPECT_EQ(countDrawnPixels(image, {0, 0, 9, 40}), 0);
}

TEST_F(ClassicSliderTest, HorizontalSliderWithTextBoxBelowKeepsEverythingOnTheCentreLine)
{
    // 200 x 60 with a 20-pixel text box below: slider area (12, 0, 176, 40), centre line y = 20, and
    // the value 0.5 puts the thumb at x = 100.
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 80, 20);
    slider.setRange(0.0, 1.0);
    slider.setValue(0.5, juce::dontSendNotification);
    slider.setSize(200, 60);

    // Painted by JUCE, so the layout, the text box and the mapping from value to position all come
    // from the slider with the theme.
    const auto image = draw(200, 60, [&](juce::Graphics& g) { slider.paintEntireComponent(g, false); });
    keepForInspection(image, "linear_text_box_below");
    const std::tuple<int, int, juce::Colour> cases[] = {
        {40, 20, primary}, {150, 20, trackBackground}, {95, 20, knob}, {97, 20, dot}, {102, 20, dot},
    };
    for (const auto& [x, y, colour] : cases)
        EXPECT_TRUE(pixelIs(image, x, y, colour));
    // Nothing above row 11, which shows the drawing stays on the centre line of the area above the
    // text box.
    EXPECT_EQ(countDrawnPixels(image, {0, 0, 200, 11}), 0);
}

TEST_F(ClassicSliderTest, DisabledLinearSliderShowsTheTrackOnly)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setSize(200, 40);
    slider.setEnabled(false);
    // The pixel at the thumb's position shows the track background, because no thumb is drawn over
    // it.
    const auto image = drawLinear(juce::Slider::LinearHorizontal, 10, 0, 180, 40, 100.0f);

    EXPECT_TRUE(pixelIs(image, 50, 20, trackBackground));
    EXPECT_TRUE(pixelIs(image, 100, 20, trackBackground));
    EXPECT_EQ(countPixels(image, knob), 0);
    EXPECT_EQ(countPixels(image, primary), 0);
    // The track starts at row 17.5, so every row above it must be empty.
    EXPECT_EQ(countDrawnPixels(image, {0, 0, 200, 17}), 0);
}

TEST_F(ClassicSliderTest, ThumbWithTheDotInTheKnobColourHasNoArrows)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setSize(200, 40);
    slider.setColour(Ids::sliderDotColourId, knob);
    const auto image = drawLinear(juce::Slider::LinearHorizontal, 10, 0, 180, 40, 100.0f);
    // Both arrow positions read as the knob colour.
    EXPECT_TRUE(pixelIs(image, 97, 20, knob));
    EXPECT_TRUE(pixelIs(image, 102, 20, knob));
}

TEST_F(ClassicSliderTest, TwoValueHorizontalSliderHasBarBetweenThumbsPointingOutwards)
{
    slider.setSliderStyle(juce::Slider::TwoValueHorizontal);
    slider.setSize(200, 40);
    // Thumbs at 50 and 150, and the value bar fills the track between them.
    const auto image = drawLinear(juce::Slider::TwoValueHorizontal, 10, 0, 180, 40, 0.0f, 50.0f, 150.0f);
    keepForInspection(image, "linear_two_value");

    const std::tuple<int, int, juce::Colour> cases[] = {
        {100, 20, primary}, {30, 20, trackBackground}, {170, 20, trackBackground}, {49, 20, dot},
        {53, 20, knob},                      // minimum thumb: left arrow only
        {150, 20, dot},     {146, 20, knob}, // maximum thumb: right arrow only
    };
    for (const auto& [x, y, colour] : cases)
        EXPECT_TRUE(pixelIs(image, x, y, colour));
}

TEST_F(ClassicSliderTest, VerticalSlidersFillFromTheBottomOrTheWholeTrack)
{
    slider.setSliderStyle(juce::Slider::LinearVertical);
    slider.setSize(40, 200);
    // Track (17.5, 10, 5, 180); value bar from 101 down to 189; thumb centred on (20, 100).
    auto image = drawLinear(juce::Slider::LinearVertical, 0, 10, 40, 180, 100.0f);
    keepForInspection(image, "linear_vertical");
    EXPECT_TRUE(pixelIs(image, 20, 150, primary));
    EXPECT_TRUE(pixelIs(image, 20, 50, trackBackground));
    EXPECT_TRUE(pixelIs(image, 15, 100, knob));
    EXPECT_EQ(countDrawnPixels(image, {0, 0, 40, 9}), 0);

    slider.setSliderStyle(juce::Slider::TwoValueVertical);
    // The two-value vertical style fills the whole track, from 15 to 185, regardless of the given
    // ends, and draws no thumb.
    image = drawLinear(juce::Slider::TwoValueVertical, 0, 10, 40, 180, 100.0f, 60.0f, 140.0f);
    EXPECT_TRUE(pixelIs(image, 20, 15, primary));
    EXPECT_TRUE(pixelIs(image, 20, 185, primary));
    EXPECT_EQ(countPixels(image, knob), 0) << "no thumbs";
    EXPECT_EQ(countDrawnPixels(image, {0, 0, 17, 200}), 0);
}

TEST_F(ClassicSliderTest, OtherStylesDrawNothing)
{
    slider.setSize(200, 40);
    // drawLinearSlider leaves these styles blank, whatever the positions passed.
    for (auto style :
         {juce::Slider::LinearBar, juce::Slider::LinearBarVertical, juce::Slider::ThreeValueHorizontal,
          juce::Slider::ThreeValueVertical, juce::Slider::Rotary, juce::Slider::IncDecButtons})
    {
        const auto image = drawLinear(style, 10, 0, 180, 40, 100.0f, 50.0f, 150.0f);
        EXPECT_EQ(countDrawnPixels(image), 0) << style;
    }
}

TEST_F(ClassicSliderTest, LinearSliderSurvivesEmptyAreasAndUnusablePositions)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setSize(200, 40);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // Position unknown: the track only.
    for (float pos : {nan, inf, -inf})
    {
        const auto image = drawLinear(juce::Slider::LinearHorizontal, 10, 0, 180, 40, pos);
        EXPECT_TRUE(pixelIs(image, 100, 20, trackBackground)) << pos;
        EXPECT_EQ(countPixels(image, knob), 0) << pos;
        EXPECT_EQ(countPixels(image, primary), 0) << pos;
    }

    // Far beyond the end: the bar runs to the end, the thumb is out of sight.
    auto image = drawLinear(juce::Slider::LinearHorizontal, 10, 0, 180, 40, 1.0e30f);
    EXPECT_TRUE(pixelIs(image, 150, 20, primary));
    EXPECT_EQ(countDrawnPixels(image, {0, 0, 200, 15}), 0);

    // Empty and negative areas draw nothing visible and do not fail.
    for (auto [w, h] : {std::pair<int, int>{0, 0}, {1, 1}, {-20, -20}, {0, 40}, {180, 0}})
    {
        image = drawLinear(juce::Slider::LinearHorizontal, 10, 0, w, h, 10.0f);
        EXPECT_EQ(countPixels(image, primary), 0) << w << "x" << h;
        // NaN ends for the two-value vertical style; the check applies only when the height is 2
        // or less.
        image = drawLinear(juce::Slider::TwoValueVertical, 10, 0, w, h, 10.0f, nan, nan);
        if (h <= 2)
        {
            EXPECT_EQ(countPixels(image, primary), 0) << w << "x" << h;
        }
    }

    // A thumb asked for directly with unusable bounds is skipped.
    image = draw(40, 40,
                 [&](juce::Graphics& g)
                 {
                     // Called directly, without a slider layout: NaN x, negative width and
                     // infinite height must each leave the image empty.
                     vexa::ClassicTheme::drawSliderThumbKnob(g, slider, {nan, 0.0f, 17.0f, 17.0f}, 0);
                     vexa::ClassicTheme::drawSliderThumbKnob(g, slider, {0.0f, 0.0f, -17.0f, inf}, 1);
                 });
    EXPECT_EQ(countDrawnPixels(image), 0);
}

//==============================================================================
// Velocity bar mode: a 7-pixel-wide bar from the horizontal centre, in the slider's local bounds.

class ClassicVelocityTest : public ClassicSliderTest
{
protected:
    // Vertical, 20 x 100, range 0 to 1, velocity mode on, so value v has its top at row 100 · (1 -
    // v).
    ClassicVelocityTest()
    {
        slider.setSliderStyle(juce::Slider::LinearVertical);
        slider.setRange(0.0, 1.0);
        slider.setSize(20, 100);
        setProperty(vexa::properties::velocitySlider, true);
    }

    // The position arguments are ignored in this mode; pass nonsense to show it.
    juce::Image drawBar()
    {
        // The bar comes from the slider's value and its own bounds, not from these arguments.
        return drawLinear(juce::Slider::LinearBar, 3, 3, 5, 5, std::numeric_limits<float>::quiet_NaN());
    }

    // The bar colour the tests expect when no colour property is set.
    const juce::Colour red{0xffff0000};
};

TEST_F(ClassicVelocityTest, BarRisesFromTheBottomToTheValue)
{
    slider.setValue(0.5, juce::dontSendNotification);
    const auto image = drawBar();
    keepForInspection(image, "velocity_half");

    // Bar (10, 50, 7, 50).
    EXPECT_TRUE(pixelIs(image, 13, 75, red));
    // Value 0.5 puts the top at row 50; the bar is 7 wide from x = 10, so columns 10 to 16.
    EXPECT_TRUE(pixelIs(image, 13, 52, red));
    EXPECT_EQ(countDrawnPixels(image, {0, 0, 10, 100}), 0);
    EXPECT_EQ(countDrawnPixels(image, {17, 0, 3, 100}), 0);
    EXPECT_EQ(countDrawnPixels(image, {0, 0, 20, 49}), 0);

    // Drawn for a disabled slider too, in the colour of the property.
    slider.setEnabled(false);
    // The colour is given as a string property and parsed; it applies even though the slider is
    // disabled.
    setProperty(vexa::properties::velocitySliderColour, "#ff00ff00");
    EXPECT_TRUE(pixelIs(drawBar(), 13, 75, juce::Colour(0xff00ff00)));
}

TEST_F(ClassicVelocityTest, ShortBarsBecomeASevenPixelMarker)
{
    // At the minimum the marker is centred on the bottom line.
    slider.setValue(0.0, juce::dontSendNotification);
    auto image = drawBar();
    // Value 0 gives a bar of no height, replaced by a 7-pixel marker on row 100; rows 97 to 103
    // are clipped by the image, so the drawn top is 97.
    EXPECT_TRUE(pixelIs(image, 13, 98, red));
    EXPECT_EQ(drawnBounds(image).getY(), 97);

    // A bipolar range draws from zero.
    slider.setRange(-1.0, 1.0);
    slider.setValue(-0.5, juce::dontSendNotification);
    image = drawBar();
    EXPECT_TRUE(pixelIs(image, 13, 60, red));
    // Range -1 to 1: zero lies at row 50 and -0.5 at row 75, so the bar runs 50 to 75, 25 high.
    EXPECT_EQ(drawnBounds(image), juce::Rectangle<int>(10, 50, 7, 25));
}

TEST_F(ClassicVelocityTest, TwoValueSliderShowsATranslucentBracket)
{
    slider.setSliderStyle(juce::Slider::TwoValueVertical);
    slider.setMinAndMaxValues(0.2, 0.8, juce::dontSendNotification);
    auto image = drawBar();
    keepForInspection(image, "velocity_two_value");

    // Bracket (10, 20, 7, 60): translucent body, opaque left edge and caps.
    EXPECT_TRUE(pixelIs(image, 14, 50, red.withAlpha(0.3f), 2));
    // Columns 10 and 11 are the opaque left edge; rows 20 and 79 are the opaque caps.
    EXPECT_TRUE(pixelIs(image, 10, 50, red));
    EXPECT_TRUE(pixelIs(image, 11, 50, red));
    EXPECT_TRUE(pixelIs(image, 14, 20, red));
    EXPECT_TRUE(pixelIs(image, 14, 79, red));
    EXPECT_EQ(drawnBounds(image), juce::Rectangle<int>(10, 20, 7, 60));

    // Equal values: one opaque rounded marker around them.
    slider.setMinAndMaxValues(0.5, 0.5, juce::dontSendNotification);
    image = drawBar();
    EXPECT_TRUE(pixelIs(image, 13, 50, red));
    // Equal values at 0.5 give one opaque marker centred on row 50, covering rows 47 to 53.
    EXPECT_EQ(drawnBounds(image), juce::Rectangle<int>(10, 47, 7, 7));

    // Distinct but close values: the translucent bracket, 7 high, around their mean (0.52 -> row 48).
    slider.setMinAndMaxValues(0.50, 0.54, juce::dontSendNotification);
    image = drawBar();
    EXPECT_TRUE(pixelIs(image, 14, 48, red.withAlpha(0.3f), 2));
    EXPECT_EQ(drawnBounds(image), juce::Rectangle<int>(10, 45, 7, 7));
}

TEST_F(ClassicVelocityTest, UnusableValuesDrawNothing)
{
    // A NaN value must leave the image empty, whether drawn directly or through the component.
    slider.setValue(std::numeric_limits<double>::quiet_NaN(), juce::dontSendNotification);
    EXPECT_EQ(countDrawnPixels(drawBar()), 0);

    // Through the component, as JUCE paints it.
    const auto image = draw(20, 100, [&](juce::Graphics& g) { slider.paintEntireComponent(g, false); });
    EXPECT_EQ(countDrawnPixels(image), 0);

    // An empty slider (no height to spread its range over) shows the 7-pixel marker from its
    // horizontal centre, centred on its bottom line: (0, -3, 7, 7), drawn here with room around it.
    slider.setValue(0.5, juce::dontSendNotification);
    slider.setSize(0, 0);
    const auto empty =
        draw(20, 20,
             [&](juce::Graphics& g)
             {
                 // The origin shift moves the marker at y = -3 into view, so (0, -3, 7, 7) shows
                 // as (5, 2, 7, 7).
                 g.setOrigin(5, 5);
                 theme.drawLinearSlider(g, 3, 3, 5, 5, 0.0f, 0.0f, 0.0f, juce::Slider::LinearBar, slider);
             });
    EXPECT_EQ(drawnBounds(empty), juce::Rectangle<int>(5, 2, 7, 7));
    EXPECT_TRUE(pixelIs(empty, 8, 5, red));
}
} // namespace
