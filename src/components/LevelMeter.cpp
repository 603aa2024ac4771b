/*
 * Turns one channel's atomic level fields into a bar display. Every 33 ms the meter's timer reads
 * the processor's peak, held peak and maximum fields and its sums of squares, and derives the RMS
 * values from the sums. It writes the RMS values and the zeroed small values back into the
 * channel, then copies all five levels into plain doubles that paint reads. proportionOf maps
 * decibels onto a skewed 0-to-1 scale. The readout label and the tick strip each hold a
 * SafePointer to a meter and read its copied maxima or its scale and size.
 */
#include "LevelMeter.h"

#include "engine/Saturator.h"
#include "lookandfeel/VexaLibLookAndFeel.h"

#include <cmath>

namespace vexa::temp
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
constexpr int pollIntervalMs = 33;

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

/** An empty bar draws nothing. Filled anyway, it showed as a row of pixels in an editor scaled by a
    fraction: the renderer widens a fill to every pixel its edges touch, and an edge between pixels
    touches one. */
void fillBar(juce::Graphics& g, juce::Rectangle<int> bar)
{
    if (!bar.isEmpty())
        g.fillRect(bar);
}

// Returns the root of the mean square, for example a sum of 0.5 over 512 samples gives
// sqrt(0.0009765625) = 0.03125. A NaN or non-positive sum, or a non-positive window, gives 0.
double rmsOf(float sumOfSquares, int windowLength)
{
    if (!(sumOfSquares > 0.0f) || windowLength <= 0)
        return 0.0;
    return finiteOrZero(std::sqrt((double)(sumOfSquares / (float)windowLength)));
}
} // namespace

// A minimum that is not negative (zero or NaN) gives 0 rather than dividing by zero or reversing
// the scale. With min -60 and skew 2, -30 dB gives (30 / 60)^2 = 0.25 and -6 dB gives 0.9^2 =
// 0.81; levels above 0 dB clamp to 1.
float DecibelMeterBase::proportionOf(float decibels) const
{
    if (!(minimumDecibels < 0.0f))
        return 0.0f;
    const auto p = (juce::jmax(minimumDecibels, decibels) - minimumDecibels) / -minimumDecibels;
    if (!(p > 0.0f)) // also NaN
        return 0.0f;
    return juce::jmin(1.0f, std::pow(juce::jmin(1.0f, p), skewExponent));
}

// For example 0.5 gives about -6.02 dB, and 1e-6 would give -120 but is floored to -100.
float levelToDecibels(double level)
{
    if (!std::isfinite(level) || level <= 0.0)
        return -100.0f;
    return (float)juce::jmax(-100.0, 20.0 * std::log10(level));
}

//==============================================================================
LevelMeter::LevelMeter(Processor* meterSource, Options meterOptions)
    : source(meterSource), options(meterOptions),
      backgroundColourId(meterOptions.usePanelColour ? VexaLibLookAndFeel::panelColourId
                                                     : VexaLibLookAndFeel::backgroundColourId)
{
    setOpaque(true);
    startTimer(pollIntervalMs);
}

LevelMeter::~LevelMeter()
{
    stopTimer();
}

// RMS gets 3 dB added unless inverted, which puts a full-scale sine's RMS (peak / sqrt 2) near its
// peak. A component at least as tall as wide fills upwards: with h = 200 and q = 0.25 the bar is y
// 150, height 50. Inverted, it is the part beyond the level instead: y 0, height 150 (or the
// right-hand part when horizontal).
juce::Rectangle<int> LevelMeter::getLevelBounds(bool isRms, float level) const
{
    auto d = levelToDecibels((double)level);
    if (isRms && !options.inverted)
        d += 3.0f;
    const auto q = proportionOf(d);
    const int w = getWidth();
    const int h = getHeight();

    if (h >= w)
    {
        const int filled = (int)std::floor((float)h * q);
        return options.inverted ? juce::Rectangle<int>(0, 0, w, h - filled)
                                : juce::Rectangle<int>(0, h - filled, w, filled);
    }

    if (!options.inverted)
        return {0, 0, (int)std::floor((float)w * q), h};
    const int rest = (int)std::floor((float)w * (1.0f - q));
    return {w - rest, 0, rest, h};
}

