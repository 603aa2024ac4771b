// Draws the library's components in each theme into PNG files, for looking at them:
//
//   components_gallery [output folder]
//
// The default folder is "component-gallery" in the build folder. Each look and feel gets a folder with
// one image per component and scale (1 and 2); "JuceV4" shows the plain fallback under JUCE's own.
#include "components/Label.h"
#include "components/Panel.h"
#include "lookandfeel/ClassicTheme.h"
#include "lookandfeel/NightTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
/** A row of components on a grey sheet, drawn as they paint themselves. */
class Sheet : public juce::Component
{
public:
    void add(std::unique_ptr<juce::Component> component, int width, int height)
    {
        component->setBounds(nextX, 10, width, height);
        nextX += width + 10;
        tallest = juce::jmax(tallest, height);
        addAndMakeVisible(*component);
        owned.push_back(std::move(component));
        setSize(nextX, tallest + 20);
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff606060)); }

    void write(const juce::File& file, float scale)
    {
        juce::Image image(juce::Image::ARGB, juce::roundToInt((float)getWidth() * scale),
                          juce::roundToInt((float)getHeight() * scale), true, juce::SoftwareImageType());
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            paintEntireComponent(g, true);
        }
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream stream(file);
        if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, stream))
            std::cerr << "could not write " << file.getFullPathName() << "\n";
    }

private:
    std::vector<std::unique_ptr<juce::Component>> owned;
    int nextX = 10, tallest = 0;
};

std::unique_ptr<juce::Component> panel(const juce::String& name, std::function<void(vexa::Panel&)> setUp = {})
{
    auto result = std::make_unique<vexa::Panel>();
    result->setName(name);
    if (setUp)
        setUp(*result);
    return result;
}

void panels(Sheet& sheet)
{
    sheet.add(panel("Clipper"), 200, 120);
    sheet.add(panel(""), 120, 120);
    sheet.add(panel("Disabled", [](vexa::Panel& p) { p.setEnabled(false); }), 160, 120);
    sheet.add(panel("Expanded", [](vexa::Panel& p) { p.collapsible = true; }), 160, 120);
    sheet.add(panel("Collapsed",
                    [](vexa::Panel& p)
                    {
                        p.collapsible = true;
                        p.collapsed = true;
                    }),
              160, 60);
    for (const char* text : {"Label text", "-12.5 dB"})
    {
        auto label = std::make_unique<vexa::Label>();
        label->setText(text, juce::dontSendNotification);
        sheet.add(std::move(label), 70, 15);
    }
}

struct Group
{
    const char* name;
    std::function<void(Sheet&)> build;
};
} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile(argv[1])
                                       : juce::File(DROVAQUEN_GALLERY_DIR);

    const std::vector<std::pair<const char*, std::function<std::unique_ptr<juce::LookAndFeel>()>>>
        lookAndFeels = {{"Classic", [] { return std::make_unique<vexa::ClassicTheme>(); }},
                        {"Night", [] { return std::make_unique<vexa::NightTheme>(); }},
                        {"JuceV4", [] { return std::make_unique<juce::LookAndFeel_V4>(); }}};
    const std::vector<Group> groups = {{"panel_label", panels}};

    for (const auto& [lookAndFeelName, make] : lookAndFeels)
    {
        auto lookAndFeel = make();
        for (const auto& group : groups)
        {
            Sheet sheet;
            sheet.setLookAndFeel(lookAndFeel.get());
            group.build(sheet);
            for (float scale : {1.0f, 2.0f})
                sheet.write(
                    folder.getChildFile(lookAndFeelName)
                        .getChildFile(juce::String(group.name) + "@" + juce::String((int)scale) + "x.png"),
                    scale);
            sheet.setLookAndFeel(nullptr);
        }
    }
    std::cout << "wrote " << folder.getFullPathName() << "\n";
    return 0;
}
