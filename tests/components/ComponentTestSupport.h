#pragma once

#include "lookandfeel/LookAndFeelTestSupport.h"
#include "support/WindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace comptest
{
// Interned before JUCE first talks to the display, which looks the atoms up only once.
inline const testsupport::WindowManagerAtoms windowManagerAtoms;

/** The component and its children drawn off-screen at a scale, over transparent pixels. */
inline juce::Image render(juce::Component& component, float scale = 1.0f)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt((float)component.getWidth() * scale),
                      juce::roundToInt((float)component.getHeight() * scale), true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    component.paintEntireComponent(g, true);
    return image;
}

/** A top-level window on the test display whose mouse input is sent through its peer, the way the
    windowing system delivers it. Components go into `content`. */
class PeerWindow
{
public:
    explicit PeerWindow(juce::Rectangle<int> screenBounds)
    {
        content.setBounds(screenBounds);
        if (!windowManagerAtoms.ready())
            return;
        content.setOpaque(true);
        content.addToDesktop(0);
        content.setVisible(true);
    }

    ~PeerWindow()
    {
        if (content.isOnDesktop())
            content.removeFromDesktop();
    }

    bool ready() const { return content.getPeer() != nullptr; }

    /** A mouse event at a point of the window with the given buttons held (none: a move). */
    void mouse(juce::Point<int> position, juce::ModifierKeys buttons = {})
    {
        juce::ModifierKeys::currentModifiers = buttons;
        content.getPeer()->handleMouseEvent(
            juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), buttons,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::Time::currentTimeMillis());
    }

    juce::Component content;
};

inline const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};
inline const juce::ModifierKeys rightButton{juce::ModifierKeys::rightButtonModifier};
} // namespace comptest
