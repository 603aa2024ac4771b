#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{
/** The library's look and feel (placeholder until the themes land): gives the theme font. */
class VexaLibLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Font getThemeFont(float height) const { return juce::Font(height); }
};
} // namespace vexa
