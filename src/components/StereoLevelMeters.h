#pragma once

#include "components/Label.h"
#include "components/LevelMeter.h"

#include <functional>

namespace vexa::temp
{
/** Left and right level meters side by side, with optional clickable maximum readouts above them.

    Thread contract: message thread; a readout click zeroes the channels' maxima without a lock. */
class StereoLevelMeters : public juce::Component
{
public:
    using Processor = StereoLevelMeterProcessor;

    struct Options
    {
        bool showPeakValues = true;
        bool showRmsValues = true;
        bool useBackgroundColour = true; // else the panel colour
        LevelMeter::Options meterOptions{false, true, true, true, true};
    };

    /** The processor may be null: the meters then stay empty. */
    StereoLevelMeters(Processor* processor, Options options);

    /** Zeroes the maxima of the channels the meters read (a null one is skipped). */
    void resetMaxima();

    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onMaxClick;
    Options options;
    LevelMeter leftMeter, rightMeter;
    LevelMeterPeakValue peakLeft, peakRight, rmsLeft, rmsRight;
};

/** An input and an output stereo meter with a decibel scale between them, captions for the readout
    rows and channel labels below; a click on any readout resets all four channels' maxima. */
class InputOutputMeters : public juce::Component
{
public:
    using Processor = InputOutputMeterProcessor;

    struct Options
    {
        StereoLevelMeters::Options meterOptions;
        bool useBackgroundColour = true;
        bool showChannelLabels = true;
    };

    /** The processor may be null: the meters then stay empty. */
    InputOutputMeters(Processor* processor, Options options);

    void enablementChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onMaxClick;
    Processor* processor = nullptr;
    StereoLevelMeters inputMeters;
    LevelMeterTicks ticks;
    StereoLevelMeters outputMeters;
    Options options;
    vexa::Label peakCaption, rmsCaption, inLabel, outLabel, inLeftLabel, inRightLabel, outLeftLabel,
        outRightLabel;
};
} // namespace vexa::temp
