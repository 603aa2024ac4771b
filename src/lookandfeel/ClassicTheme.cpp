/*
 * Draws the Classic look of JUCE widgets: labels, buttons, text editors, popup menus, combo boxes,
 * scroll bars, frames, tree-view marks and table headers, from the components' colour IDs and
 * those of VexaLibLookAndFeel. Fonts come from getThemeFont at a fixed size or the label's own
 * height, except the combo box font. The menu overrides work together:
 * getOptionsForComboBoxPopupMenu passes the label height as the standard item height,
 * getIdealPopupMenuItemSize fits the font into it, and getIdealPopupMenuItemSizeWithOptions
 * shrinks section-header sizes so that JUCE's enlargement lands on the item size. Small arrows and
 * marks are triangles, scaled through fillPathFittedInto where they must fit an area.
 */
#include "lookandfeel/ClassicTheme.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexa
{
namespace
{
using Ids = VexaLibLookAndFeel::ColourIds;

/** Fills a path scaled into an area, keeping its proportions; an empty area shows nothing (JUCE would
    otherwise draw the path unscaled). */
void fillPathFittedInto(juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area)
{
    // A path with empty bounds or a non-finite area gives no usable scale, so nothing is drawn.
    if (area.isEmpty() || path.getBounds().isEmpty() || !area.isFinite())
        return;

    // Proportions are kept and the scaled path is centred, so a unit triangle can be drawn into
    // any area.
    g.fillPath(path, path.getTransformToScaleToFit(area, true, juce::Justification::centred));
}

juce::Path triangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path path;
    path.addTriangle(x1, y1, x2, y2, x3, y3);
    return path;
}
} // namespace

// The default theme delegates to the protected constructor that derived themes use with their own
// Theme value.
ClassicTheme::ClassicTheme() : ClassicTheme(Theme::Classic) {}

ClassicTheme::ClassicTheme(Theme themeToUse) : VexaLibLookAndFeel(themeToUse) {}

//==============================================================================
// Fonts

juce::Font ClassicTheme::getPopupMenuFont()
{
    return getThemeFont(10.0f);
}

juce::Font ClassicTheme::getLabelFont(juce::Label& label)
{
    // Keeps the label's own height and changes only the face.
    return getThemeFont(label.getFont().getHeight());
}

juce::Font ClassicTheme::getTextButtonFont(juce::TextButton&, int)
{
    return getThemeFont(10.0f);
}

juce::Font ClassicTheme::getComboBoxFont(juce::ComboBox&)
{
    // Deliberately without the theme's scale and kerning: combo box text is the smaller one.
    return juce::Font(juce::Font::getDefaultSansSerifFontName(), "Regular", 10.0f);
}

//==============================================================================
// Labels, text editors and buttons

juce::BorderSize<int> ClassicTheme::getLabelBorderSize(juce::Label&)
{
    // A zero border lets drawLabel use the full label bounds for its text.
    return juce::BorderSize<int>(0);
}

void ClassicTheme::drawLabel(juce::Graphics& g, juce::Label& label)
{
    // The background is filled even while editing, behind the editor.
    g.fillAll(label.findColour(juce::Label::backgroundColourId));

    // While editing, JUCE's text editor shows the text.
    if (label.isBeingEdited())
        return;

    g.setFont(getLabelFont(label));
    g.setColour(label.isEnabled() ? label.findColour(juce::Label::textColourId)
                                  : label.findColour(Ids::disabledTextColourId));
    // Too long text is cut with an ellipsis.
    g.drawText(label.getText(), getLabelBorderSize(label).subtractedFrom(label.getLocalBounds()),
               label.getJustificationType(), true);
}

void ClassicTheme::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (!editor.isEnabled())
        return;

    // A read-only editor keeps the normal outline even with focus.
    const bool focused = editor.hasKeyboardFocus(true) && !editor.isReadOnly();
    g.setColour(editor.findColour(focused ? juce::TextEditor::focusedOutlineColourId
                                          : juce::TextEditor::outlineColourId));
    // One-pixel outline on the component bounds; negative sizes are clamped to 0.
    g.drawRect(0, 0, juce::jmax(width, 0), juce::jmax(height, 0), 1);
}

void ClassicTheme::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool)
{
    // A pressed button looks like a highlighted one.
    drawGenericComponentBackground(g, button, button.getLocalBounds().toFloat(), button.isEnabled(),
                                   button.getToggleState(), highlighted);
}

