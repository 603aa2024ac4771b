// Draws the interface components in each theme at scales 1 and 2 into PNG files, for looking at them:
//
//   components_gallery [output folder]
//
// The default folder is "gallery/components" in the build folder; each theme gets a folder and each
// component one file per scale, e.g. Classic/IconButton@2x.png.
#include "components/IconButton.h"
#include "lookandfeel/ClassicTheme.h"
#include "lookandfeel/NightTheme.h"
#include "resources/VexaBinary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
const juce::Colour sheetBackground{0xFF606060};
constexpr int margin = 10;

/** Lays the components out in a row and writes them, drawn at a scale, into one file. */
void writeRow(const std::vector<juce::Component*>& row, juce::LookAndFeel& lookAndFeel,
              const juce::File& file, float scale)
{
    juce::Component sheet;
    int x = margin, height = 0;
    for (auto* component : row)
    {
        sheet.addAndMakeVisible(component);
        component->setTopLeftPosition(x, margin);
        x += component->getWidth() + margin;
        height = juce::jmax(height, component->getHeight());
    }
    sheet.setSize(x, height + 2 * margin);
    sheet.setLookAndFeel(&lookAndFeel);

    juce::Image image(juce::Image::ARGB, juce::roundToInt((float)sheet.getWidth() * scale),
                      juce::roundToInt((float)sheet.getHeight() * scale), true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.fillAll(sheetBackground);
        sheet.paintEntireComponent(g, true);
    }
    sheet.setLookAndFeel(nullptr);
    sheet.removeAllChildren();

    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream(image, stream))
        std::cerr << "could not write " << file.getFullPathName() << "\n";
}

/** Icon buttons off, on, disabled, disabled while on, hovered and pressed, and one without an icon. */
void iconButtons(juce::LookAndFeel& lookAndFeel, const juce::File& folder, float scale)
{
    std::vector<std::unique_ptr<vexa::IconButton>> buttons;
    const auto add = [&](const char* data, int size, bool on, bool enabled)
    {
        buttons.push_back(std::make_unique<vexa::IconButton>(data, (size_t)size));
        buttons.back()->setSize(30, 30);
        buttons.back()->setToggleState(on, juce::dontSendNotification);
        buttons.back()->setEnabled(enabled);
        return buttons.back().get();
    };
    add(VexaBinary::poweroff_svg, VexaBinary::poweroff_svgSize, false, true);
    add(VexaBinary::poweroff_svg, VexaBinary::poweroff_svgSize, true, true);
    add(VexaBinary::link_svg, VexaBinary::link_svgSize, false, true);
    add(VexaBinary::link_svg, VexaBinary::link_svgSize, true, true);
    add(VexaBinary::cog_svg, VexaBinary::cog_svgSize, false, false);
    add(VexaBinary::cog_svg, VexaBinary::cog_svgSize, true, false);
    add(VexaBinary::save_svg, VexaBinary::save_svgSize, false, true)->setState(juce::Button::buttonOver);
    add(VexaBinary::save_svg, VexaBinary::save_svgSize, false, true)->setState(juce::Button::buttonDown);
    add(VexaBinary::folder_svg, VexaBinary::folder_svgSize, false, true)->setSize(60, 24);
    add(nullptr, 0, true, true);

    std::vector<juce::Component*> row;
    for (auto& button : buttons)
        row.push_back(button.get());
    writeRow(row, lookAndFeel, folder.getChildFile("IconButton@" + juce::String((int)scale) + "x.png"),
             scale);
}
} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto root = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile(argv[1])
                               : juce::File(DROVAQUEN_GALLERY_DIR).getChildFile("components");

    std::vector<std::pair<juce::String, std::function<std::unique_ptr<juce::LookAndFeel>()>>> themes{
        {"Classic", [] { return std::make_unique<vexa::ClassicTheme>(); }},
        {"Night", [] { return std::make_unique<vexa::NightTheme>(); }},
        {"JuceV4", [] { return std::make_unique<juce::LookAndFeel_V4>(); }},
    };

    for (const auto& [name, make] : themes)
    {
        const auto lookAndFeel = make();
        const auto folder = root.getChildFile(name);
        folder.createDirectory();
        for (const float scale : {1.0f, 2.0f})
            iconButtons(*lookAndFeel, folder, scale);
    }
    std::cout << "wrote " << root.getFullPathName() << "\n";
    return 0;
}
