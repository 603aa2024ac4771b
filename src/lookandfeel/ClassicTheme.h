#pragma once

#include "lookandfeel/VexaLibLookAndFeel.h"

namespace vexa
{
/** The default theme: flat, compact drawing of sliders, buttons, labels, menus, combo boxes, scroll bars,
    frames, tree-view marks and table headers in the theme font.

    Slider modes are switched per slider with component properties (see vexa::properties): a modulation
    overlay on rotary sliders and a vertical velocity bar on linear ones.

    Thread contract: message thread only (painting and layout); keeps no state between calls. */
class ClassicTheme : public VexaLibLookAndFeel
{
public:
    ClassicTheme();

    // Sliders
    juce::Slider::SliderLayout getSliderLayout(juce::Slider& slider) override;
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
    int getSliderThumbRadius(juce::Slider& slider) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** A round linear-slider thumb; arrows -1 points left, +1 right, 0 both ways. */
    static void drawSliderThumbKnob(juce::Graphics& g, juce::Slider& slider,
                                    const juce::Rectangle<float>& bounds, int arrows);

    // Fonts
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont(juce::Label& label) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;

    // Labels, text editors and buttons
    void drawLabel(juce::Graphics& g, juce::Label& label) override;
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    juce::BorderSize<int> getLabelBorderSize(juce::Label& label) override;
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    // Popup menus and combo boxes
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;
    void drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;

    /** A section header is exactly as large as an ordinary item with the same text. */
    void getIdealPopupMenuSectionHeaderSizeWithOptions(const juce::String& text, int standardMenuItemHeight,
                                                       int& idealWidth, int& idealHeight,
                                                       const juce::PopupMenu::Options& options);

    /** Also sizes section headers: this JUCE version measures a header as an item with a standard height
        of -1 and then enlarges it by half its height and a quarter of its width, so the size handed back
        for such a request is shrunk to end up at the item's size. */
    void getIdealPopupMenuItemSizeWithOptions(const juce::String& text, bool isSeparator,
                                              int standardMenuItemHeight, int& idealWidth, int& idealHeight,
                                              const juce::PopupMenu::Options& options) override;

    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label) override;

    // Scroll bars, frames, tree views and table headers
    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;
    void drawResizableFrame(juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border) override;
    void drawStretchableLayoutResizerBar(juce::Graphics& g, int w, int h, bool isVerticalBar,
                                         bool isMouseOver, bool isMouseDragging) override;
    void drawCornerResizer(juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawTreeviewPlusMinusBox(juce::Graphics& g, const juce::Rectangle<float>& area,
                                  juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;
    void drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header,
                               const juce::String& columnName, int columnId, int width, int height,
                               bool isMouseOver, bool isMouseDown, int columnFlags) override;

protected:
    /** For themes that draw like this one from another theme document. */
    explicit ClassicTheme(Theme themeToUse);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClassicTheme)
};
} // namespace vexa