void ClassicTheme::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // getTextButtonFont ignores the height, so every button uses the 10-point theme font.
    g.setFont(getTextButtonFont(button, button.getHeight()));

    if (!button.isEnabled())
        g.setColour(button.findColour(Ids::disabledTextColourId));
    else
        g.setColour(button.findColour(button.getToggleState() ? juce::TextButton::textColourOnId
                                                              : juce::TextButton::textColourOffId));

    // No ellipsis: text wider than the button is clipped.
    g.drawText(button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
// Popup menus

int ClassicTheme::getPopupMenuBorderSize()
{
    return 5;
}

void ClassicTheme::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
}

void ClassicTheme::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String&, const juce::Drawable*,
                                     const juce::Colour*)
{
    const int x = area.getX();
    const int y = area.getY();
    const int w = juce::jmax(area.getWidth(), 0);
    const int h = juce::jmax(area.getHeight(), 0);

    if (isSeparator)
    {
        // The separator is inset 5 px on each side; for h = 15 it starts 7 px down (15 * 0.5 -
        // 0.5), on the middle row.
        auto line = juce::Rectangle<int>(x + 5, y, juce::jmax(w - 10, 0), h);
        line.removeFromTop(juce::jlimit(0, h, juce::roundToInt((float)h * 0.5f - 0.5f)));
        g.setColour(findColour(juce::PopupMenu::textColourId).withAlpha(0.3f));
        // One row, in the text colour at 30% opacity.
        g.fillRect(line.removeFromTop(1));
        return;
    }

    // An inactive item is never highlighted, even under the mouse.
    if (isActive && isHighlighted)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(x, y, w, h);
        g.setColour(findColour(juce::PopupMenu::highlightedTextColourId));
    }
    else if (isActive)
    {
        g.setColour(findColour(juce::PopupMenu::textColourId));
    }
    else
    {
        g.setColour(findColour(juce::PopupMenu::textColourId).darker(0.7f));
    }

    g.setFont(getPopupMenuFont());
    // The 18 px indent leaves room for the tick; the text is fitted to one line.
    g.drawFittedText(text, x + 18, y, juce::jmax(w - 18, 0), h, juce::Justification::centredLeft, 1);

    if (hasSubMenu)
    {
        // A right-pointing arrow 3 px wide and 6 px tall, 12 to 15 px in from the right edge.
        const auto arrowX = (float)(x + w);
        const auto middleY = (float)(y + h / 2);
        g.fillPath(triangle(arrowX - 15.0f, middleY - 3.0f, arrowX - 15.0f, middleY + 3.0f, arrowX - 12.0f,
                            middleY));
    }

    if (isTicked)
    {
        // Example with h = 25: tick height 13, size 10, area 10 by 13 at a 6 px inset, its width
        // capped by the item width.
        const int tickHeight = juce::jmax(h - 12, 0);
        const auto tickSize = (float)tickHeight / 1.3f;
        const auto tickArea = juce::Rectangle<int>(
            x + 6, y + 6, juce::jmin(juce::jmax(w - 12, 0), juce::roundToInt(tickSize)), tickHeight);
        if (!tickArea.isEmpty())
            fillPathFittedInto(g, getTickShape(tickSize), tickArea.toFloat());
    }
}

void ClassicTheme::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::String& sectionName)
{
    const auto font = getPopupMenuFont();
    // The menu font in bold, indented 12 px rather than the items' 18.
    g.setFont(font.withStyle(font.getStyleFlags() | juce::Font::bold));
    g.setColour(findColour(juce::PopupMenu::headerTextColourId));
    g.drawFittedText(sectionName, area.getX() + 12, area.getY(), juce::jmax(area.getWidth() - 12, 0),
                     area.getHeight(), juce::Justification::centredLeft, 1);
}

void ClassicTheme::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                             int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // Separators have a fixed size regardless of text.
        idealWidth = 50;
        idealHeight = 15;
        return;
    }

    auto font = getPopupMenuFont();
    if (standardMenuItemHeight > 0)
    {
        // The font shrinks to fit the standard height: with 12 the limit is about 9.2, below the
        // default 10.
        if (font.getHeight() > (float)standardMenuItemHeight / 1.3f)
            font.setHeight((float)standardMenuItemHeight / 1.3f);
        idealHeight = standardMenuItemHeight;
    }
    else
    {
        // Without a standard height the item is 1.4 times the font: 10 gives 14.
        idealHeight = juce::roundToInt(font.getHeight() * 1.4f);
    }

    // Two item heights are added to the text width, for the tick on the left and the submenu arrow
    // on the right.
    idealWidth = (int)std::ceil(font.getStringWidthFloat(text)) + idealHeight * 2;
}

