#pragma once

#include "lookandfeel/ClassicTheme.h"
#include "lookandfeel/NightTheme.h"
#include "support/WindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace comptest
{
// Interned before JUCE first talks to the display, which looks the atoms up only once.
inline const testsupport::WindowManagerAtoms windowManagerAtoms;

/** The look and feels every component is checked with: the two themes and JUCE's own. */
struct LookAndFeelCase
{
    std::string name;
    std::function<std::unique_ptr<juce::LookAndFeel>()> make;
    bool isLibrary;
};

inline std::vector<LookAndFeelCase> lookAndFeelCases()
{
    return {{"Classic", [] { return std::make_unique<vexa::ClassicTheme>(); }, true},
            {"Night", [] { return std::make_unique<vexa::NightTheme>(); }, true},
            {"JuceV4", [] { return std::make_unique<juce::LookAndFeel_V4>(); }, false}};
}

/** The component and its children as they draw themselves at a scale, on a fresh software image
    filled with the background. */
inline juce::Image snapshot(juce::Component& component, float scale = 1.0f,
                            juce::Colour background = juce::Colours::black)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, juce::roundToInt((float)component.getWidth() * scale)),
                      juce::jmax(1, juce::roundToInt((float)component.getHeight() * scale)), true,
                      juce::SoftwareImageType());
    image.clear(image.getBounds(), background);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    component.paintEntireComponent(g, true);
    return image;
}

/** Runs the message loop for a while, so that posted and asynchronous messages arrive. */
inline void pump(int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

/** A mouse event straight into a component, for behaviour that needs no real window. */
inline juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, position, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                            position, now, 1, false);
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
