// Draws every drawing operation of each theme into PNG files, for looking at them:
//
//   lookandfeel_gallery [output folder] [scale]
//
// The default folder is "gallery" in the build folder, the default scale 2. Each theme gets a folder
// with one sheet per group of operations; "JuceV4" holds JUCE's own look and feel for comparison.
#include "components/MusicGridBase.h"
#include "lookandfeel/ClassicBigTheme.h"
#include "lookandfeel/ClassicTheme.h"
#include "lookandfeel/NightTheme.h"
#include "resources/VexaBinary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>
#include <memory>

namespace
{
using vexa::VexaLibLookAndFeel;

// Fill colour for the whole sheet behind all cells. Each cell's drawing paints over it only where
// it draws, so it shows through drawings that leave parts of their cell empty.
const juce::Colour sheetBackground{0xFF606060};

/** One sheet: a grid of cells, each with a caption and a drawing. */
class Sheet
{
public:
    // Cells are placed row by row, left to right, with `columns` cells per row. Every cell gets
    // the same size in unscaled sheet pixels. `columns` must be at least 1, because `write`
    // divides by it.
    Sheet(juce::String sheetName, int cellWidth, int cellHeight, int columns)
        : name(std::move(sheetName)), cellW(cellWidth), cellH(cellHeight), cols(columns)
    {
    }

    // Only stores the callback. Nothing is drawn until `write`, so anything the callback captures
    // by reference must still be alive then.
    void add(const juce::String& caption, std::function<void(juce::Graphics&, juce::Rectangle<int>)> draw)
    {
        cells.push_back({caption, std::move(draw)});
    }

    void write(const juce::File& folder, float scale) const
    {
        constexpr int captionHeight = 14;
        // Rounds the cell count up to whole rows and draws at least one row, so an empty sheet
        // still gives a background image. For example, 28 colour cells in 4 columns give (28 + 3)
        // / 4 = 7 rows.
        const int rows = juce::jmax(1, ((int)cells.size() + cols - 1) / cols);
        // Each cell takes its width plus a 10 px gap, and one more gap closes the right edge. For
        // the colours sheet that is 4 * (150 + 10) + 10 = 650, and 7 * (24 + 14 + 10) + 10 = 346
        // high.
        const int width = cols * (cellW + 10) + 10;
        const int height = rows * (cellH + captionHeight + 10) + 10;

        // The layout is worked out in unscaled units, and only the bitmap is multiplied. At scale
        // 2 the colours sheet becomes 1300 x 692 pixels. The final true clears the image to
        // transparent before anything is drawn.
        juce::Image image(juce::Image::ARGB, juce::roundToInt(width * scale),
                          juce::roundToInt(height * scale), true, juce::SoftwareImageType());
        {
            // This Graphics lives in its own block, so it is finished and destroyed before the
            // image is encoded below.
            juce::Graphics g(image);
            // Every later coordinate, including the ones inside cell callbacks, is in unscaled
            // units, and this transform maps them onto the larger bitmap.
            g.addTransform(juce::AffineTransform::scale(scale));
            g.fillAll(sheetBackground);

            for (size_t i = 0; i < cells.size(); ++i)
            {
                // Column is i modulo cols and row is i divided by cols. With 4 columns and 150 x
                // 24 cells, cell 5 lands at x = 10 + 1 * 160 = 170 and y = 10 + 1 * 48 = 58.
                const int x = 10 + (int)(i % (size_t)cols) * (cellW + 10);
                const int y = 10 + (int)(i / (size_t)cols) * (cellH + captionHeight + 10);

                // White is set again for every caption because the frame colour set below replaces
                // it, and the saved state only reverts what the cell callback changes.
                g.setColour(juce::Colours::white);
                g.setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 10.0f, juce::Font::plain));
                g.drawText(cells[i].caption, x, y, cellW, captionHeight, juce::Justification::centredLeft,
                           true);

                const juce::Rectangle<int> area{x, y + captionHeight, cellW, cellH};
                g.setColour(juce::Colours::black.withAlpha(0.25f));
                // The frame is drawn one pixel outside the drawing area, so a callback that fills
                // its whole area does not paint over it.
                g.drawRect(area.expanded(1));

                // Saves the graphics state before clipping and moving the origin, and restores it
                // at the end of each loop pass. Without this, the next cell would inherit this
                // cell's clip, origin, colour and font.
                juce::Graphics::ScopedSaveState state(g);
                // Clipping happens in sheet coordinates before the origin moves. After that, the
                // callback draws from (0, 0) and cannot spill into neighbouring cells or the
                // caption.
                g.reduceClipRegion(area);
                g.setOrigin(area.getPosition());
                cells[i].draw(g, area.withZeroOrigin());
            }
        }

