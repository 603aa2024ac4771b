#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrune
{
/** Makes a parameter state tree (as stored in presets and host state) safe to hand to
    juce::AudioProcessorValueTreeState::replaceState, in place.

    For every "PARAM" child whose "id" names a parameter of `parameters`:
    - a "value" that is not a finite number is replaced by the parameter's current value, so that
      the parameter keeps what it had and no NaN sits in the state tree;
    - a finite value outside the parameter's range is clamped into it;
    - a value given as text is stored as the number it reads as (not counted as a change).
    A PARAM without a "value", with an unknown id, and every other node are left as they are.
    Returns the number of values changed. Call it on the thread that replaces the state. */
int sanitiseParameterState(juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters);
} // namespace kestrune