void LevelMeter::paint(juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    // The component is opaque, so every pixel is painted here before anything else.
    g.fillAll(VexaLibLookAndFeel::colourOr(*this, backgroundColourId,
                                           lf.findColour(juce::ResizableWindow::backgroundColourId)));

    if (!isEnabled())
        return;
    // An inverted meter at silence would otherwise cover the whole area: level 0 gives -100 dB, q
    // = 0, and the inverted rectangle becomes the full bounds.
    if (options.inverted && peak <= 0.0 && maxPeak <= 0.0)
        return;

    const auto barColour =
        VexaLibLookAndFeel::colourOr(*this, barColourId, lf.findColour(juce::Slider::thumbColourId));
    const auto overColour = VexaLibLookAndFeel::colourOr(*this, overColourId, juce::Colours::red);
    // Held peak above 1.0 linear means over 0 dBFS, and that turns both bars and the hold line to
    // the warning colour.
    const bool over = heldPeak > 1.0;

    const auto peakBounds = getLevelBounds(false, (float)peak);
    if (options.showPeak)
    {
        g.setColour(!options.inverted && over ? overColour
                                              : (options.showRms ? barColour.darker(0.4f) : barColour));
        fillBar(g, peakBounds);
    }

    if (options.showRms)
    {
        auto rmsBounds = getLevelBounds(true, (float)rms);
        if (options.showPeak && rmsBounds.getY() < peakBounds.getY())
            rmsBounds = peakBounds; // never above the peak bar
        g.setColour(over ? overColour : barColour);
        fillBar(g, rmsBounds);
    }

    // The hold line is skipped at or below 0.01 linear (-40 dB). When over, it is pinned to the
    // full length (q = 1).
    if (options.showPeakHold && heldPeak > 0.01)
    {
        const auto q = over ? 1.0f : proportionOf(levelToDecibels(heldPeak));
        g.setColour(over ? overColour
                         : VexaLibLookAndFeel::colourOr(*this, peakHoldColourId, juce::Colours::white));
        const int w = getWidth();
        const int h = getHeight();
        if (w > h)
            g.fillRect((int)std::floor((float)w * q), 0, 1, h);
        else
            g.fillRect(0, (int)std::floor((float)h - (float)h * q), w, 1);
    }
}

// A null source leaves every copy at zero, so the meter stays empty.
void LevelMeter::timerCallback()
{
    if (source != nullptr)
    {
        auto& channel = *source;
        const int windowLength = channel.getWindowLength();

        auto r = rmsOf(channel.sumSquares.load(relaxed), windowLength);
        // RMS below 1e-4 (-80 dB) counts as silence and is stored back as zero, like the peak
        // fields below.
        if (r < 1.0e-4)
            r = 0.0;
        channel.rms.store(r, relaxed);
        auto m = rmsOf(channel.maxSumSquares.load(relaxed), windowLength);

        // The peak fields are zeroed before they are read, so this poll's copies already see the
        // zero.
        zeroIfBelowFloor(channel.peak);
        zeroIfBelowFloor(channel.heldPeak);
        zeroIfBelowFloor(channel.maxPeak);
        if (m < 1.0e-4)
            m = 0.0;
        channel.maxRms.store(m, relaxed);

        // Non-finite levels (NaN audio upstream) show as the floor.
        const double values[] = {finiteOrZero(channel.peak.load(relaxed)), r,
                                 finiteOrZero(channel.heldPeak.load(relaxed)),
                                 finiteOrZero(channel.maxPeak.load(relaxed)), m};
        double* copies[] = {&peak, &rms, &heldPeak, &maxPeak, &maxRms};
        bool changed = false;
        // Every copy is overwritten; changed only records whether any of the five differed.
        for (size_t i = 0; i < 5; ++i)
        {
            changed = changed || *copies[i] != values[i];
            *copies[i] = values[i];
        }
        // An unchanged meter is not repainted: every open editor polls at 30 Hz.
        if (changed)
            repaint();
    }
}

// paint draws only the background when disabled, so a change of enablement needs a new paint.
void LevelMeter::enablementChanged()
{
    repaint();
}