        const auto file = folder.getChildFile(name + ".png");
        // `juce::FileOutputStream` appends to an existing file, so an older sheet is deleted
        // first. Otherwise the new PNG would land after the old bytes.
        file.deleteFile();
        juce::FileOutputStream stream(file);
        juce::PNGImageFormat png;
        // A failed open or encode is only reported on stderr. The remaining sheets and themes are
        // still written.
        if (!stream.openedOk() || !png.writeImageToStream(image, stream))
            std::cerr << "could not write " << file.getFullPathName() << "\n";
    }

private:
    // One entry per call to `add`, kept in the order the cells are laid out.
    struct Cell
    {
        juce::String caption;
        std::function<void(juce::Graphics&, juce::Rectangle<int>)> draw;
    };

    juce::String name;
    int cellW, cellH, cols;
    std::vector<Cell> cells;
};

/** Paints a real component with the look and feel under test. */
void paintComponent(juce::Graphics& g, juce::Component& component, juce::LookAndFeel& lookAndFeel,
                    juce::Rectangle<int> area)
{
    // The theme is attached before the bounds are set, so any layout the component does on resize
    // already uses this theme's metrics.
    component.setLookAndFeel(&lookAndFeel);
    // `area` is in the cell's local coordinates. The component is never put on screen; its bounds
    // only fix its size and where it sits in the cell.
    component.setBounds(area);
    juce::Graphics::ScopedSaveState state(g);
    // `paintEntireComponent` draws at the component's own (0, 0), so the origin is moved to the
    // component's place in the cell. The saved state puts the origin back afterwards.
    g.setOrigin(area.getPosition());
    component.paintEntireComponent(g, false);
    // Detaching the theme leaves the component with no pointer to it once painting is done.
    component.setLookAndFeel(nullptr);
}

// The component is built anew, set up and painted each time the sheet is written, inside the
// callback. `setUp` and `area` are copied into the callback, but the theme is held by reference
// and must outlive the sheet's `write`. The cell rectangle passed to the callback is ignored in
// favour of `area`.
template <typename ComponentType>
void addComponent(Sheet& sheet, juce::LookAndFeel& lookAndFeel, const juce::String& caption,
                  std::function<void(ComponentType&)> setUp, juce::Rectangle<int> area)
{
    sheet.add(caption,
              [&lookAndFeel, setUp, area](juce::Graphics& g, juce::Rectangle<int>)
              {
                  ComponentType component;
                  setUp(component);
                  paintComponent(g, component, lookAndFeel, area);
              });
}

// A minimal concrete `MusicGridBase`, so the theme's grid drawing can be tried with different
// lengths. The other grid settings are assigned directly on the object by the caller.
struct Grid : vexa::MusicGridBase
{
    // Grid length in ticks. The music-grid captions put 2 bars of 4/4 at 7680 and 3 bars of 6/8 at
    // 3 * 2880, which works out to 3840 ticks per 4/4 bar.
    int length = 7680;
    int getLengthInTicks() const override { return length; }
};