void ClassicTheme::getIdealPopupMenuSectionHeaderSizeWithOptions(const juce::String& text,
                                                                 int standardMenuItemHeight, int& idealWidth,
                                                                 int& idealHeight,
                                                                 const juce::PopupMenu::Options& options)
{
    // The base's measuring, not this class's header compensation below.
    LookAndFeel_V4::getIdealPopupMenuItemSizeWithOptions(text, false, standardMenuItemHeight, idealWidth,
                                                         idealHeight, options);
}

void ClassicTheme::getIdealPopupMenuItemSizeWithOptions(const juce::String& text, bool isSeparator,
                                                        int standardMenuItemHeight, int& idealWidth,
                                                        int& idealHeight,
                                                        const juce::PopupMenu::Options& options)
{
    LookAndFeel_V4::getIdealPopupMenuItemSizeWithOptions(text, isSeparator, standardMenuItemHeight,
                                                         idealWidth, idealHeight, options);

    // Only a section header is measured with -1 (ordinary items get the menu's standard height, 0 or more);
    // JUCE then adds height / 2 and width / 4. Hand back the smallest size that grows into the item's size
    // (one pixel more where the integer steps cannot meet it exactly).
    if (isSeparator || standardMenuItemHeight != -1)
        return;

    const int itemWidth = idealWidth;
    const int itemHeight = idealHeight;

    // Example: an item 20 high starts at 13; 13 + 6 = 19 is short, so 14 is returned and JUCE
    // makes it 21, one pixel over.
    idealHeight = juce::jmax(0, itemHeight * 2 / 3);
    while (idealHeight + idealHeight / 2 < itemHeight)
        ++idealHeight;

    // Example: an item 100 wide gives 80, and 80 + 20 meets it exactly.
    idealWidth = juce::jmax(0, itemWidth * 4 / 5);
    while (idealWidth + idealWidth / 4 < itemWidth)
        ++idealWidth;
}

//==============================================================================
// Combo boxes

void ClassicTheme::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The text sits 6 px in from each side, clear of the arrow drawn in drawComboBox.
    label.setBounds(6, 0, box.getWidth() - 12, box.getHeight());
    label.setFont(getComboBoxFont(box));
}

void ClassicTheme::drawComboBox(juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    const int width = box.getWidth();
    const int height = box.getHeight();

    // A combo box never draws as toggled or highlighted.
    drawGenericComponentBackground(g, box, box.getLocalBounds().toFloat(), box.isEnabled(), false, false);

    const auto right = (float)width;
    const auto middle = (float)(height / 2);
    g.setColour(findColour(box.isEnabled() ? Ids::textColourId : Ids::disabledTextColourId));
    // A downward arrow 6 px wide and 4 px tall, 9 to 15 px in from the right edge.
    g.fillPath(
        triangle(right - 15.0f, middle - 2.0f, right - 9.0f, middle - 2.0f, right - 12.0f, middle + 2.0f));
}

juce::PopupMenu::Options ClassicTheme::getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label)
{
    // Open the menu inside the plug-in's editor when there is one, so that it follows the editor's scale.
    juce::AudioProcessorEditor* editor = nullptr;
    // Walks up from the box itself; when no ancestor is an editor the parent stays null and JUCE
    // shows the menu in its own desktop window.
    for (auto* component = static_cast<juce::Component*>(&box); component != nullptr && editor == nullptr;
         component = component->getParentComponent())
        editor = dynamic_cast<juce::AudioProcessorEditor*>(component);

    // The label height becomes the standard item height that getIdealPopupMenuItemSize fits the
    // font into.
    return juce::PopupMenu::Options()
        .withTargetComponent(&box)
        .withMinimumWidth(box.getWidth())
        .withMaximumNumColumns(4)
        .withParentComponent(editor)
        .withStandardItemHeight(label.getHeight());
}

//==============================================================================
// Scroll bars, frames, tree views and table headers

