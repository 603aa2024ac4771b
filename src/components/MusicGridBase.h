#pragma once

#include "lookandfeel/LibraryLookAndFeelMethods.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{
/** A component that shows musical time (960 ticks to the quarter note) with bar, beat and subdivision
    lines, which the look and feel draws. Drawing needs a positive subdivision, numerator and
    denominator; anything else draws no lines. */
class MusicGridBase : public juce::Component, public MusicGridSource
{
public:
    using LookAndFeelMethods = MusicGridLookAndFeelMethods;

    juce::Component& getGridComponent() override { return *this; }
};
} // namespace vexa