//==============================================================================
void libraryOperations(VexaLibLookAndFeel& lookAndFeel, const juce::File& folder, float scale)
{
    {
        Sheet sheet("colours", 150, 24, 4);
        const std::pair<const char*, int> ids[] = {
            {"primary", VexaLibLookAndFeel::themePrimaryColourId},
            {"element", VexaLibLookAndFeel::elementColourId},
            {"elementBorder", VexaLibLookAndFeel::elementBorderColourId},
            {"disabledElement", VexaLibLookAndFeel::disabledElementColourId},
            {"disabledElementBorder", VexaLibLookAndFeel::disabledElementBorderColourId},
            {"text", VexaLibLookAndFeel::textColourId},
            {"highlightedText", VexaLibLookAndFeel::highlightedTextColourId},
            {"disabledText", VexaLibLookAndFeel::disabledTextColourId},
            {"background", VexaLibLookAndFeel::backgroundColourId},
            {"panel", VexaLibLookAndFeel::panelColourId},
            {"warning", VexaLibLookAndFeel::themeWarningColourId},
            {"secondary", VexaLibLookAndFeel::themeSecondaryColourId},
            {"tertiary", VexaLibLookAndFeel::themeTertiaryColourId},
            {"pluginName", VexaLibLookAndFeel::pluginNameColourId},
            {"sliderKnob", VexaLibLookAndFeel::sliderKnobColourId},
            {"sliderRing", VexaLibLookAndFeel::sliderRingColourId},
            {"sliderDot", VexaLibLookAndFeel::sliderDotColourId},
            {"sliderTrack", VexaLibLookAndFeel::sliderTrackColourId},
            {"sliderTrackBackground", VexaLibLookAndFeel::sliderTrackBackgroundColourId},
            {"sliderBorder", VexaLibLookAndFeel::sliderBorderColourId},
            {"correlationInPhase", VexaLibLookAndFeel::correlationInPhaseColourId},
            {"correlationOutOfPhase", VexaLibLookAndFeel::correlationOutOfPhaseColourId},
            {"correlationMiddle", VexaLibLookAndFeel::correlationMiddleColourId},
            {"flockPredator", VexaLibLookAndFeel::flockPredatorColourId},
            {"pianoRollWhiteKey", VexaLibLookAndFeel::pianoRollWhiteKeyColourId},
            {"pianoRollBlackKey", VexaLibLookAndFeel::pianoRollBlackKeyColourId},
            {"pianoRollWhiteRow", VexaLibLookAndFeel::pianoRollWhiteRowColourId},
            {"pianoRollBlackRow", VexaLibLookAndFeel::pianoRollBlackRowColourId},
        };
        for (const auto& [name, id] : ids)
        {
            // The colour is looked up once, while the sheet is being built, and copied into the
            // callback. The cell shows what the theme returned at that moment.
            const auto colour = lookAndFeel.findColour(id);
            sheet.add(name,
                      [colour](juce::Graphics& g, juce::Rectangle<int> area)
                      {
                          g.setColour(colour);
                          g.fillRect(area);
                          // `contrasting()` picks a text colour that stays readable on the swatch.
                          // `toDisplayString(true)` includes alpha, so translucent theme colours
                          // can be told apart.
                          g.setColour(colour.contrasting());
                          g.setFont(11.0f);
                          g.drawText(colour.toDisplayString(true), area, juce::Justification::centred);
                      });
        }
        sheet.write(folder, scale);
    }

    {
        Sheet sheet("text", 300, 30, 2);
        const juce::String sample{"Drova Quen 1.1.0 Threshold -18.0 dB"};
        // The theme's own font is shown at three heights. The later cells show two fonts requested
        // by name and the platform default, all on the same panel colours, for comparison.
        for (float height : {8.0f, 10.0f, 16.0f})
            sheet.add("getThemeFont(" + juce::String(height) + ")",
                      [&lookAndFeel, height, sample](juce::Graphics& g, juce::Rectangle<int> a)
                      {
                          g.fillAll(lookAndFeel.findColour(VexaLibLookAndFeel::panelColourId));
                          g.setColour(lookAndFeel.findColour(VexaLibLookAndFeel::textColourId));
                          g.setFont(lookAndFeel.getThemeFont(height));
                          g.drawText(sample, a.reduced(4, 0), juce::Justification::centredLeft);
                      });
        // These are string literals, so the captured pointers stay valid until the sheet is
        // written.
        for (const char* name : {"Nunito", "Vend"})
            sheet.add(juce::String("font named ") + name,
                      [&lookAndFeel, name, sample](juce::Graphics& g, juce::Rectangle<int> a)
                      {
                          g.fillAll(lookAndFeel.findColour(VexaLibLookAndFeel::panelColourId));
                          g.setColour(lookAndFeel.findColour(VexaLibLookAndFeel::textColourId));
                          g.setFont(juce::Font(name, "Regular", 17.0f));
                          // The sample is extended with non-ASCII characters, so glyph coverage
                          // beyond ASCII shows up as well.
                          g.drawText(sample + juce::String(juce::CharPointer_UTF8(" \xc3\xa9\xc5\x91")),
                                     a.reduced(4, 0), juce::Justification::centredLeft);
                      });
        sheet.add("default sans-serif font",
                  [&lookAndFeel, sample](juce::Graphics& g, juce::Rectangle<int> a)
                  {
                      g.fillAll(lookAndFeel.findColour(VexaLibLookAndFeel::panelColourId));
                      g.setColour(lookAndFeel.findColour(VexaLibLookAndFeel::textColourId));
                      g.setFont(juce::Font(17.0f));
                      g.drawText(sample, a.reduced(4, 0), juce::Justification::centredLeft);
                  });
        sheet.write(folder, scale);
    }

    {
        Sheet sheet("generic_background", 80, 24, 4);
        for (int state = 0; state < 8; ++state)
        {
            // The three low bits of `state` enumerate every combination. Bit 4 set means disabled,
            // bit 2 means on and bit 1 means highlighted, so state 6 is captioned "disabled on"
            // and state 0 is just "enabled".
            const bool enabled = (state & 4) == 0, on = (state & 2) != 0, highlighted = (state & 1) != 0;
            const auto caption = juce::String(enabled ? "enabled" : "disabled") + (on ? " on" : "") +
                                 (highlighted ? " hl" : "");
            sheet.add(caption,
                      [&lookAndFeel, enabled, on, highlighted](juce::Graphics& g, juce::Rectangle<int> a)
                      {
                          // A throwaway component with the theme attached, so any lookup the draw
                          // call makes through the component reaches the theme under test. It is
                          // detached before it goes out of scope.
                          juce::Component component;
                          component.setLookAndFeel(&lookAndFeel);
                          lookAndFeel.drawGenericComponentBackground(g, component, a.toFloat(), enabled, on,
                                                                     highlighted);
                          component.setLookAndFeel(nullptr);
                      });
        }
        // Fixed 16 px high rectangles of very small widths, including one under a pixel, show how
        // the background behaves when there is almost no room.
        for (float w : {1.0f, 0.5f, 3.0f})
            sheet.add("width " + juce::String(w),
                      [&lookAndFeel, w](juce::Graphics& g, juce::Rectangle<int>)
                      {
                          juce::Component component;
                          component.setLookAndFeel(&lookAndFeel);
                          lookAndFeel.drawGenericComponentBackground(g, component, {4.0f, 4.0f, w, 16.0f},
                                                                     true, false, false);
                          component.setLookAndFeel(nullptr);
                      });
        sheet.write(folder, scale);
    }

    {
        Sheet sheet("panel_background", 120, 60, 3);
        // The first size fills the cell. The 3 x 3 and 2 x 40 sizes show the panel when it is
        // smaller than its own decoration.
        for (auto size : {juce::Point<int>(120, 60), juce::Point<int>(3, 3), juce::Point<int>(2, 40)})
            sheet.add(juce::String(size.x) + " x " + juce::String(size.y),
                      [&lookAndFeel, size](juce::Graphics& g, juce::Rectangle<int>)
                      {
                          juce::Component panel;
                          panel.setLookAndFeel(&lookAndFeel);
                          juce::Graphics::ScopedSaveState state(g);
                          // Clipped to the requested size, so anything the panel drawing paints
                          // beyond its bounds stays hidden, as it would in a real component.
                          g.reduceClipRegion(0, 0, size.x, size.y);
                          lookAndFeel.drawPanelBackground(g, {0, 0, size.x, size.y}, panel);
                          panel.setLookAndFeel(nullptr);
                      });
        sheet.write(folder, scale);
    }

    {
        Sheet sheet("tick_shape", 40, 40, 4);
        for (float height : {8.0f, 16.0f, 32.0f, 40.0f})
            sheet.add("height " + juce::String(height),
                      [&lookAndFeel, height](juce::Graphics& g, juce::Rectangle<int>)
                      {
                          g.setColour(juce::Colours::black.withAlpha(0.3f));
                          // The dark square marks the requested height, so the tick path's extent
                          // can be compared against it.
                          g.fillRect(0.0f, 0.0f, height, height);
                          g.setColour(lookAndFeel.findColour(VexaLibLookAndFeel::textColourId));
                          g.fillPath(lookAndFeel.getTickShape(height));
                      });
        sheet.write(folder, scale);
    }

    {
        Sheet sheet("music_grid", 256, 40, 2);
        struct Metre
        {
            const char* caption;
            int length, subdivision, numerator, denominator;
        };
        const Metre metres[] = {{"4/4, 2 bars, sub 240", 7680, 240, 4, 4},
                                {"6/8, 3 bars, sub 480", 3 * 2880, 480, 6, 8},
                                {"4/4, sub 700", 2 * 33600, 700, 4, 4},
                                {"subdivision 0: nothing", 7680, 0, 4, 4}};
        for (const auto& metre : metres)
            sheet.add(metre.caption,
                      [&lookAndFeel, metre](juce::Graphics& g, juce::Rectangle<int> a)
                      {
                          g.fillAll(lookAndFeel.findColour(VexaLibLookAndFeel::backgroundColourId));
                          Grid grid;
                          // The grid's size comes from the cell, so the line spacing follows the
                          // cell width and not the component's default size.
                          grid.setSize(a.getWidth(), a.getHeight());
                          grid.length = metre.length;
                          grid.subdivisionTicks = metre.subdivision;
                          grid.timeSignatureNumerator = metre.numerator;
                          grid.timeSignatureDenominator = metre.denominator;
                          grid.setLookAndFeel(&lookAndFeel);
                          lookAndFeel.drawMusicGridLines(g, grid);
                          grid.setLookAndFeel(nullptr);
                      });
        sheet.write(folder, scale);
    }

    {
        Sheet sheet("icons", 40, 40, 6);
        const std::tuple<const char*, const char*, int> icons[] = {
            {"check", VexaBinary::check_svg, VexaBinary::check_svgSize},
            {"angledown", VexaBinary::angledown_svg, VexaBinary::angledown_svgSize},
            {"angleup", VexaBinary::angleup_svg, VexaBinary::angleup_svgSize},
            {"angleleft", VexaBinary::angleleft_svg, VexaBinary::angleleft_svgSize},
            {"angleright", VexaBinary::angleright_svg, VexaBinary::angleright_svgSize},
            {"tablelist", VexaBinary::tablelist_svg, VexaBinary::tablelist_svgSize},
            {"save", VexaBinary::save_svg, VexaBinary::save_svgSize},
            {"question", VexaBinary::question_svg, VexaBinary::question_svgSize},
            {"cog", VexaBinary::cog_svg, VexaBinary::cog_svgSize},
            {"poweroff", VexaBinary::poweroff_svg, VexaBinary::poweroff_svgSize},
            {"link", VexaBinary::link_svg, VexaBinary::link_svgSize},
            {"folder", VexaBinary::folder_svg, VexaBinary::folder_svgSize},
        };
        for (const auto& [name, data, size] : icons)
            sheet.add(name,
                      [data = data, size = size](juce::Graphics& g, juce::Rectangle<int> a)
                      {
                          g.fillAll(juce::Colours::white);
                          // `createFromImageData` returns null for data it cannot parse. In that
                          // case the cell is left plain white and not drawn.
                          if (auto drawable = juce::Drawable::createFromImageData(data, (size_t)size))
                              drawable->drawWithin(g, a.reduced(4).toFloat(),
                                                   juce::RectanglePlacement::centred, 1.0f);
                      });
        sheet.write(folder, scale);
    }
}

