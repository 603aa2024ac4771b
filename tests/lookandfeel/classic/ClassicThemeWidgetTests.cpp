/*
 * Tests the Classic theme's drawing and measuring of standard JUCE widgets: labels, text editors,
 * buttons, popup menus, combo boxes, scroll bars, frames, tree marks and table headers. Each test
 * builds a real component, gives it or the theme distinct colours, and renders one theme method
 * into a transparent software image with draw. It then checks single pixels, pixel counts and the
 * drawn bounding box with the support helpers. The fixture installs a fresh theme as the default
 * look and feel for each test. Degenerate sizes (zero, negative, NaN) are checked to draw nothing,
 * or at most one pixel.
 */
#include "ClassicThemeTestSupport.h"
#include "support/ParameterStateHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>

using namespace classictest;
using Ids = vexa::VexaLibLookAndFeel::ColourIds;

namespace
{
// Fixture shared by all tests: the theme member is fully built before the constructor body runs,
// so it is valid by the time it becomes the default look and feel.
class ClassicWidgetTest : public ::testing::Test
{
protected:
    // As in the plug-in, the theme is the default look and feel of every component.
    ClassicWidgetTest() { juce::LookAndFeel::setDefaultLookAndFeel(&theme); }
    // Resetting the default to nullptr happens before the member theme is destroyed, so the global
    // default never points at a dead object between tests.
    ~ClassicWidgetTest() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }

    // Each test gets its own theme, so colours a test sets on it cannot leak into later tests.
    vexa::ClassicTheme theme;
};

//==============================================================================
// Fonts

TEST_F(ClassicWidgetTest, ThemeFontAtSizeTenForButtonsAndMenusAndTheLabelsOwnHeight)
{
    juce::TextButton button;
    juce::Label label;
    // This 15 is the height getLabelFont scales below: 15 × 1.7 = 25.5, showing that the label
    // keeps its own size rather than a fixed one.
    label.setFont(juce::Font(15.0f));
    const auto themeFont = theme.getThemeFont(10.0f);

    // The Classic document scales every height by 1.7.
    for (const auto& font :
         {theme.getTextButtonFont(button, 99), theme.getTextButtonFont(button, 0), theme.getPopupMenuFont()})
    {
        // Button heights 99 and 0 both give 10 × 1.7 = 17, so the button's height does not
        // influence its font.
        EXPECT_FLOAT_EQ(font.getHeight(), 17.0f);
        EXPECT_EQ(font.getTypefaceName(), themeFont.getTypefaceName());
        EXPECT_FLOAT_EQ(font.getExtraKerningFactor(), themeFont.getExtraKerningFactor());
    }

    const auto labelFont = theme.getLabelFont(label);
    // 25.5 is the label's own 15 scaled by 1.7; typeface and kerning still come from the theme
    // font.
    EXPECT_FLOAT_EQ(labelFont.getHeight(), 25.5f);
    EXPECT_EQ(labelFont.getTypefaceName(), themeFont.getTypefaceName());
    EXPECT_FLOAT_EQ(labelFont.getExtraKerningFactor(), themeFont.getExtraKerningFactor());
}