void ClassicTheme::drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width,
                                 int height, bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                 bool, bool)
{
    // Track and thumb are both inset one pixel with 4 px rounded corners.
    const auto track = juce::Rectangle<int>(x, y, width, height).reduced(1);
    g.setColour(scrollbar.findColour(juce::ScrollBar::trackColourId));
    g.fillRoundedRectangle(track.toFloat(), 4.0f);

    // The thumb spans the bar's full thickness and runs along its axis from thumbStartPosition.
    const auto thumb = (isScrollbarVertical ? juce::Rectangle<int>(x, thumbStartPosition, width, thumbSize)
                                            : juce::Rectangle<int>(thumbStartPosition, y, thumbSize, height))
                           .reduced(1);
    g.setColour(scrollbar.findColour(juce::ScrollBar::thumbColourId));
    g.fillRoundedRectangle(thumb.toFloat(), 4.0f);
}

void ClassicTheme::drawResizableFrame(juce::Graphics& g, int w, int h, const juce::BorderSize<int>&)
{
    g.setColour(findColour(Ids::elementBorderColourId));
    // The border argument is ignored; only a one-pixel outline is drawn.
    g.drawRect(0, 0, juce::jmax(w, 0), juce::jmax(h, 0), 1);
}

// Resizer bars are left undrawn.
void ClassicTheme::drawStretchableLayoutResizerBar(juce::Graphics&, int, int, bool, bool, bool) {}

void ClassicTheme::drawCornerResizer(juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const auto width = (float)juce::jmax(w, 0);
    const auto height = (float)juce::jmax(h, 0);
    if (width <= 0.0f || height <= 0.0f)
        return;

    // White while hovered or dragged, grey otherwise.
    g.setColour(juce::Colour::fromString(isMouseOver || isMouseDragging ? "#FFFFFFFF" : "#FF888888"));
    // The triangle fills the bottom-right corner from 30% of each side, one pixel in from the
    // edges.
    g.fillPath(
        triangle(0.3f * width, height - 1.0f, width - 1.0f, 0.3f * height, width - 1.0f, height - 1.0f));
}

void ClassicTheme::drawTreeviewPlusMinusBox(juce::Graphics& g, const juce::Rectangle<float>& area,
                                            juce::Colour, bool isOpen, bool)
{
    // In unit coordinates an open node points down and a closed one right; only the shape matters,
    // since it is scaled to fit.
    const auto mark =
        isOpen ? triangle(0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f) : triangle(0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);
    // The mark is inset 2 px horizontally and takes the middle half of the height.
    const juce::Rectangle<float> markArea(area.getX() + 2.0f, area.getY() + area.getHeight() / 4.0f,
                                          juce::jmax(area.getWidth() - 4.0f, 0.0f),
                                          juce::jmax(area.getHeight() / 2.0f, 0.0f));

    g.setColour(findColour(Ids::highlightedTextColourId));
    fillPathFittedInto(g, mark, markArea);
}

void ClassicTheme::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header,
                                         const juce::String& columnName, int, int width, int height,
                                         bool isMouseOver, bool isMouseDown, int columnFlags)
{
    const auto highlight = header.findColour(juce::TableHeaderComponent::highlightColourId);
    // Pressed shows the full highlight, hover the same colour at 62.5% of its alpha.
    if (isMouseDown)
        g.fillAll(highlight);
    else if (isMouseOver)
        g.fillAll(highlight.withMultipliedAlpha(0.625f));

    juce::Rectangle<int> area(4, 0, juce::jmax(width - 8, 0), juce::jmax(height, 0));

    if ((columnFlags &
         (juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards)) != 0)
    {
        const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
        // The sort arrow takes a strip of half the header height on the right, no wider than the
        // area, and the text keeps what is left.
        const auto strip = area.removeFromRight(juce::jmin(area.getHeight() / 2, area.getWidth()));

        g.setColour(juce::Colour(0x99000000));
        // Forwards puts the apex above the base (negative y), so the arrow points up; backwards
        // points down.
        fillPathFittedInto(g, triangle(0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f),
                           strip.reduced(2).toFloat());
    }

    g.setColour(header.findColour(juce::TableHeaderComponent::textColourId));
    // The 10-point theme font, fitted to one line in the area left of any sort arrow.
    g.setFont(getThemeFont(10.0f));
    g.drawFittedText(columnName, area, juce::Justification::centredLeft, 1);
}
} // namespace vexa