//==============================================================================
void componentOperations(juce::LookAndFeel& lookAndFeel, const juce::File& folder, float scale)
{
    // The shared placement for the button-like widgets, 4 px in and 8 px down in each 100 x 40
    // cell.
    const juce::Rectangle<int> buttonArea{4, 8, 90, 24};

    {
        Sheet sheet("buttons_and_labels", 100, 40, 4);
        addComponent<juce::TextButton>(
            sheet, lookAndFeel, "text button", [](auto& b) { b.setButtonText("Save"); }, buttonArea);
        addComponent<juce::TextButton>(
            sheet, lookAndFeel, "toggled",
            [](auto& b)
            {
                b.setButtonText("Save");
                b.setToggleState(true, juce::dontSendNotification);
            },
            buttonArea);
        addComponent<juce::TextButton>(
            sheet, lookAndFeel, "disabled",
            [](auto& b)
            {
                b.setButtonText("Save");
                b.setEnabled(false);
            },
            buttonArea);
        addComponent<juce::TextButton>(
            sheet, lookAndFeel, "disabled toggled",
            [](auto& b)
            {
                b.setButtonText("Save");
                b.setToggleState(true, juce::dontSendNotification);
                b.setEnabled(false);
            },
            buttonArea);
        addComponent<juce::ToggleButton>(
            sheet, lookAndFeel, "toggle button",
            [](auto& b)
            {
                b.setButtonText("Link");
                b.setToggleState(true, juce::dontSendNotification);
            },
            buttonArea);
        addComponent<juce::Label>(
            sheet, lookAndFeel, "label 10",
            [](auto& l)
            {
                l.setText("Threshold", juce::dontSendNotification);
                l.setFont(juce::Font(10.0f));
            },
            buttonArea);
        addComponent<juce::Label>(
            sheet, lookAndFeel, "label disabled",
            [](auto& l)
            {
                l.setText("Threshold", juce::dontSendNotification);
                l.setFont(juce::Font(10.0f));
                l.setEnabled(false);
            },
            buttonArea);
        addComponent<juce::TextEditor>(
            sheet, lookAndFeel, "text editor", [](auto& e) { e.setText("My preset"); }, buttonArea);
        addComponent<juce::ComboBox>(
            sheet, lookAndFeel, "combo box",
            [](auto& c)
            {
                c.addItem("100%", 1);
                c.setSelectedId(1);
            },
            buttonArea);
        addComponent<juce::ComboBox>(
            sheet, lookAndFeel, "combo box disabled",
            [](auto& c)
            {
                c.addItem("100%", 1);
                c.setSelectedId(1);
                c.setEnabled(false);
            },
            buttonArea);
        sheet.write(folder, scale);
    }

    {
        Sheet sheet("sliders", 100, 100, 4);
        const juce::Rectangle<int> knobArea{0, 0, 100, 100};
        // Returns a setup callback that captures its arguments by value, so several rotary cells
        // can share one configuration with different ranges, values and enabled states.
        const auto rotary = [](double min, double max, double value, bool enabled)
        {
            return [=](juce::Slider& s)
            {
                s.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
                s.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
                s.setRange(min, max);
                s.setValue(value, juce::dontSendNotification);
                s.setEnabled(enabled);
            };
        };
        addComponent<juce::Slider>(sheet, lookAndFeel, "rotary 0..1 at 0.7", rotary(0.0, 1.0, 0.7, true),
                                   knobArea);
        addComponent<juce::Slider>(sheet, lookAndFeel, "rotary disabled", rotary(0.0, 1.0, 0.7, false),
                                   knobArea);
        addComponent<juce::Slider>(sheet, lookAndFeel, "bipolar at -0.5", rotary(-1.0, 1.0, -0.5, true),
                                   knobArea);
        addComponent<juce::Slider>(sheet, lookAndFeel, "rotary 30 x 30", rotary(0.0, 1.0, 0.3, true),
                                   {0, 0, 30, 30});
        addComponent<juce::Slider>(
            sheet, lookAndFeel, "rotary with modulation",
            [rotary](juce::Slider& s)
            {
                // Starts from the plain rotary setup at 0.5 in 0..1. The keys below are then set
                // in the slider's property set, with the 0.2 to 0.8 span inside that range.
                rotary(0.0, 1.0, 0.5, true)(s);
                s.getProperties().set("vexa_modulation_active", true);
                s.getProperties().set("vexa_modulation_min", 0.2);
                s.getProperties().set("vexa_modulation_max", 0.8);
                s.getProperties().set("vexa_modulation_current", 0.6);
            },
            knobArea);
        addComponent<juce::Slider>(sheet, lookAndFeel, "linear horizontal",
                                   [](juce::Slider& s)
                                   {
                                       s.setSliderStyle(juce::Slider::LinearHorizontal);
                                       s.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
                                       // No range is set, so the slider's default range applies.
                                       // With `juce::Slider`'s default of 0 to 10, this places the
                                       // thumb at 4, 40% along.
                                       s.setValue(0.4 * s.getMaximum(), juce::dontSendNotification);
                                   },
                                   {0, 30, 100, 30});
        addComponent<juce::Slider>(sheet, lookAndFeel, "two value horizontal",
                                   [](juce::Slider& s)
                                   {
                                       s.setSliderStyle(juce::Slider::TwoValueHorizontal);
                                       s.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
                                       s.setRange(0.0, 1.0);
                                       // Thumb positions at a quarter and three quarters of the
                                       // 0..1 range.
                                       s.setMinAndMaxValues(0.25, 0.75, juce::dontSendNotification);
                                   },
                                   {0, 30, 100, 30});
        addComponent<juce::Slider>(sheet, lookAndFeel, "linear vertical",
                                   [](juce::Slider& s)
                                   {
                                       s.setSliderStyle(juce::Slider::LinearVertical);
                                       s.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
                                       s.setRange(0.0, 1.0);
                                       s.setValue(0.6, juce::dontSendNotification);
                                   },
                                   {35, 0, 30, 100});
        // Identical to the linear vertical cell apart from the flag property, so the two cells can
        // be compared side by side.
        addComponent<juce::Slider>(sheet, lookAndFeel, "velocity bar",
                                   [](juce::Slider& s)
                                   {
                                       s.setSliderStyle(juce::Slider::LinearVertical);
                                       s.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
                                       s.setRange(0.0, 1.0);
                                       s.setValue(0.6, juce::dontSendNotification);
                                       s.getProperties().set("vexa_velocity_slider", true);
                                   },
                                   {35, 0, 30, 100});
        addComponent<juce::Slider>(
            sheet, lookAndFeel, "rotary with text box",
            [](juce::Slider& s)
            {
                s.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
                s.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 80, 16);
                // The range -18..0 with 0.1 steps decides how the value is formatted in the 80 x
                // 16 text box below the knob.
                s.setRange(-18.0, 0.0, 0.1);
                s.setValue(-6.0, juce::dontSendNotification);
            },
            knobArea);
        sheet.write(folder, scale);
    }

    {
        Sheet sheet("menus_and_bars", 160, 60, 3);
        sheet.add("popup menu items",
                  [&lookAndFeel](juce::Graphics& g, juce::Rectangle<int> a)
                  {
                      lookAndFeel.drawPopupMenuBackground(g, a.getWidth(), a.getHeight());
                      // Each item is drawn from (0, 0) after moving the origin down by `y`. The
                      // saved state undoes the move, so every call starts from the cell's top.
                      const auto item = [&](int y, int h, bool separator, bool active, bool highlighted,
                                            bool ticked, bool subMenu, const char* text)
                      {
                          juce::Graphics::ScopedSaveState state(g);
                          g.setOrigin(0, y);
                          lookAndFeel.drawPopupMenuItem(g, {0, 0, a.getWidth(), h}, separator, active,
                                                        highlighted, ticked, subMenu, text, {}, nullptr,
                                                        nullptr);
                      };
                      // Four 15 px rows fill the 60 px cell. They show a highlighted ticked item,
                      // one with a submenu, a separator and an inactive item that is still
                      // highlighted.
                      item(0, 15, false, true, true, true, false, "Initial Patch");
                      item(15, 15, false, true, false, false, true, "Factory");
                      item(30, 15, true, true, false, false, false, "");
                      item(45, 15, false, false, true, false, false, "Inactive");
                  });
        sheet.add("popup section header",
                  [&lookAndFeel](juce::Graphics& g, juce::Rectangle<int> a)
                  {
                      lookAndFeel.drawPopupMenuBackground(g, a.getWidth(), a.getHeight());
                      lookAndFeel.drawPopupMenuSectionHeader(g, {0, 0, a.getWidth(), 20}, "User presets");
                  });
        sheet.add("scroll bar (vertical)",
                  [&lookAndFeel](juce::Graphics& g, juce::Rectangle<int>)
                  {
                      juce::ScrollBar scrollBar(true);
                      scrollBar.setRangeLimits(0.0, 100.0);
                      // The arguments are start and size, so the thumb covers 20 to 50 of the
                      // 0..100 range, or 30% of the track.
                      scrollBar.setCurrentRange(20.0, 30.0);
                      paintComponent(g, scrollBar, lookAndFeel, {70, 0, 12, 60});
                  });
        sheet.add("tree plus/minus",
                  [&lookAndFeel](juce::Graphics& g, juce::Rectangle<int>)
                  {
                      lookAndFeel.drawTreeviewPlusMinusBox(g, {4.0f, 4.0f, 20.0f, 20.0f},
                                                           juce::Colours::black, false, false);
                      // The same box twice, first closed and then open, neither under the mouse.
                      lookAndFeel.drawTreeviewPlusMinusBox(g, {34.0f, 4.0f, 20.0f, 20.0f},
                                                           juce::Colours::black, true, false);
                  });
        sheet.add("resizable frame, corner resizer",
                  [&lookAndFeel](juce::Graphics& g, juce::Rectangle<int>)
                  {
                      lookAndFeel.drawResizableFrame(g, 60, 40, juce::BorderSize<int>(4));
                      juce::Graphics::ScopedSaveState state(g);
                      // `setOrigin` is relative to the current origin. The first resizer sits at
                      // (80, 10), and the second move puts the hovered resizer at (110, 10).
                      g.setOrigin(80, 10);
                      lookAndFeel.drawCornerResizer(g, 20, 20, false, false);
                      g.setOrigin(30, 0);
                      lookAndFeel.drawCornerResizer(g, 20, 20, true, false);
                  });
        // Two 80 px columns fill the 160 px cell exactly, with column 1 sorted forwards, so the
        // sort indicator is drawn.
        addComponent<juce::TableHeaderComponent>(sheet, lookAndFeel, "table header",
                                                 [](juce::TableHeaderComponent& h)
                                                 {
                                                     h.addColumn("Name", 1, 80);
                                                     h.addColumn("Author", 2, 80);
                                                     h.setSortColumnId(1, true);
                                                 },
                                                 {0, 10, 160, 24});
        sheet.write(folder, scale);
    }
}

