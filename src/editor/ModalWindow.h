#pragma once

#include "components/Panel.h"

namespace kestrune
{
/** The frame of the editor's dialogs: covers the whole editor, dims it, and holds `content`, the
    dialog's titled box. Subclasses place `contentBounds` and `content` in their resized and add their
    controls as children of the window itself, above `content`. A press outside the box hides the
    window, or sounds the alert when `closeOnOutsideClick` is off. */
class ModalWindow : public juce::Component
{
public:
    ModalWindow();

    void mouseDown(const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;

    bool closeOnOutsideClick = true;
    juce::String title = "Modal Window";
    juce::Rectangle<int> contentBounds;
    int headerHeight = 50;
    int margin = 20;
    vexa::Panel content;

protected:
    /** Places the box (340 wide plus the margins, of this height) and `content` over it: at y 100 with
        its left edge 170 left of the middle, or centred when the window is too low for that. */
    juce::Rectangle<int> placeBox(int boxHeight);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModalWindow)
};
} // namespace kestrune
