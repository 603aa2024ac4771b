/*
 * Dims the whole window with a translucent dark fill and places the dialog's box. A press outside
 * that box hides the window or sounds the alert, and showing the window brings it forward with
 * focus.
 */
#include "editor/ModalWindow.h"

namespace kestrune
{
ModalWindow::ModalWindow()
{
    addAndMakeVisible(content);
    content.setName(title);
    setAlwaysOnTop(true);
}

juce::Rectangle<int> ModalWindow::placeBox(int boxHeight)
{
    const int boxWidth = 340 + 2 * margin;
    // Example: a window 800 wide and a box height of 300 give x 230 and y 100; a window 400 high
    // or less centres the box.
    juce::Rectangle<int> box(getWidth() / 2 - 170, 100, boxWidth, boxHeight);
    if (boxHeight + 100 >= getHeight())
        box.setPosition(getWidth() / 2 - boxWidth / 2, getHeight() / 2 - boxHeight / 2);

    contentBounds = box;
    content.setBounds(box);
    return box;
}

void ModalWindow::mouseDown(const juce::MouseEvent& event)
{
    if (contentBounds.contains(event.getPosition()))
        return;

    if (closeOnOutsideClick)
        setVisible(false);
    else
        getLookAndFeel().playAlertSound();
}

void ModalWindow::visibilityChanged()
{
    if (isVisible())
        toFront(true);
}

void ModalWindow::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour::fromString("#BB000000"));
}
} // namespace kestrune
