#pragma once

#include "lookandfeel/ClassicTheme.h"
#include "lookandfeel/NightTheme.h"
#include "support/MessageLoop.h"
#include "support/WindowManagerAtoms.h"
#include "support/XServerPointer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace comptest
{
// Interned before JUCE first talks to the display, which looks the atoms up only once.
inline const testsupport::WindowManagerAtoms windowManagerAtoms;

/** The library's two themes. */
struct ThemeCase
{
    std::string name;
    std::function<std::unique_ptr<vexa::VexaLibLookAndFeel>()> make;
};

inline std::vector<ThemeCase> themeCases()
{
    return {{"Classic", [] { return std::make_unique<vexa::ClassicTheme>(); }},
            {"Night", [] { return std::make_unique<vexa::NightTheme>(); }}};
}

/** The look and feels every component is checked with: the two themes and JUCE's own. */
struct LookAndFeelCase
{
    std::string name;
    std::function<std::unique_ptr<juce::LookAndFeel>()> make;
    bool isLibrary;
};

inline std::vector<LookAndFeelCase> lookAndFeelCases()
{
    std::vector<LookAndFeelCase> cases;
    for (const auto& theme : themeCases())
        cases.push_back({theme.name, theme.make, true});
    cases.push_back({"JuceV4", [] { return std::make_unique<juce::LookAndFeel_V4>(); }, false});
    return cases;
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

using testsupport::pump;

/** A mouse event straight into a component, for behaviour that needs no real window. */
inline juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position,
                                     juce::ModifierKeys modifiers = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, position, modifiers, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                            now, position, now, 1, false);
}

inline const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};
inline const juce::ModifierKeys rightButton{juce::ModifierKeys::rightButtonModifier};

/** A mouse event at a point of a window on the desktop (the test's own, a menu's, a message box's),
    through the window's peer with the given buttons held (none: a move). */
inline void mouseThroughPeer(juce::Component& window, juce::Point<float> position,
                             juce::ModifierKeys buttons = {})
{
    if (auto* peer = window.getPeer())
    {
        juce::ModifierKeys::currentModifiers = buttons;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
}

/** A move, press and release of a button at a point of a window on the desktop, through its peer. */
inline void clickInWindow(juce::Component& window, juce::Point<float> position,
                          juce::ModifierKeys button = leftButton)
{
    for (const auto& buttons : {juce::ModifierKeys(), button, juce::ModifierKeys()})
        mouseThroughPeer(window, position, buttons);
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
        mouseThroughPeer(content, position.toFloat(), buttons);
    }

    /** A move, press and release of the button at a point of the window. */
    void click(juce::Point<int> position, juce::ModifierKeys button = leftButton)
    {
        clickInWindow(content, position.toFloat(), button);
    }

    juce::Component content;
};

/** Where the middle of a component lies in the window on the desktop that holds it. */
inline juce::Point<float> centreInWindow(juce::Component& component)
{
    auto* window = component.getTopLevelComponent();
    return window->getLocalArea(&component, component.getLocalBounds().toFloat()).getCentre();
}

/** A move, press and release of the left button at the middle of a component, sent to the window that
    holds it: what lies in front at that point of the window gets the click. */
inline void clickThroughPeer(juce::Component& component)
{
    clickInWindow(*component.getTopLevelComponent(), centreInWindow(component));
}

/** Gives the window the display's input focus, which open menus need (they close when no window of the
    process has it); true once the process has it. */
inline bool takeInputFocus(juce::Component& window, int boundMs = 3000)
{
    if (window.getPeer() == nullptr)
        return false;
    window.getPeer()->grabFocus();
    return testsupport::pumpUntil([] { return juce::Process::isForegroundProcess(); }, boundMs);
}

/** The showing children of a component that are not among the given ones: a menu opened inside it. */
inline std::vector<juce::Component*> newChildren(const juce::Component& parent,
                                                 const juce::Array<juce::Component*>& before)
{
    std::vector<juce::Component*> found;
    for (auto* child : parent.getChildren())
        if (child->isShowing() && !before.contains(child))
            found.push_back(child);
    return found;
}

/** The window on the desktop, other than the given one, that shows a menu (null: none). */
inline juce::Component* openMenuWindow(const juce::Component& exclude)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i);
            c != &exclude && c->isShowing() && c->getNumChildComponents() > 0)
            return c;
    return nullptr;
}

/** Chooses the item of an open menu in the given row (separators count as rows) with the X server's own
    pointer: moved there, pressed and released, as a user's mouse would. The pointer's real button state
    matters: an open menu reads it back at times (so does JUCE's drag auto-repeat), and a press sent to a
    window alone reads as already released, which picks the item before the release. The menu ignores a
    release in its first quarter second. False when the menu has no such row, JUCE never saw the
    pointer on it, or the menu closed before the release. Needs a display of its own (the pointer
    clicks whatever window lies under it).

    The press waits until JUCE has seen the pointer on the item. JUCE reads its X events only when its
    connection becomes readable, and the menu's own polling of the pointer (a round trip) can pull a
    motion event off the connection first: it then stays unread until more arrives, while the menu
    goes on with the pointer where it last saw it and the live button state, and on the release picks
    the item highlighted there. Each further motion brings new data, and the unread events with it. */
inline bool chooseMenuRow(juce::Component& menu, int row)
{
    namespace xserver = testsupport::xserver;
    juce::Component::SafePointer<juce::Component> item(menu.getChildComponent(row));
    // Until JUCE has seen the pointer where it was last moved to; alternating by a pixel, so that every
    // motion is one and a position seen before is not taken for it.
    for (int motion = 0;; ++motion)
    {
        if (item == nullptr || motion == 40)
            return false;
        const auto target = item->getScreenBounds().getCentre().translated(0, motion % 2);
        if (!xserver::movePointer(target))
            return false;
        pump(50);
        if (juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == target)
            break;
    }
    pump(300);
    if (item == nullptr || !xserver::pressLeftButton())
        return false;
    pump(50);
    const bool stillOpen = item != nullptr;
    xserver::releaseLeftButton(); // also after an early close, so that the button is never left held
    pump(50);
    return stillOpen;
}
} // namespace comptest
