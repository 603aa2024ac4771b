#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kestrune
{
/** A small rounded text badge of the browser's category filter. A left click asks to select or to
    deselect its text, depending on `selected`; the owner decides and sets `selected` itself. */
class CategoryBadge : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit CategoryBadge(juce::String badgeText);
    ~CategoryBadge() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    juce::String text;
    bool selected = false;
    std::function<void(juce::String)> onSelect;
    std::function<void(juce::String)> onDeselect;
    std::function<void()> onRightClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CategoryBadge)
};

/** A switch of two option badges, exactly one of them selected. */
class FilterOptionsToggle : public juce::Component
{
public:
    FilterOptionsToggle(const juce::String& firstText, const juce::String& secondText);
    ~FilterOptionsToggle() override;

    void resized() override;

    /** Called after the selected option changed. */
    std::function<void()> onChange;
    CategoryBadge firstOption;
    CategoryBadge secondOption;
    bool firstSelected = true;

private:
    void select(bool first);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilterOptionsToggle)
};
} // namespace kestrune