// Unlike the other widgets, the combo box gets the plain default sans-serif at 10, neither scaled
// by 1.7 nor in the theme typeface.
TEST_F(ClassicWidgetTest, ComboBoxFontIsThePlainDefaultFontAtTen)
{
    juce::ComboBox box;
    const auto font = theme.getComboBoxFont(box);
    EXPECT_FLOAT_EQ(font.getHeight(), 10.0f);
    EXPECT_EQ(font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_EQ(font.getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ(font.getExtraKerningFactor(), 0.0f);
}

//==============================================================================
// Labels and text editors

TEST_F(ClassicWidgetTest, LabelFillsItsBackgroundAndDrawsItsTextInTheStateColour)
{
    // Three clearly different colours, so every pixel count below can only come from one source.
    const juce::Colour background{0xff112233}, text{0xffeeddcc}, disabledText{0xff00ff00};

    juce::Label label({}, "Hello");
    label.setSize(120, 30);
    label.setJustificationType(juce::Justification::centredLeft);
    label.setColour(juce::Label::backgroundColourId, background);
    label.setColour(juce::Label::textColourId, text);
    label.setColour(Ids::disabledTextColourId, disabledText);

    // Both opposite corners in the background colour show that the whole label rectangle is
    // filled, not just the text area.
    auto image = draw(120, 30, [&](juce::Graphics& g) { theme.drawLabel(g, label); });
    keepForInspection(image, "label");
    EXPECT_TRUE(pixelIs(image, 0, 0, background));
    EXPECT_TRUE(pixelIs(image, 119, 29, background));
    EXPECT_GT(countPixels(image, text), 0);
    EXPECT_EQ(countPixels(image, disabledText), 0);
    // No border: left-justified text starts at the very left.
    EXPECT_LE(drawnBounds(draw(120, 30,
                               [&](juce::Graphics& g)
                               {
                                   // The background is made transparent for this one draw, so
                                   // drawnBounds sees only glyph pixels; the limit of 2 allows for
                                   // antialiasing at the first glyph's edge.
                                   label.setColour(juce::Label::backgroundColourId,
                                                   juce::Colours::transparentBlack);
                                   theme.drawLabel(g, label);
                               }))
                  .getX(),
              2);
    // Restores the background that the lambda above changed, because the disabled and editing
    // checks rely on it.
    label.setColour(juce::Label::backgroundColourId, background);

    // Disabled: the disabled text colour, drawn opaque.
    label.setEnabled(false);
    // The disabled state must use only the disabled text colour, with no trace of the normal text
    // colour.
    image = draw(120, 30, [&](juce::Graphics& g) { theme.drawLabel(g, label); });
    EXPECT_GT(countPixels(image, disabledText), 0);
    EXPECT_EQ(countPixels(image, text), 0);
    EXPECT_TRUE(pixelIs(image, 0, 0, background));

    // Being edited: only the background, JUCE's editor shows the text.
    label.setEnabled(true);
    // showEditor gives the label a JUCE text editor child; the ASSERT stops the test if editing
    // did not start, because the next check would then be meaningless.
    label.showEditor();
    ASSERT_TRUE(label.isBeingEdited());
    image = draw(120, 30, [&](juce::Graphics& g) { theme.drawLabel(g, label); });
    // All 120 × 30 = 3600 pixels in the background colour means no text at all was drawn while
    // editing.
    EXPECT_EQ(countPixels(image, background), 120 * 30);

    // Ends editing and discards the editor's contents before the label goes out of scope.
    label.hideEditor(true);
}

TEST_F(ClassicWidgetTest, TextEditorOutlineIsOnePixelAndAbsentWhenDisabled)
{
    const juce::Colour outline{0xffaa0000}, focused{0xff00aa00};
    juce::TextEditor editor;
    editor.setColour(juce::TextEditor::outlineColourId, outline);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, focused);

    // The six points checked next are the four corners and the midpoints of the four edges of the
    // 100 × 30 outline.
    auto image = draw(100, 30, [&](juce::Graphics& g) { theme.drawTextEditorOutline(g, 100, 30, editor); });
    for (auto [x, y] : {std::pair<int, int>{0, 0}, {99, 29}, {50, 0}, {0, 15}, {99, 15}, {50, 29}})
        EXPECT_TRUE(pixelIs(image, x, y, outline));
    // The interior (1, 1, 98, 28) covers x 1..98 and y 1..28, everything inside a one-pixel ring,
    // so the outline is exactly one pixel wide.
    EXPECT_EQ(countDrawnPixels(image, {1, 1, 98, 28}), 0);
    // The editor has no keyboard focus here, so the focused outline colour must not appear.
    EXPECT_EQ(countPixels(image, focused), 0);

    editor.setEnabled(false);
    image = draw(100, 30, [&](juce::Graphics& g) { theme.drawTextEditorOutline(g, 100, 30, editor); });
    // Disabled: no outline at all, so no pixel in the image is drawn.
    EXPECT_EQ(countDrawnPixels(image), 0);

    editor.setEnabled(true);
    for (auto [w, h] : {std::pair<int, int>{0, 0}, {1, 1}, {-10, 20}, {20, -10}})
    {
        // The init-captures copy the structured bindings into the lambda, which cannot capture
        // them directly before C++20; each degenerate size may leave at most one pixel.
        image = draw(30, 30,
                     [&, w = w, h = h](juce::Graphics& g) { theme.drawTextEditorOutline(g, w, h, editor); });
        EXPECT_LE(countDrawnPixels(image), 1) << w << "x" << h;
    }
}

//==============================================================================
// Text buttons

TEST_F(ClassicWidgetTest, ButtonBackgroundFollowsStateAndIgnoresColourAndPress)
{
    // Distinct colours for the normal body, the toggled-on body and the disabled body.
    const juce::Colour element{0xff00aa00}, primary{0xff0000aa}, disabledElement{0xff555555};
    juce::TextButton button;
    button.setSize(80, 24);
    button.setColour(Ids::elementColourId, element);
    button.setColour(Ids::themePrimaryColourId, primary);
    button.setColour(Ids::disabledElementColourId, disabledElement);

    struct Case
    {
        bool enabled, on, highlighted, down;
        juce::Colour body;
    };
    // Expected bodies: mouse-over brightens by 0.1 and pressing alone changes nothing. For element
    // 0xff00aa00, brightenedBy gives 255 - 255/1.1 ≈ 23.2 → 23 for red and blue, and 255 - 85/1.1
    // ≈ 177.7 → 177 for green. Disabled always wins, even when on, highlighted and pressed.
    const Case cases[] = {
        {true, false, false, false, element},
        {true, false, false, true, element}, // pressed alone changes nothing
        {true, true, false, false, primary},
        {true, false, true, false, brightenedBy(element, 0.1f)},
        {true, false, true, true, brightenedBy(element, 0.1f)},
        {true, true, true, false, brightenedBy(primary, 0.1f)},
        {false, true, true, true, disabledElement},
        {false, false, false, false, disabledElement},
    };
    for (const auto& c : cases)
    {
        // One button is reused for all cases, so each case sets both enabled and toggle state to
        // keep the previous case from carrying over.
        button.setEnabled(c.enabled);
        // dontSendNotification changes the state without notifying the button's listeners.
        button.setToggleState(c.on, juce::dontSendNotification);
        const auto image =
            draw(80, 24,
                 [&](juce::Graphics& g)
                 { theme.drawButtonBackground(g, button, juce::Colours::red, c.highlighted, c.down); });
        // (40, 12) is the centre of the 80 × 24 button, away from any edge shading.
        EXPECT_TRUE(pixelIs(image, 40, 12, c.body)) << c.enabled << c.on << c.highlighted << c.down;
        // Red is passed as the background colour argument; finding no red pixels shows the theme
        // ignores it.
        EXPECT_EQ(countPixels(image, juce::Colours::red), 0);
    }
}

TEST_F(ClassicWidgetTest, ButtonTextColourFollowsToggleAndDisabledState)
{
    const juce::Colour on{0xffff00ff}, off{0xff00ffff}, disabledText{0xffffff00};
    // The button needs a name, otherwise drawButtonText has no glyphs to count.
    juce::TextButton button("Button");
    button.setSize(120, 30);
    button.setColour(juce::TextButton::textColourOnId, on);
    button.setColour(juce::TextButton::textColourOffId, off);
    button.setColour(Ids::disabledTextColourId, disabledText);

    struct Case
    {
        bool enabled, toggled;
        juce::Colour expected;
    };
    for (const auto& c : {Case{true, false, off}, Case{true, true, on}, Case{false, true, disabledText},
                          Case{false, false, disabledText}})
    {
        button.setEnabled(c.enabled);
        button.setToggleState(c.toggled, juce::dontSendNotification);
        // Highlighted and pressed are both passed as true in every case, so only toggle and
        // enabled state may change the colour.
        const auto image =
            draw(120, 30, [&](juce::Graphics& g) { theme.drawButtonText(g, button, true, true); });
        EXPECT_GT(countPixels(image, c.expected), 0) << c.enabled << c.toggled;
        // Whichever colour is expected, the other two must be absent, so the colours never mix.
        for (auto other : {on, off, disabledText})
            if (other != c.expected)
            {
                EXPECT_EQ(countPixels(image, other), 0) << c.enabled << c.toggled;
            }

        // Centred across the button (vertically the font's line box is centred, not the glyphs).
        const auto bounds = drawnBounds(image);
        // The left margin (bounds x) and the right margin (120 minus bounds right) may differ by
        // at most 3 pixels.
        EXPECT_NEAR(bounds.getX(), 120 - bounds.getRight(), 3);
    }
}

//==============================================================================
// Popup menus

class ClassicMenuTest : public ClassicWidgetTest
{
protected:
    // The menu colours are set on the theme itself, because drawPopupMenuItem receives no
    // component that could carry them.
    ClassicMenuTest()
    {
        theme.setColour(juce::PopupMenu::textColourId, text);
        theme.setColour(juce::PopupMenu::highlightedTextColourId, highlightedText);
        theme.setColour(juce::PopupMenu::highlightedBackgroundColourId, highlightedBackground);
        theme.setColour(juce::PopupMenu::headerTextColourId, headerText);
        theme.setColour(juce::PopupMenu::backgroundColourId, background);
    }

    // The image is at least 1 × 1, but the raw w and h go to the theme, so negative and zero sizes
    // reach it unchanged. Every call passes the shortcut "Ctrl+X", no icon, and red as the custom
    // text colour.
    juce::Image drawItem(int w, int h, bool separator, bool active, bool highlighted, bool ticked,
                         bool subMenu, const juce::String& itemText = "Item")
    {
        return draw(juce::jmax(w, 1), juce::jmax(h, 1),
                    [&](juce::Graphics& g)
                    {
                        theme.drawPopupMenuItem(g, {0, 0, w, h}, separator, active, highlighted, ticked,
                                                subMenu, itemText, "Ctrl+X", nullptr, &juce::Colours::red);
                    });
    }

    // Five distinct menu colours so each check can tell which one was used.
    const juce::Colour text{0xffc0c0c0}, highlightedText{0xfff0f0ff}, highlightedBackground{0xff203040},
        headerText{0xffffc000}, background{0xff102030};
};

TEST_F(ClassicMenuTest, SeparatorIsOneTranslucentLineHalfWayDown)
{
    // All flags are true, but the separator flag must override the highlight, tick and sub-menu
    // marks.
    const auto image = drawItem(100, 15, true, true, true, true, true);
    keepForInspection(image, "menu_separator");
    // The separator is the text colour at 30% alpha; tolerance 2 allows for rounding when
    // blending.
    const auto line = text.withAlpha(0.3f);
    EXPECT_TRUE(pixelIs(image, 5, 7, line, 2));
    EXPECT_TRUE(pixelIs(image, 94, 7, line, 2));
    // 90 pixels in a single row at y = 7 (15 / 2): the line is inset by 5 pixels from each side of
    // the 100-pixel width.
    EXPECT_EQ(countDrawnPixels(image), 90);
    EXPECT_EQ(drawnBounds(image), juce::Rectangle<int>(5, 7, 90, 1));

    // A width of 8 or less allows no pixels, and so does a negative width; height 0, 1 or -4 at
    // width 100 allows at most 90.
    for (auto [w, h] : {std::pair<int, int>{100, 0}, {100, 1}, {100, -4}, {8, 15}, {-5, 15}})
    {
        const auto small = drawItem(w, h, true, true, false, false, false);
        EXPECT_LE(countDrawnPixels(small), juce::jmax(w - 10, 0)) << w << "x" << h;
    }
}

TEST_F(ClassicMenuTest, ItemColoursFollowActiveAndHighlightedState)
{
    struct Case
    {
        bool active, highlighted;
        juce::Colour fill, textColour;
    };
    // Inactive text is darkened by 0.7: 0xc0 = 192 / 1.7 ≈ 112.9 → 112 per channel. Inactive items
    // get no highlight fill even when highlighted is true.
    const Case cases[] = {
        {true, true, highlightedBackground, highlightedText},
        {true, false, juce::Colours::transparentBlack, text},
        {false, true, juce::Colours::transparentBlack, darkenedBy(text, 0.7f)}, // no highlight when inactive
        {false, false, juce::Colours::transparentBlack, darkenedBy(text, 0.7f)},
    };
    for (const auto& c : cases)
    {
        const auto image = drawItem(200, 24, false, c.active, c.highlighted, false, false, "Item text");
        keepForInspection(image, juce::String("menu_item_") + (c.active ? "active" : "inactive") +
                                     (c.highlighted ? "_highlighted" : ""));
        // Pixel (1, 1) and the far corner (199, 23) show the fill covers the whole item; a
        // transparent fill means nothing is drawn behind the text.
        EXPECT_TRUE(pixelIs(image, 1, 1, c.fill)) << c.active << c.highlighted;
        EXPECT_TRUE(pixelIs(image, 199, 23, c.fill)) << c.active << c.highlighted;
        EXPECT_GT(countPixels(image, c.textColour), 0) << c.active << c.highlighted;
        // drawItem always passes red as the custom text colour, and it must never show.
        EXPECT_EQ(countPixels(image, juce::Colours::red), 0) << "the custom text colour is ignored";
    }

    // The text starts at x = 18.
    EXPECT_GE(drawnBounds(drawItem(200, 24, false, true, false, false, false)).getX(), 18);
}

TEST_F(ClassicMenuTest, TickAndSubMenuMarksSitWhereExpected)
{
    // Height 22: the tick is fitted into (6, 6, 8, 10); the text still starts at 18.
    const auto ticked = drawItem(200, 22, false, true, false, true, false);
    keepForInspection(ticked, "menu_item_ticked");
    // With empty text and shortcut and no text colour, drawnBounds measures the tick alone.
    const auto tick = drawnBounds(draw(200, 22,
                                       [&](juce::Graphics& g) {
                                           theme.drawPopupMenuItem(g, {0, 0, 200, 22}, false, true, false,
                                                                   true, false, {}, {}, nullptr, nullptr);
                                       }));
    EXPECT_FALSE(tick.isEmpty());
    // The tick must lie within x 6..13 and y 6..15 for this 22-pixel-high item.
    EXPECT_TRUE(juce::Rectangle<int>(6, 6, 8, 10).contains(tick)) << tick.toString();
    // The item text, from x = 18, is still drawn next to the tick.
    EXPECT_GT(countDrawnPixels(ticked, {18, 0, 182, 22}), 0);
    // Columns 14..17 stay empty, a gap between the tick and the text.
    EXPECT_EQ(countDrawnPixels(ticked, {14, 0, 4, 22}), 0);

    // Sub-menu arrow: (w - 15, h/2 - 3), (w - 15, h/2 + 3), (w - 12, h/2).
    const auto withSubMenu = drawItem(200, 24, false, true, false, false, true, "");
    // For 200 × 24 the arrow runs from (185, 9) to (185, 15) with its point at (188, 12); pixel
    // (185, 11) lies on its left edge.
    EXPECT_TRUE(pixelIs(withSubMenu, 185, 11, text));
    // With empty text, the arrow is the only thing drawn, so its left edge at x = w - 15 = 185 is
    // the leftmost drawn pixel.
    EXPECT_EQ(drawnBounds(withSubMenu).getX(), 185);
    EXPECT_LE(drawnBounds(withSubMenu).getRight(), 188);

    // No room for a tick: nothing at all (not the tick at its own size in the corner).
    for (auto [w, h] : {std::pair<int, int>{10, 22}, {200, 12}, {200, 5}, {0, 0}, {-10, -10}})
        EXPECT_EQ(countDrawnPixels(drawItem(w, h, false, true, false, true, false, "")), 0) << w << "x" << h;
}

TEST_F(ClassicMenuTest, IdealItemSizes)
{
    int w = 0, h = 0;
    // A separator measures 50 × 15 whatever its text and standard height.
    theme.getIdealPopupMenuItemSize("Anything", true, 40, w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 15);

    const juce::String itemText = "Load preset";
    // The expected width uses the theme font at a given height, rounded up to a whole pixel.
    const auto widthIn = [&](float height)
    {
        auto font = theme.getThemeFont(10.0f);
        font.setHeight(height);
        return (int)std::ceil(font.getStringWidthFloat(itemText));
    };

    struct Case
    {
        int standardHeight;
        float fontHeight;
        int height;
    };
    // Heights: with no usable standard height the item is 17 × 1.4 = 23.8 → 24. At 30 the full 17
    // fits, because 30 / 1.3 ≈ 23.1. At 20 the font shrinks to 20 / 1.3 ≈ 15.4.
    const Case cases[] = {
        {0, 17.0f, 24}, // no standard height: 17 x 1.4
        {-1, 17.0f, 24},
        {30, 17.0f, 30},        // tall enough: the full font
        {20, 20.0f / 1.3f, 20}, // the font limited to 20 / 1.3
    };
    for (const auto& c : cases)
    {
        theme.getIdealPopupMenuItemSize(itemText, false, c.standardHeight, w, h);
        EXPECT_EQ(h, c.height) << c.standardHeight;
        // The width is the text width plus twice the item height, e.g. 24 + 24 = 48 pixels of
        // padding for the first case.
        EXPECT_EQ(w, widthIn(c.fontHeight) + 2 * c.height) << c.standardHeight;
    }
}

TEST_F(ClassicMenuTest, SectionHeaderEndsUpTheSizeOfAnItem)
{
    const juce::PopupMenu::Options options;
    for (int length = 0; length < 40; ++length)
    {
        // The title mixes wide "W" and narrow "i" glyphs (0..19 of one, 0..39 of the other), so
        // its width varies in uneven steps.
        const auto title =
            juce::String::repeatedString("W", length / 2) + juce::String::repeatedString("i", length);
        int itemW = 0, itemH = 0;
        theme.getIdealPopupMenuItemSize(title, false, -1, itemW, itemH);

        int w = 0, h = 0;
        // Asked directly, the header size must equal the size of an ordinary item with the same
        // text.
        theme.getIdealPopupMenuSectionHeaderSizeWithOptions(title, -1, w, h, options);
        EXPECT_EQ(w, itemW);
        EXPECT_EQ(h, itemH);

        // JUCE 7 measures a header as an item with standard height -1 and then adds half its height and a
        // quarter of its width; the result must come out at the item's size (one more where it cannot).
        theme.getIdealPopupMenuItemSizeWithOptions(title, false, -1, w, h, options);
        // Integer division: if the item is 100 wide, 80 + 80 / 4 = 100 fits exactly. No w gives 99
        // (79 → 98, 80 → 100), so one more is accepted. For heights, 16 + 8 = 24 reaches an item
        // height of 24 exactly.
        w += w / 4;
        h += h / 2;
        EXPECT_TRUE(w == itemW || w == itemW + 1) << length << ": " << w << " vs " << itemW;
        EXPECT_EQ(h, itemH) << length;
    }

    // Ordinary items and separators are measured unchanged.
    int w = 0, h = 0;
    // With standard height 0 (not -1), an item measured through the options path is not treated as
    // a header.
    theme.getIdealPopupMenuItemSizeWithOptions("Item", false, 0, w, h, options);
    int itemW = 0, itemH = 0;
    theme.getIdealPopupMenuItemSize("Item", false, 0, itemW, itemH);
    EXPECT_EQ(juce::Point<int>(w, h), juce::Point<int>(itemW, itemH));
    theme.getIdealPopupMenuItemSizeWithOptions("", true, -1, w, h, options);
    // A separator measured through the options path is still 50 × 15.
    EXPECT_EQ(juce::Point<int>(w, h), juce::Point<int>(50, 15));
}

TEST_F(ClassicMenuTest, SectionHeaderBackgroundAndBorder)
{
    const auto header = draw(200, 24,
                             [&](juce::Graphics& g) {
                                 theme.drawPopupMenuSectionHeader(g, {0, 0, 200, 24}, "Header");
                             });
    keepForInspection(header, "menu_section_header");
    // The header text uses the theme's header text colour.
    EXPECT_GT(countPixels(header, headerText), 0);
    // The header text starts at x = 12 or later.
    EXPECT_GE(drawnBounds(header).getX(), 12);
    EXPECT_EQ(countDrawnPixels(draw(20, 24,
                                    [&](juce::Graphics& g) {
                                        // A 10-pixel-wide header area draws nothing, not even
                                        // clipped text; the image is 20 wide, so any spill past
                                        // the area would be counted.
                                        theme.drawPopupMenuSectionHeader(g, {0, 0, 10, 24}, "Header");
                                    })),
              0);

    // The whole area in the theme's background colour, whatever size is passed.
    const auto back = draw(60, 40, [&](juce::Graphics& g) { theme.drawPopupMenuBackground(g, 10, -3); });
    EXPECT_EQ(countPixels(back, background), 60 * 40);

    // Both border queries report 5, with and without options.
    EXPECT_EQ(theme.getPopupMenuBorderSize(), 5);
    EXPECT_EQ(theme.getPopupMenuBorderSizeWithOptions(juce::PopupMenu::Options()), 5);
}

//==============================================================================
// Combo boxes

class DummyProcessor : public testsupport::ParameterStateHost
{
public:
    // Supplies the juce::AudioProcessor that an AudioProcessorEditor needs.
    DummyProcessor() : testsupport::ParameterStateHost({}) {}
};

class DummyEditor : public juce::AudioProcessorEditor
{
public:
    // An editor with no content, used only as the ancestor that the combo box menu searches for.
    explicit DummyEditor(juce::AudioProcessor& p) : juce::AudioProcessorEditor(p) {}
};

TEST_F(ClassicWidgetTest, ComboBoxTextLabelSpansOverTheArrow)
{
    juce::ComboBox box;
    box.setSize(150, 24);
    juce::Label label;
    theme.positionComboBoxText(box, label);
    // For 150 × 24 the label starts at x = 6 and is 150 - 12 = 138 wide, so it also covers the
    // arrow area; its font is the 10-point combo box font.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(6, 0, 138, 24));
    EXPECT_FLOAT_EQ(label.getFont().getHeight(), 10.0f);

    box.setSize(5, 0);
    theme.positionComboBoxText(box, label);
    // For a box 5 wide, 5 - 12 = -7 is clamped to width 0 while x stays 6.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(6, 0, 0, 0));
}

TEST_F(ClassicWidgetTest, ComboBoxDrawsTheGenericBoxAndAThemeColouredArrow)
{
    const juce::Colour element{0xff00aa00}, disabledElement{0xff555555}, arrow{0xffe0e000},
        disabledArrow{0xff8080ff};
    // The arrow colours are set on the theme; the box's own text colour (red, below) must be
    // ignored.
    theme.setColour(Ids::textColourId, arrow);
    theme.setColour(Ids::disabledTextColourId, disabledArrow);

    juce::ComboBox box;
    box.setSize(150, 24);
    box.setColour(Ids::elementColourId, element);
    box.setColour(Ids::disabledElementColourId, disabledElement);
    box.setColour(Ids::textColourId, juce::Colours::red); // the arrow reads the theme, not the box

    for (bool enabled : {true, false})
    {
        box.setEnabled(enabled);
        for (bool down : {false, true})
        {
            // The size and button arguments are not used: the box's own size counts.
            const auto image = draw(
                150, 24, [&](juce::Graphics& g) { theme.drawComboBox(g, 10, 10, down, 0, 0, 10, 10, box); });
            keepForInspection(image, juce::String("combo_") + (enabled ? "enabled" : "disabled"));
            // (40, 12) is inside the body, filled with the element colour for the enabled state.
            EXPECT_TRUE(pixelIs(image, 40, 12, enabled ? element : disabledElement)) << enabled << down;
            // Arrow (135, 10), (141, 10), (138, 14).
            EXPECT_TRUE(pixelIs(image, 137, 10, enabled ? arrow : disabledArrow)) << enabled << down;
            // (138, 11) lies inside the downward arrow, whose tip is at (138, 14).
            EXPECT_TRUE(pixelIs(image, 138, 11, enabled ? arrow : disabledArrow)) << enabled << down;
            // (138, 15) is below the arrow's tip and must show the body, so the arrow ends at its
            // tip.
            EXPECT_TRUE(pixelIs(image, 138, 15, enabled ? element : disabledElement)) << enabled << down;
            EXPECT_EQ(countPixels(image, juce::Colours::red), 0);
        }
    }
}

TEST_F(ClassicWidgetTest, ComboBoxMenuOptionsOpenInsideThePluginEditor)
{
    DummyProcessor processor;
    DummyEditor editor(processor);
    juce::Component panel;
    juce::ComboBox box;
    juce::Label label;
    box.setSize(150, 24);
    label.setSize(130, 21);
    // No items have been added yet, so the selected id is 0.
    box.setSelectedId(0);

    auto options = theme.getOptionsForComboBoxPopupMenu(box, label);
    EXPECT_EQ(options.getTargetComponent(), &box);
    // The menu's minimum width is the box width, 150; its standard item height is the label
    // height, 21.
    EXPECT_EQ(options.getMinimumWidth(), 150);
    EXPECT_EQ(options.getMaximumNumColumns(), 4);
    EXPECT_EQ(options.getStandardItemHeight(), 21);
    // Without an enclosing plug-in editor the menu has no parent component.
    EXPECT_EQ(options.getParentComponent(), nullptr);
    EXPECT_EQ(options.getItemThatMustBeVisible(), 0);
    EXPECT_EQ(options.getInitiallySelectedItemId(), 0);

    box.addItem("One", 1);
    box.addItem("Two", 2);
    box.setSelectedId(2, juce::dontSendNotification);
    // The box sits inside panel, inside the editor, so the editor is found through an intermediate
    // component, not as a direct parent.
    panel.addAndMakeVisible(box);
    editor.addAndMakeVisible(panel);
    options = theme.getOptionsForComboBoxPopupMenu(box, label);
    EXPECT_EQ(options.getParentComponent(), &editor);
    // Even with item 2 selected, the options neither scroll to the selection nor pre-select it.
    EXPECT_EQ(options.getItemThatMustBeVisible(), 0) << "not scrolled to the selection";
    EXPECT_EQ(options.getInitiallySelectedItemId(), 0) << "not opened with the selection highlighted";

    // Detaches the hierarchy explicitly before the local components go out of scope.
    panel.removeChildComponent(&box);
    editor.removeChildComponent(&panel);
}

//==============================================================================
// Scroll bars, frames, tree views and table headers

TEST_F(ClassicWidgetTest, ScrollbarTrackAndThumbAreInsetByOnePixel)
{
    const juce::Colour track{0xff303030}, thumb{0xff3060ff};
    juce::ScrollBar bar(true);
    bar.setColour(juce::ScrollBar::trackColourId, track);
    bar.setColour(juce::ScrollBar::thumbColourId, thumb);

    const auto vertical = [&](bool over, bool down)
    {
        // A vertical bar of 12 × 100 with the thumb starting at 20 and 30 long.
        return draw(12, 100,
                    [&](juce::Graphics& g)
                    { theme.drawScrollbar(g, bar, 0, 0, 12, 100, true, 20, 30, over, down); });
    };
    const auto image = vertical(false, false);
    keepForInspection(image, "scrollbar_vertical");
    // Samples inside the thumb (y 22, 35, 47) and in the track (10, 55, 90); the outermost row and
    // column on each side (x 0 and 11, y 0 and 99) stay transparent, which is the one-pixel inset.
    const std::tuple<int, int, juce::Colour> cases[] = {
        {6, 10, track},
        {6, 35, thumb},
        {6, 22, thumb},
        {6, 47, thumb},
        {6, 55, track},
        {6, 90, track},
        {0, 50, juce::Colours::transparentBlack},
        {11, 50, juce::Colours::transparentBlack},
        {6, 0, juce::Colours::transparentBlack},
        {6, 99, juce::Colours::transparentBlack},
    };
    for (const auto& [x, y, colour] : cases)
        EXPECT_TRUE(pixelIs(image, x, y, colour));

    // Mouse-over and mouse-down change nothing.
    for (auto [over, down] : {std::pair<bool, bool>{true, false}, {true, true}})
        EXPECT_EQ(countPixels(vertical(over, down), thumb), countPixels(image, thumb));

    const auto horizontal = draw(
        100, 12,
        [&](juce::Graphics& g) { theme.drawScrollbar(g, bar, 0, 0, 100, 12, false, 20, 30, false, false); });
    // Horizontal: the same thumb start and size, sampled along x at the middle row y = 6.
    EXPECT_TRUE(pixelIs(horizontal, 35, 6, thumb));
    EXPECT_TRUE(pixelIs(horizontal, 10, 6, track));
    EXPECT_TRUE(pixelIs(horizontal, 55, 6, track));

    // Degenerate sizes draw nothing of what they lack.
    const auto empty = draw(12, 100,
                            [&](juce::Graphics& g)
                            {
                                // A negative width and negative thumb size draw nothing.
                                theme.drawScrollbar(g, bar, 0, 0, -12, 100, true, 20, -30, false, false);
                                // A 2 × 2 bar leaves no area inside the one-pixel inset, so
                                // neither track nor thumb appears.
                                theme.drawScrollbar(g, bar, 0, 0, 2, 2, true, 0, 1, false, false);
                            });
    EXPECT_EQ(countDrawnPixels(empty), 0);
}

TEST_F(ClassicWidgetTest, ResizableFrameAndCornerResizer)
{
    const juce::Colour frame{0xff23272b};
    // The frame colour is read from the theme, not from a component.
    theme.setColour(Ids::elementBorderColourId, frame);

    auto image = draw(
        50, 40, [&](juce::Graphics& g) { theme.drawResizableFrame(g, 50, 40, juce::BorderSize<int>(5)); });
    // Corners and edge midpoints of the 50 × 40 frame all carry the frame colour.
    for (auto [x, y] : {std::pair<int, int>{0, 0}, {49, 39}, {25, 0}, {0, 20}, {49, 20}, {25, 39}})
        EXPECT_TRUE(pixelIs(image, x, y, frame));
    EXPECT_EQ(countDrawnPixels(image, {1, 1, 48, 38}), 0) << "one pixel whatever the border";
    // A frame without area draws nothing, also not beside its origin (drawn with room around it); the
    // smallest one is a single pixel.
    struct Degenerate
    {
        int w, h, pixels;
    };
    for (const auto c :
         {Degenerate{0, 0, 0}, Degenerate{-5, 10, 0}, Degenerate{10, -5, 0}, Degenerate{1, 1, 1}})
    {
        image = draw(20, 20,
                     [&](juce::Graphics& g)
                     {
                         // Moving the origin to (5, 5) leaves room on all sides, so stray drawing
                         // to the left of or above the frame would still be counted.
                         g.setOrigin(5, 5);
                         theme.drawResizableFrame(g, c.w, c.h, juce::BorderSize<int>(5));
                     });
        // A 1 × 1 frame is exactly one pixel; zero or negative sizes draw none.
        EXPECT_EQ(countDrawnPixels(image), c.pixels) << c.w << "x" << c.h;
    }

    // Corner resizer: triangle (6, 19), (19, 6), (19, 19) for 20 x 20; grey, white while in use.
    const auto corner = [&](bool over, bool dragging)
    { return draw(20, 20, [&](juce::Graphics& g) { theme.drawCornerResizer(g, 20, 20, over, dragging); }); };
    image = corner(false, false);
    keepForInspection(image, "corner_resizer");
    // (17, 17) is inside the triangle, in grey 0xff888888 when idle.
    EXPECT_TRUE(pixelIs(image, 17, 17, juce::Colour(0xff888888)));
    EXPECT_TRUE(pixelIs(image, 3, 3, juce::Colours::transparentBlack));
    // The triangle's coordinates are pixel edges: pixel (19, 19) spans 19..20, outside the
    // triangle whose right and bottom edges are at 19, so it stays transparent.
    EXPECT_TRUE(pixelIs(image, 19, 19, juce::Colours::transparentBlack));
    // Mouse-over alone turns the triangle white, and so does dragging alone on the next line.
    EXPECT_TRUE(pixelIs(corner(true, false), 17, 17, juce::Colours::white));
    EXPECT_TRUE(pixelIs(corner(false, true), 17, 17, juce::Colours::white));
    for (auto [w, h] : {std::pair<int, int>{0, 0}, {1, 1}, {-20, -20}, {0, 20}})
        EXPECT_LE(countDrawnPixels(draw(20, 20,
                                        [&, w = w, h = h](juce::Graphics& g)
                                        { theme.drawCornerResizer(g, w, h, false, false); })),
                  w * h > 0 ? 1 : 0)
            << w << "x" << h;

    image =
        draw(20, 20,
             [&](juce::Graphics& g) { theme.drawStretchableLayoutResizerBar(g, 20, 20, true, true, true); });
    // The stretchable layout resizer bar draws nothing, even vertical, with mouse-over and
    // dragging all true.
    EXPECT_EQ(countDrawnPixels(image), 0);
}

TEST_F(ClassicWidgetTest, TreeMarkPointsRightWhenClosedAndDownWhenOpen)
{
    const juce::Colour mark{0xfff0e0d0};
    // The tree mark colour is the theme's highlighted text colour.
    theme.setColour(Ids::highlightedTextColourId, mark);

    // Area (0, 0, 20, 20): the unit triangle is fitted into (2, 5, 16, 10), i.e. the square (5, 5, 10, 10).
    const auto drawMark = [&](juce::Rectangle<float> area, bool open, juce::Colour background, bool over)
    {
        return draw(20, 20,
                    [&](juce::Graphics& g)
                    { theme.drawTreeviewPlusMinusBox(g, area, background, open, over); });
    };

    const auto closed = drawMark({0, 0, 20, 20}, false, juce::Colours::red, false);
    keepForInspection(closed, "tree_closed");
    // Closed, the triangle points right: its left side is filled at (6, 6) and (6, 10), while the
    // top right at (13, 6) is empty.
    EXPECT_TRUE(pixelIs(closed, 6, 10, mark));
    EXPECT_TRUE(pixelIs(closed, 6, 6, mark));
    EXPECT_TRUE(pixelIs(closed, 13, 6, juce::Colours::transparentBlack));
    // The closed mark stays within rows 5..15 of the fitted square.
    EXPECT_TRUE(drawnBounds(closed).getY() >= 5 && drawnBounds(closed).getBottom() <= 15);

    const auto open = drawMark({0, 0, 20, 20}, true, juce::Colours::red, true);
    keepForInspection(open, "tree_open");
    // Open, the triangle points down: its top row is filled at (10, 6) and (13, 6), while the
    // lower left at (6, 13) is empty.
    EXPECT_TRUE(pixelIs(open, 10, 6, mark));
    EXPECT_TRUE(pixelIs(open, 13, 6, mark));
    EXPECT_TRUE(pixelIs(open, 6, 13, juce::Colours::transparentBlack));
    // The red background argument is never drawn.
    EXPECT_EQ(countPixels(open, juce::Colours::red), 0);

    // No room: nothing (JUCE would otherwise draw the unit triangle unscaled).
    for (auto area : {juce::Rectangle<float>(0, 0, 4, 20), juce::Rectangle<float>(0, 0, 20, 0),
                      juce::Rectangle<float>(0, 0, -10, -10),
                      juce::Rectangle<float>(0, 0, std::numeric_limits<float>::quiet_NaN(), 20)})
        EXPECT_EQ(countDrawnPixels(drawMark(area, false, juce::Colours::red, false)), 0) << area.toString();
}

TEST_F(ClassicWidgetTest, TableHeaderColumnHighlightSortMarkAndText)
{
    const juce::Colour highlight{0xff405060}, text{0xffe0e0e0};
    // The expected sort mark is black at alpha 0x99.
    const juce::Colour sortMark{0x99000000};
    juce::TableHeaderComponent header;
    header.setColour(juce::TableHeaderComponent::highlightColourId, highlight);
    header.setColour(juce::TableHeaderComponent::textColourId, text);

    const auto column = [&](const juce::String& name, int w, int h, bool over, bool down, int flags)
    {
        // The image is at least 1 × 1, while the raw width and height go to the theme.
        return draw(juce::jmax(w, 1), juce::jmax(h, 1),
                    [&](juce::Graphics& g)
                    { theme.drawTableHeaderColumn(g, header, name, 1, w, h, over, down, flags); });
    };

    // Over and down gives the full highlight colour.
    EXPECT_TRUE(pixelIs(column("", 100, 20, true, true, 0), 1, 1, highlight));
    // Over alone gives the highlight with alpha × 0.625 (255 × 0.625 ≈ 159); tolerance 2 allows
    // for rounding.
    EXPECT_TRUE(pixelIs(column("", 100, 20, true, false, 0), 1, 1, highlight.withMultipliedAlpha(0.625f), 2));
    // A column that is neither hovered nor pressed, with no text, draws nothing.
    EXPECT_EQ(countDrawnPixels(column("", 100, 20, false, false, 0)), 0);

    // Sort mark in (88, 2, 6, 16): a 6 x 4.8 triangle around row 10.
    const auto forwards = column("", 100, 20, false, false, juce::TableHeaderComponent::sortedForwards);
    const auto backwards = column("", 100, 20, false, false, juce::TableHeaderComponent::sortedBackwards);
    keepForInspection(forwards, "table_sorted_forwards");
    // Forwards puts the wide base at the bottom, so near the left edge row 11 is covered and row 8
    // is not; backwards is the mirror image.
    EXPECT_TRUE(pixelIs(forwards, 89, 11, sortMark, 3)) << "wide base at the bottom";
    EXPECT_TRUE(pixelIs(forwards, 89, 8, juce::Colours::transparentBlack, 3));
    EXPECT_TRUE(pixelIs(backwards, 89, 8, sortMark, 3)) << "wide base at the top";
    EXPECT_TRUE(pixelIs(backwards, 89, 11, juce::Colours::transparentBlack, 3));
    // The whole mark stays within (88, 2, 6, 16).
    EXPECT_TRUE(juce::Rectangle<int>(88, 2, 6, 16).contains(drawnBounds(forwards)));

    // Text in the text colour, from x = 4, never under the sort mark.
    const juce::String longName = "A column name far too long for its column";
    const auto plain = column(longName, 100, 20, false, false, 0);
    const auto sorted = column(longName, 100, 20, false, false, juce::TableHeaderComponent::sortedForwards);
    keepForInspection(sorted, "table_sorted_text");
    EXPECT_GT(countPixels(plain, text), 0);
    EXPECT_GE(drawnBounds(plain).getX(), 4);
    // Unsorted, the long name runs into x 86..95, the area the sort mark would use.
    EXPECT_GT(countDrawnPixels(plain, {86, 0, 10, 20}), 0);
    // Sorted, no pixel within 60 of the text colour appears in x 86..99; the wide tolerance also
    // catches faint antialiased fragments of text.
    EXPECT_EQ(countPixels(sorted, text, {86, 0, 14, 20}, 60), 0);

    // Degenerate columns, sorted: nothing drawn (not the unit triangle in the corner).
    for (auto [w, h] : {std::pair<int, int>{100, 3}, {100, 0}, {8, 20}, {0, 0}, {-10, -10}})
        EXPECT_EQ(
            countDrawnPixels(column("", w, h, false, false, juce::TableHeaderComponent::sortedForwards)), 0)
            << w << "x" << h;
}
} // namespace
