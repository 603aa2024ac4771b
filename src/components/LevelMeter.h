#pragma once

#include "engine/LevelMeterChannels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace vexa::temp
{
/** A component with a skewed decibel scale: q(d) = ((max(min, d) - min) / -min) ^ skew, in [0, 1]. */
class DecibelMeterBase : public juce::Component
{
public:
    /** Where a level in decibels lies along the scale, 0 (bottom) to 1 (full length). */
    float proportionOf(float decibels) const;

    float skewExponent = 2.0f;
    float minimumDecibels = -60.0f;
};

/** Linear level to decibels, floored at -100; zero, negative and non-finite levels give the floor. */
float levelToDecibels(double level);

/** Zeroes a level field that has fallen below 1e-4 (or is NaN). Compare-and-exchange, so a value the
    audio thread stored since the load survives. */
template <typename AtomicDouble> void zeroIfBelowFloor(AtomicDouble& field)
{
    auto value = field.load(std::memory_order_relaxed);
    if (!(value >= 1.0e-4))
        field.compare_exchange_strong(value, 0.0, std::memory_order_relaxed);
}

/** One channel's level as a bar, with an RMS bar, a held-peak line and a warning colour over 0 dBFS.

    Thread contract: message thread; its timer polls the channel every 33 ms and writes the RMS values
    and the cleared small values back into it without a lock. */
class LevelMeter : public DecibelMeterBase, public juce::Timer, public juce::SettableTooltipClient
{
public:
    using Processor = LevelMeterProcessor;

    struct Options
    {
        bool inverted = false;
        bool showPeak = true;
        bool showPeakHold = true;
        bool showRms = true;
        bool usePanelColour = false;
    };

    enum ColourIds
    {
        barColourId = 0x2000051,
        peakHoldColourId = 0x2000052,
        overColourId = 0x2000053
    };

    /** The source may be null: the meter then stays empty. */
    LevelMeter(Processor* source, Options options);
    ~LevelMeter() override;

    juce::Rectangle<int> getLevelBounds(bool isRms, float level) const;

    void paint(juce::Graphics& g) override;
    void timerCallback() override;
    void enablementChanged() override;

    double peak = 0.0, rms = 0.0, heldPeak = 0.0, maxPeak = 0.0, maxRms = 0.0;
    Processor* source = nullptr;
    Options options;
    int backgroundColourId;
};

/** A maximum of a meter (mode 0: peak, 1: RMS) in decibels with one decimal; clickable. */
class LevelMeterPeakValue : public juce::Label, public juce::Timer
{
public:
    LevelMeterPeakValue(LevelMeter* meter, int mode);
    ~LevelMeterPeakValue() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void timerCallback() override;

    std::function<void()> onClick;
    juce::Component::SafePointer<LevelMeter> meter;
    int mode = 0;
};

/** Decibel marks and labels beside (styles 0 to 2) or under (style 3) a meter. Its owner makes it 20
    pixels longer than the meter along the scale and starts it 10 pixels before the meter. */
class LevelMeterTicks : public juce::Component
{
public:
    enum Style
    {
        marksRight = 0,
        marksLeft = 1,
        marksBoth = 2,
        horizontal = 3
    };

    LevelMeterTicks(juce::Array<int> marks, LevelMeter* meter, int style);

    void paint(juce::Graphics& g) override;

    juce::Array<int> marks;
    juce::Component::SafePointer<LevelMeter> meter;
    int style = marksRight;
};
} // namespace vexa::temp