void renderTheme(const juce::String& name, juce::LookAndFeel& lookAndFeel, const juce::File& root,
                 float scale)
{
    const auto folder = root.getChildFile(name);
    // Each theme writes into its own subfolder under `root`, and sheets with the same name replace
    // earlier ones.
    folder.createDirectory();

    // Text resolves its typeface through the desktop's default look and feel, as in the editor.
    juce::Desktop::getInstance().setDefaultLookAndFeel(&lookAndFeel);
    // The cache is cleared so typefaces resolved through the previous default look and feel are
    // not reused for this theme.
    juce::Typeface::clearTypefaceCache();

    // Only themes derived from `VexaLibLookAndFeel` get the library sheets. `juce::LookAndFeel_V4`
    // gets the component sheets only, which covers the comparison folder.
    if (auto* library = dynamic_cast<VexaLibLookAndFeel*>(&lookAndFeel))
        libraryOperations(*library, folder, scale);
    componentOperations(lookAndFeel, folder, scale);

    // The default is reset before returning, because the caller destroys the theme right after
    // this call. The cache is cleared again so no typeface from this theme carries over.
    juce::Desktop::getInstance().setDefaultLookAndFeel(nullptr);
    juce::Typeface::clearTypefaceCache();
    std::cout << folder.getFullPathName() << "\n";
}
} // namespace

