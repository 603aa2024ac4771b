/*
 * Builds the browser's category-filter controls: badges that only report clicks through their
 * callbacks and leave `selected` to their owner, and a two-badge toggle that acts as that owner.
 * The toggle wires only each badge's onSelect to select(), which sets both flags, repaints and
 * then calls onChange. Clicking the badge already selected calls onDeselect, which the toggle
 * leaves unset, so one option always stays selected.
 */
#include "editor/CategoryFilter.h"

#include "lookandfeel/VexaLibLookAndFeel.h"

namespace kestrune
{
CategoryBadge::CategoryBadge(juce::String badgeText) : text(std::move(badgeText))
{
    // Hovering repaints, so paint's brighter hover colour follows the mouse.
    setRepaintsOnMouseActivity(true);
}

CategoryBadge::~CategoryBadge() = default;

void CategoryBadge::mouseDown(const juce::MouseEvent& event)
{
    // Checked first, so a right click on a selected badge never deselects it.
    if (event.mods.isPopupMenu())
    {
        if (onRightClick)
            onRightClick();
    }
    else if (selected)
    {
        if (onDeselect)
            onDeselect(text);
    }
    else if (onSelect)
    {
        onSelect(text);
    }
}

void CategoryBadge::paint(juce::Graphics& g)
{
    auto colour = findColour(selected ? vexa::VexaLibLookAndFeel::themePrimaryColourId
                                      : vexa::VexaLibLookAndFeel::elementColourId);
    if (isMouseOver())
        colour = colour.brighter(0.4f);

    g.setFont(vexa::VexaLibLookAndFeel::themeFontFor(*this, 8.0f));

    g.setColour(colour);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 3.0f);
    g.setColour(juce::Colours::white);
    g.drawFittedText(text, getLocalBounds(), juce::Justification::centred, 1);
}

FilterOptionsToggle::FilterOptionsToggle(const juce::String& firstText, const juce::String& secondText)
    : firstOption(firstText), secondOption(secondText)
{
    firstOption.selected = true;
    addAndMakeVisible(firstOption);
    addAndMakeVisible(secondOption);
    firstOption.onSelect = [this](juce::String) { select(true); };
    secondOption.onSelect = [this](juce::String) { select(false); };
}

FilterOptionsToggle::~FilterOptionsToggle() = default;

void FilterOptionsToggle::select(bool first)
{
    // The flags are set before onChange, so the callback reads the new firstSelected.
    firstSelected = first;
    firstOption.selected = first;
    secondOption.selected = !first;
    firstOption.repaint();
    secondOption.repaint();
    if (onChange)
        onChange();
}

void FilterOptionsToggle::resized()
{
    const int w = getWidth(), h = getHeight();
    // Each gets half the width: at 100 wide, 0 to 50 and 50 to 100.
    firstOption.setBounds(0, 0, w - w / 2, h);
    secondOption.setBounds(w / 2, 0, w - w / 2, h);
}
} // namespace kestrune
