#pragma once

#include "lookandfeel/LibraryLookAndFeelMethods.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vexa
{
/** The titled, opaque surface larger areas are built on: the component's name as its title, a
    separator under it, the background from the look and feel, and the content laid out by subclasses
    in resizeContent. A click in the header toggles `collapsed`; collapsible panels show an arrow. */
class Panel : public juce::Component, public juce::ComponentListener
{
public:
    using LookAndFeelMethods = PanelLookAndFeelMethods;

    Panel();
    ~Panel() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void enablementChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    /** Lays out a subclass's content; called at the end of resized. */
    virtual void resizeContent() {}

    /** Retitles the panel from its own name, whichever component the notification names. */
    void componentNameChanged(juce::Component& component) override;

    /** Where a subclass puts its content: below the title (or from the inset when the panel has no
        name), inset on the sides and at the bottom. */
    juce::Rectangle<int> getContentBounds() const;

    /** Called after a header click has toggled `collapsed`. */
    std::function<void()> onCollapseToggled;

    juce::Label titleLabel;
    int inset = 20;
    int titleHeight = 42;
    bool collapsed = false;
    bool collapsible = false;

    /** The deepest y of a press that toggles `collapsed`. */
    static constexpr int headerBottom = 49;

private:
    juce::Colour colourFor(int colourId, int fallbackColourId) const;

    std::unique_ptr<juce::Drawable> downArrow, upArrow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Panel)
};
} // namespace vexa
