#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{
/** The library's small text label: no name, no text, a 10-pixel regular font (the look and feel draws
    it in the theme font at that height). */
class Label : public juce::Label
{
public:
    Label() { setFont(juce::Font(10.0f)); }
};
} // namespace vexa
