#pragma once

#include "components/Panel.h"

namespace kestrune
{
// Placeholder with the dialog frame's public interface; the frame itself is being built.
class ModalWindow : public juce::Component
{
public:
    ModalWindow();

    bool closeOnOutsideClick = true;
    juce::String title = "Modal Window";
    juce::Rectangle<int> contentBounds;
    int headerHeight = 50;
    int margin = 20;
    vexa::Panel content;
};
} // namespace kestrune