int main(int argc, char** argv)
{
    // Must exist before any other JUCE GUI object is made, including the themes, fonts and images
    // below, and stays alive until `main` returns.
    const juce::ScopedJuceInitialiser_GUI juce;

    // A relative argument is resolved against the working directory, and an absolute one is used
    // as given.
    const juce::File root(argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile(argv[1])
                                   : juce::File(DROVAQUEN_GALLERY_DIR));
    // Text that does not parse as a number reads as 0 and is clamped up to 0.25. Values above 8
    // are clamped to 8.
    const float scale = argc > 2 ? juce::jlimit(0.25f, 8.0f, juce::String(argv[2]).getFloatValue()) : 2.0f;
    root.createDirectory();

    {
        // Each theme lives in its own block, so it is destroyed only after `renderTheme` has
        // removed it as the desktop default.
        vexa::ClassicTheme classic;
        renderTheme("Classic", classic, root, scale);
    }
    {
        vexa::ClassicBigTheme classicBig;
        renderTheme("ClassicBig", classicBig, root, scale);
    }
    {
        vexa::NightTheme night;
        renderTheme("Night", night, root, scale);
    }
    {
        juce::LookAndFeel_V4 reference;
        renderTheme("JuceV4", reference, root, scale);
    }
    return 0;
}
