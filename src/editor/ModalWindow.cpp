#include "editor/ModalWindow.h"

namespace kestrune
{
ModalWindow::ModalWindow()
{
    addAndMakeVisible(content);
    content.setName(title);
    setAlwaysOnTop(true);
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
