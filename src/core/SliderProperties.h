#pragma once

#include <juce_core/juce_core.h>

// Slider properties that switch on the optional modulation overlay of the rotary drawing.
namespace vexa::properties
{
inline const juce::String modulationActive{"vexa_modulation_active"};
inline const juce::String modulationMin{"vexa_modulation_min"};
inline const juce::String modulationMax{"vexa_modulation_max"};
inline const juce::String modulationCurrent{"vexa_modulation_current"};
// Linear sliders: draw a vertical velocity bar in the given colour (text read by juce::Colour::fromString).
inline const juce::String velocitySlider{"vexa_velocity_slider"};
inline const juce::String velocitySliderColour{"vexa_velocity_slider_colour"};
} // namespace vexa::properties