//==============================================================================
LevelMeterPeakValue::LevelMeterPeakValue(LevelMeter* meterToShow, int readoutMode)
    : juce::Label({}, {}), meter(meterToShow), mode(readoutMode)
{
    setJustificationType(juce::Justification::centred);
    startTimer(pollIntervalMs);
}

LevelMeterPeakValue::~LevelMeterPeakValue()
{
    stopTimer();
}

void LevelMeterPeakValue::mouseDown(const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

// Disabled shows "-" on every tick; a meter that has been deleted (null SafePointer) leaves the
// last text in place.
void LevelMeterPeakValue::timerCallback()
{
    if (!isEnabled())
    {
        setText("-", juce::dontSendNotification);
        return;
    }
    if (meter == nullptr)
        return;

    // Any mode other than 0 reads the RMS maximum.
    const auto v = (float)(mode == 0 ? meter->maxPeak : meter->maxRms);
    if (!std::isfinite(v) || v <= 0.0f)
    {
        // Shows a minus sign followed by U+221E, the infinity sign, for silence or non-finite
        // levels.
        setText("-" + juce::String::charToString((juce::juce_wchar)0x221E), juce::dontSendNotification);
        return;
    }

    auto d = gainToDecibels(v);
    // Adds the same 3 dB RMS offset as the bar, but only above 0.01 linear.
    if (mode == 1 && v > 0.01f)
        d += 3.0f;
    // Rounded first, so a level just under 0 dB reads "0.0", not "-0.0".
    auto rounded = std::round(d * 10.0f) / 10.0f;
    // For example, d = -0.04 rounds to -0.0, which compares equal to 0 and is replaced by +0.
    if (rounded == 0.0f)
        rounded = 0.0f;
    setText(juce::String(rounded, 1), juce::dontSendNotification);
}

//==============================================================================
LevelMeterTicks::LevelMeterTicks(juce::Array<int> marksToDraw, LevelMeter* meterToFollow, int tickStyle)
    : marks(std::move(marksToDraw)), meter(meterToFollow), style(tickStyle)
{
}

// Draws nothing without a meter, because the marks are placed from the meter's scale and size.
void LevelMeterTicks::paint(juce::Graphics& g)
{
    if (meter == nullptr)
        return;

    auto& lf = getLookAndFeel();
    const auto textColourId =
        isEnabled() ? VexaLibLookAndFeel::textColourId : VexaLibLookAndFeel::disabledTextColourId;
    g.setColour(VexaLibLookAndFeel::colourOr(*this, textColourId, lf.findColour(juce::Label::textColourId)));
    g.setFont(VexaLibLookAndFeel::themeFontFor(*this, 8.0f));

    const int width = getWidth();
    for (const auto mark : marks)
    {
        const auto q = meter->proportionOf((float)mark);
        const auto text = juce::String(mark);

        if (style == horizontal)
        {
            const auto meterWidth = (float)meter->getWidth();
            // Measured from the right end, past the 10-pixel lead. For example, with a 200-pixel
            // meter in a 220-pixel strip, q = 0.25 gives 220 - (150 + 10) = 60, which is 10 + 0.25
            // * 200.
            const int x = width - ((int)std::floor(meterWidth - q * meterWidth + 0.5f) + 10);
            g.fillRect(x, 0, 1, 5);
            g.drawText(text, x - 10, 0, 20, getHeight(), juce::Justification::centred, true);
            continue;
        }

        const auto meterHeight = (float)meter->getHeight();
        // The strip starts 10 pixels above the meter, so a mark sits at y + 10 and its 20-pixel
        // text box is centred on it. For example, h = 200 and q = 0.25 gives y = 150 and the mark
        // at 160.
        const int y = (int)std::floor(meterHeight - q * meterHeight + 0.5f);
        if (style == marksRight || style == marksBoth)
            g.fillRect(width - 5, y + 10, 5, 1);
        if (style == marksLeft || style == marksBoth)
            g.fillRect(0, y + 10, 5, 1);

        const auto justification = style == marksRight  ? juce::Justification::centredLeft
                                   : style == marksLeft ? juce::Justification::centredRight
                                                        : juce::Justification::centred;
        g.drawText(text, 0, y, width, 20, justification, true);
    }
}
} // namespace vexa::temp
