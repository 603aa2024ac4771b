#include "lookandfeel/ClassicTheme.h"

#include "core/SliderProperties.h"

#include <cmath>
#include <limits>

namespace vexa
{
namespace
{
using Ids = VexaLibLookAndFeel::ColourIds;

bool isHorizontalStyle(juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar ||
           style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}

bool isTwoValueStyle(juce::Slider::SliderStyle style)
{
    return style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
}

juce::var sliderProperty(const juce::Slider& slider, const juce::String& key, const juce::var& fallback)
{
    return slider.getProperties().getWithDefault(juce::Identifier(key), fallback);
}

constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();

/** The slider's proportion (0 to 1) of a value through its normalisable range, skew and custom conversion
    included; NaN when there is no sensible one. The value is kept inside the range first, as JUCE's own
    conversion expects. */
double proportionOf(juce::Slider& slider, double value)
{
    if (!std::isfinite(value))
        return notANumber;

    const auto proportion =
        slider.valueToProportionOfLength(juce::jlimit(slider.getMinimum(), slider.getMaximum(), value));
    return std::isfinite(proportion) ? juce::jlimit(0.0, 1.0, proportion) : notANumber;
}

/** A property value in slider units; a missing or non-finite one reads as the fallback. */
double numberProperty(const juce::Slider& slider, const juce::String& key, double fallback)
{
    const auto value = (double)sliderProperty(slider, key, fallback);
    return std::isfinite(value) ? value : fallback;
}

/** An arc around (cx, cy); empty when the radius is not positive or an angle is not finite.
    Angles are shifted by whole turns and the sweep limited to one turn, which draws the same picture
    but keeps the arc's point loop short for any angle. */
juce::Path makeArc(float cx, float cy, float radius, float fromAngle, float toAngle)
{
    juce::Path arc;
    if (!(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(fromAngle) || !std::isfinite(toAngle))
        return arc;

    const auto twoPi = juce::MathConstants<float>::twoPi;
    const auto sweep = juce::jlimit(-twoPi, twoPi, toAngle - fromAngle);
    const auto start = std::fmod(fromAngle, twoPi);
    arc.addCentredArc(cx, cy, radius, radius, 0.0f, start, start + sweep, true);
    return arc;
}

juce::PathStrokeType arcStroke(float width)
{
    return {width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
}

void drawVelocityBar(juce::Graphics& g, juce::Slider& slider)
{
    const auto twoValue = isTwoValueStyle(slider.getSliderStyle());
    // A two-value slider has no single value (JUCE asserts when asked for it).
    const auto value = twoValue ? 0.0 : slider.getValue();

    double lo = 0.0, hi = 0.0;
    if (twoValue)
    {
        lo = slider.getMinValue();
        hi = slider.getMaxValue();
    }
    else if (slider.getMinimum() < 0.0)
    {
        // A bar from zero.
        lo = juce::jmin(value, 0.0);
        hi = juce::jmax(value, 0.0);
    }
    else
    {
        lo = slider.getMinimum();
        hi = value;
    }

    const auto proportion = [&slider](double v) { return proportionOf(slider, v); };

    const auto plo = proportion(lo);
    const auto phi = proportion(hi);
    if (std::isnan(plo) || std::isnan(phi))
        return; // nothing sensible to show

    const int height = slider.getHeight();
    const auto rowOf = [height](double p) { return juce::roundToInt(height - p * height); };

    const int yLo = rowOf(plo);
    const int yHi = rowOf(phi);
    int top = juce::jmin(yLo, yHi);
    int barHeight = yLo - top;
    const int bx = slider.getWidth() / 2;

    const auto colour = juce::Colour::fromString(
        sliderProperty(slider, properties::velocitySliderColour, "#ffff0000").toString());

    if (barHeight <= 6)
    {
        // Too short to read as a bar: a 7-pixel marker centred on the value instead.
        const auto marked = twoValue ? (slider.getMinValue() + slider.getMaxValue()) * 0.5 : value;
        const auto pm = proportion(marked);
        if (std::isnan(pm))
            return;
        top = rowOf(pm) - 3;
        barHeight = 7;
    }

    if (twoValue && slider.getMinValue() != slider.getMaxValue())
    {
        g.setColour(colour.withAlpha(0.3f));
        g.fillRect(bx, top, 7, barHeight);
        g.setColour(colour);
        g.fillRect(bx, top, 2, barHeight);
        g.fillRect(bx, top, 7, 2);
        g.fillRect(bx, top + barHeight - 2, 7, 2);
    }
    else
    {
        g.setColour(colour);
        g.fillRoundedRectangle(juce::Rectangle<float>((float)bx, (float)top, 7.0f, (float)barHeight), 2.0f);
    }
}
} // namespace

juce::Slider::SliderLayout ClassicTheme::getSliderLayout(juce::Slider& slider)
{
    return juce::LookAndFeel_V2::getSliderLayout(slider);
}

int ClassicTheme::getSliderThumbRadius(juce::Slider& slider)
{
    if ((bool)sliderProperty(slider, properties::velocitySlider, false))
        return 0;

    const auto across = isHorizontalStyle(slider.getSliderStyle()) ? slider.getHeight() : slider.getWidth();
    return juce::jmin(12, (int)(across * 0.5));
}

void ClassicTheme::drawRotarySlider(juce::Graphics& g, int, int, int, int, float sliderPosProportional,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const bool enabled = slider.isEnabled();
    const bool hover = slider.isMouseOverOrDragging();
    const bool bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;

    // Laid out from the slider's own size: a square of side `size`, centred horizontally, top-aligned.
    const int width = slider.getWidth();
    const int height = slider.getHeight();
    const int size = juce::jmin(width, height);
    const int xo = (width - size) / 2;
    const int ringDiameter = juce::jmax(size - 16, 0);
    const int bodyDiameter = juce::jmax(ringDiameter - 8, 0);
    const int dotTrack = juce::jmax(size - 34, 0);
    const juce::Point<float> centre((float)(xo + size / 2), (float)(size / 2 + 3));

    const auto angleAt = [rotaryStartAngle, rotaryEndAngle](float proportion)
    { return rotaryStartAngle + proportion * (rotaryEndAngle - rotaryStartAngle); };

    const auto borderColour = slider.findColour(Ids::sliderBorderColourId);
    const auto disabledColour = slider.findColour(Ids::disabledElementColourId);
    const auto outlineColour = enabled ? borderColour : slider.findColour(Ids::disabledElementBorderColourId);

    // Ring disc and its outline.
    auto ringColour = slider.findColour(Ids::sliderRingColourId);
    if (hover)
        ringColour = ringColour.brighter(0.1f);
    g.setColour(enabled ? ringColour : disabledColour);
    g.fillEllipse((float)(xo + 8), 11.0f, (float)ringDiameter, (float)ringDiameter);

    // Outlines of nothing are skipped: stroking an empty ellipse leaves a blob where the disc would be.
    const auto ringOutline = (float)juce::jmax(ringDiameter - 2, 0);
    g.setColour(outlineColour);
    if (ringOutline > 0.0f)
        g.drawEllipse((float)(xo + 9), 12.0f, ringOutline, ringOutline, 2.0f);

    // Body disc: a vertical gradient when enabled.
    if (enabled)
    {
        const auto knobColour = slider.findColour(Ids::sliderKnobColourId);
        const auto gradientTop = (float)(xo + 12);
        const auto gradientBottom = (float)(bodyDiameter + 15);
        // A gradient without length has no direction and the renderer cannot scale it: use the end colour.
        if (gradientTop != gradientBottom)
            g.setGradientFill(juce::ColourGradient(knobColour.brighter(0.15f), 0.0f, gradientTop, knobColour,
                                                   0.0f, gradientBottom, false));
        else
            g.setColour(knobColour);
    }
    else
    {
        g.setColour(disabledColour);
    }
    g.fillEllipse((float)(xo + 12), 15.0f, (float)bodyDiameter, (float)bodyDiameter);

    const auto bodyOutline = (float)juce::jmax(bodyDiameter - 1, 0);
    g.setColour(outlineColour);
    if (bodyOutline > 0.0f)
        g.drawEllipse((float)xo + 12.5f, 15.5f, bodyOutline, bodyOutline, 1.0f);

    // A non-finite position (a NaN value) shows neither the dot nor the value arc.
    const auto valueAngle = angleAt(sliderPosProportional);
    const bool positionKnown = std::isfinite(sliderPosProportional) && std::isfinite(valueAngle);

    // Position dot.
    if (enabled && positionKnown)
    {
        const auto dotRadius = (float)dotTrack * 0.5f - 3.5f;
        const juce::Point<float> dotOrbit((float)(xo + 17 + dotTrack / 2), (float)(20 + dotTrack / 2));
        const auto dotTopLeft =
            dotOrbit.getPointOnCircumference(dotRadius, valueAngle) - juce::Point<float>(3.5f, 3.5f);

        g.setColour(slider.findColour(Ids::sliderDotColourId));
        g.fillEllipse(dotTopLeft.x, dotTopLeft.y, 7.0f, 7.0f);
        g.setColour(borderColour);
        g.drawEllipse(dotTopLeft.x + 0.5f, dotTopLeft.y + 0.5f, 6.0f, 6.0f, 1.0f);
    }

    // Arcs: the whole travel, then the value.
    const auto arcRadius = (float)size * 0.5f - 2.5f;

    g.setColour(slider.findColour(Ids::sliderTrackBackgroundColourId));
    g.strokePath(makeArc(centre.x, centre.y, arcRadius, rotaryStartAngle, rotaryEndAngle), arcStroke(5.0f));

    if (enabled && positionKnown)
    {
        // A bipolar range grows its arc from the middle.
        const auto arcStart =
            bipolar ? rotaryStartAngle + 0.5f * (rotaryEndAngle - rotaryStartAngle) : rotaryStartAngle;
        auto trackColour = slider.findColour(Ids::sliderTrackColourId);
        if (hover)
            trackColour = trackColour.brighter(0.1f);
        g.setColour(trackColour);
        g.strokePath(makeArc(centre.x, centre.y, arcRadius, arcStart, valueAngle), arcStroke(3.0f));
    }

    // Modulation overlay: the modulated span as a green arc, the current modulated value as a red dot.
    if ((bool)sliderProperty(slider, properties::modulationActive, false))
    {
        const auto value = slider.getValue();
        auto p1 = (float)proportionOf(slider, numberProperty(slider, properties::modulationMin, value));
        auto p2 = (float)proportionOf(slider, numberProperty(slider, properties::modulationMax, value));
        if (p1 > p2)
            std::swap(p1, p2);

        const auto modulationRadius = (float)(size / 2 - 6);

        if (!std::isnan(p1) && !std::isnan(p2))
        {
            g.setColour(juce::Colour(0xff008000));
            g.strokePath(makeArc(centre.x, centre.y, modulationRadius, angleAt(p1), angleAt(p2)),
                         arcStroke(3.0f));
        }

        const auto currentAngle = angleAt(
            (float)proportionOf(slider, numberProperty(slider, properties::modulationCurrent, value)));
        if (std::isfinite(currentAngle))
        {
            const auto dot = centre.getPointOnCircumference(modulationRadius, currentAngle);
            g.setColour(juce::Colour(0xffff0000));
            g.fillEllipse(dot.x - 1.5f, dot.y - 1.5f, 3.0f, 3.0f);
        }
    }
}

void ClassicTheme::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                    juce::Slider& slider)
{
    if ((bool)sliderProperty(slider, properties::velocitySlider, false))
    {
        drawVelocityBar(g, slider);
        return;
    }

    const bool horizontalTrack =
        style == juce::Slider::LinearHorizontal || style == juce::Slider::TwoValueHorizontal;
    const bool verticalTrack =
        style == juce::Slider::LinearVertical || style == juce::Slider::TwoValueVertical;
    if (!horizontalTrack && !verticalTrack)
        return;

    const auto left = (float)x;
    const auto top = (float)y;
    const auto w = (float)juce::jmax(width, 0);
    const auto h = (float)juce::jmax(height, 0);

    const auto trackTop = top + h * 0.5f - 2.5f;
    const auto trackLeft = left + w * 0.5f - 2.5f;

    g.setColour(slider.findColour(Ids::sliderTrackBackgroundColourId));
    if (horizontalTrack)
        g.fillRoundedRectangle(left, trackTop, w, 5.0f, 2.5f);
    else
        g.fillRoundedRectangle(trackLeft, top, 5.0f, h, 2.5f);

    if (!slider.isEnabled())
        return;

    // Thumb points follow the slider's own orientation. Positions further out than the area plus one thumb
    // cannot show; limiting them keeps the geometry within what the renderer handles.
    const bool runsHorizontally = isHorizontalStyle(slider.getSliderStyle());
    const auto axisStart = runsHorizontally ? left : top;
    const auto axisEnd = axisStart + (runsHorizontally ? w : h);
    const auto limit = [axisStart, axisEnd](float p)
    { return juce::jlimit(axisStart - 17.0f, axisEnd + 17.0f, p); };

    const auto drawThumb = [&](float position, int arrows)
    {
        const auto point = runsHorizontally ? juce::Point<float>(limit(position), top + h * 0.5f)
                                            : juce::Point<float>(left + w * 0.5f, limit(position));
        drawSliderThumbKnob(g, slider, {point.x - 8.5f, point.y - 8.5f, 17.0f, 17.0f}, arrows);
    };

    g.setColour(slider.findColour(Ids::themePrimaryColourId));

    switch (style)
    {
    case juce::Slider::LinearHorizontal:
        if (std::isfinite(sliderPos))
        {
            const auto length = juce::jmax(limit(sliderPos) - left, 0.0f);
            g.fillRoundedRectangle(left + 1.0f, trackTop + 1.0f, juce::jmax(length - 2.0f, 0.0f), 3.0f, 2.5f);
            drawThumb(sliderPos, 0);
        }
        break;

    case juce::Slider::TwoValueHorizontal:
        if (std::isfinite(minSliderPos) && std::isfinite(maxSliderPos))
        {
            const auto start = limit(minSliderPos);
            const auto length = juce::jmax(limit(maxSliderPos) - start, 0.0f);
            g.fillRoundedRectangle(start + 1.0f, trackTop + 1.0f, juce::jmax(length - 2.0f, 0.0f), 3.0f,
                                   2.5f);
            drawThumb(minSliderPos, -1);
            drawThumb(maxSliderPos, +1);
        }
        break;

    case juce::Slider::LinearVertical:
        if (std::isfinite(sliderPos))
        {
            const auto position = limit(sliderPos);
            const auto bottom = top + h;
            g.fillRoundedRectangle(trackLeft + 1.0f, juce::jmin(bottom, position) + 1.0f, 3.0f,
                                   juce::jmax(bottom - position - 2.0f, 0.0f), 2.5f);
            drawThumb(sliderPos, 0);
        }
        break;

    case juce::Slider::TwoValueVertical:
        g.fillRoundedRectangle(trackLeft + 1.0f, top + 1.0f, 3.0f, juce::jmax(h - 2.0f, 0.0f), 2.5f);
        break;

    // The remaining styles are not linear: no value bar.
    case juce::Slider::LinearBar:
    case juce::Slider::LinearBarVertical:
    case juce::Slider::Rotary:
    case juce::Slider::RotaryHorizontalDrag:
    case juce::Slider::RotaryVerticalDrag:
    case juce::Slider::RotaryHorizontalVerticalDrag:
    case juce::Slider::IncDecButtons:
    case juce::Slider::ThreeValueHorizontal:
    case juce::Slider::ThreeValueVertical:
        break;
    }
}

void ClassicTheme::drawSliderThumbKnob(juce::Graphics& g, juce::Slider& slider,
                                       const juce::Rectangle<float>& bounds, int arrows)
{
    if (!bounds.isFinite())
        return;

    const auto knobColour = slider.findColour(Ids::sliderKnobColourId);
    const auto dotColour = slider.findColour(Ids::sliderDotColourId);
    const auto w = juce::jmax(bounds.getWidth(), 0.0f);
    const auto h = juce::jmax(bounds.getHeight(), 0.0f);

    g.setColour(knobColour);
    g.fillEllipse(bounds.getX(), bounds.getY(), w, h);

    g.setColour(slider.findColour(Ids::sliderBorderColourId));
    g.drawEllipse(bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax(w - 1.0f, 0.0f),
                  juce::jmax(h - 1.0f, 0.0f), 1.0f);

    // Arrows would vanish on a knob of the same colour.
    if (knobColour.getARGB() == dotColour.getARGB())
        return;

    // Far off-screen centres are limited so that the conversion to int stays defined.
    const auto toPixel = [](float v) { return (int)juce::jlimit(-1.0e6f, 1.0e6f, v); };
    const auto cx = toPixel(bounds.getX() + w * 0.5f);
    const auto cy = toPixel(bounds.getY() + h * 0.5f);
    const auto bx = arrows < 0 ? cx + 2 : (arrows > 0 ? cx - 2 : cx);

    const auto triangle = [](int x1, int y1, int x2, int y2, int x3, int y3)
    {
        juce::Path path;
        path.addTriangle((float)x1, (float)y1, (float)x2, (float)y2, (float)x3, (float)y3);
        return path;
    };

    g.setColour(dotColour);
    if (arrows <= 0)
        g.fillPath(triangle(bx - 1, cy - 3, bx - 1, cy + 3, bx - 4, cy));
    if (arrows >= 0)
        g.fillPath(triangle(bx + 1, cy - 3, bx + 1, cy + 3, bx + 4, cy));
}
} // namespace vexa
