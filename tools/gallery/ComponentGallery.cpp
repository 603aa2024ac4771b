// Draws the library's components in each theme into PNG files, for looking at them:
//
//   components_gallery [output folder]
//
// The default folder is "component-gallery" in the build folder. Each look and feel gets a folder with
// one image per component and scale (1 and 2; the meters also at 0.75 and 1.25, where their edges fall
// between pixels); "JuceV4" shows the plain fallback under JUCE's own.
#include "components/IconButton.h"
#include "components/Knob.h"
#include "components/Label.h"
#include "components/LevelMeter.h"
#include "components/Panel.h"
#include "components/SaturatorGraph.h"
#include "components/StereoLevelMeters.h"
#include "components/TooltipPanel.h"
#include "components/WaveformGraph.h"
#include "lookandfeel/ClassicTheme.h"
#include "lookandfeel/NightTheme.h"
#include "resources/VexaBinary.h"
#include "support/ParameterStateHost.h"
#include "support/WaveformHistories.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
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
        // Laid out once inside the sheet, as in an editor: some components read their colours then.
        addAndMakeVisible(*component);
        component->setBounds(nextX, 10, width, height);
        nextX += width + 10;
        tallest = juce::jmax(tallest, height);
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

    /** What the components rely on, such as a parameter state or a clipper; outlives them. */
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<vexa::SoftClipper> clipper;
    std::unique_ptr<vexa::WaveformGraph::Processor> traces;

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

/** Icon buttons off and on, disabled off and on, hovered and pressed, wide, and one without an icon. */
void iconButtons(Sheet& sheet)
{
    const auto add = [&](const char* data, int size, bool on, bool enabled,
                         juce::Button::ButtonState state = juce::Button::buttonNormal, int width = 30,
                         int height = 30)
    {
        auto button = std::make_unique<vexa::IconButton>(data, (size_t)size);
        button->setToggleState(on, juce::dontSendNotification);
        button->setEnabled(enabled);
        button->setState(state);
        sheet.add(std::move(button), width, height);
    };
    add(VexaBinary::poweroff_svg, VexaBinary::poweroff_svgSize, false, true);
    add(VexaBinary::poweroff_svg, VexaBinary::poweroff_svgSize, true, true);
    add(VexaBinary::link_svg, VexaBinary::link_svgSize, false, true);
    add(VexaBinary::link_svg, VexaBinary::link_svgSize, true, true);
    add(VexaBinary::cog_svg, VexaBinary::cog_svgSize, false, false);
    add(VexaBinary::cog_svg, VexaBinary::cog_svgSize, true, false);
    add(VexaBinary::save_svg, VexaBinary::save_svgSize, false, true, juce::Button::buttonOver);
    add(VexaBinary::save_svg, VexaBinary::save_svgSize, false, true, juce::Button::buttonDown);
    add(VexaBinary::folder_svg, VexaBinary::folder_svgSize, false, true, juce::Button::buttonNormal, 60, 24);
    add(nullptr, 0, true, true);
}

/** The tooltip strip with a text and empty. */
void tooltipStrips(Sheet& sheet)
{
    for (const char* text :
         {"Threshold: the level above which the clipper starts to round the signal off", ""})
    {
        auto strip = std::make_unique<vexa::TooltipPanel>();
        strip->tooltipLabel.setText(text, juce::dontSendNotification);
        sheet.add(std::move(strip), 420, 30);
    }
}

/** The clipper's four knobs in the rotary layout, and one knob in each of the other layouts. */
void knobs(Sheet& sheet)
{
    using Layout = vexa::params::Knob::Layout;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    {
        const auto dB = [](float v, int) { return juce::String(v, 1) + " dB"; };
        for (const auto& [id, name, low, high, value] :
             {std::tuple{"in_gain", "Pre Gain", -18.0f, 18.0f, 3.5f},
              std::tuple{"out_gain", "Post Gain", -18.0f, 18.0f, -2.0f},
              std::tuple{"threshold", "Threshold", -18.0f, 0.0f, -9.0f},
              std::tuple{"shape", "Softness", 0.0f, 9.0f, 4.5f}})
            layout.add(std::make_unique<juce::AudioParameterFloat>(
                juce::ParameterID{id, 1}, name, juce::NormalisableRange<float>(low, high), value,
                juce::AudioParameterFloatAttributes().withStringFromValueFunction(dB)));
    }
    auto host = std::make_unique<testsupport::ParameterStateHost>(std::move(layout));
    auto& state = host->state;
    sheet.processor = std::move(host);

    for (const auto& [id, name] : {std::pair{"in_gain", "Pre Gain"}, std::pair{"out_gain", "Post Gain"},
                                   std::pair{"threshold", "Threshold"}, std::pair{"shape", "Softness"}})
        sheet.add(std::make_unique<vexa::params::Knob>(name, id, state, Layout::rotary), 80, 110);
    sheet.add(std::make_unique<vexa::params::Knob>("Short", "shape", state, Layout::rotary), 80, 30);
    sheet.add(std::make_unique<vexa::params::Knob>("Threshold", "threshold", state, Layout::row), 240, 24);
    sheet.add(std::make_unique<vexa::params::Knob>("Softness", "shape", state, Layout::stacked), 120, 40);
}

/** Meters at a row of levels with their readouts and a tick scale, a horizontal and an inverted meter. */
class MeterBoard : public juce::Component
{
public:
    MeterBoard()
    {
        using vexa::temp::LevelMeter;
        using vexa::temp::LevelMeterPeakValue;
        using vexa::temp::LevelMeterTicks;

        const double levels[] = {0.0, 0.01, 0.1, 0.5, 1.0, 1.2};
        int x = 10;
        LevelMeter* lastMeter = nullptr;
        for (const auto level : levels)
        {
            auto& channel = *channels.emplace_back(std::make_unique<LevelMeter::Processor>());
            channel.prepare(48000.0);
            channel.peak.store(level);
            channel.heldPeak.store(level * 1.05);
            channel.maxPeak.store(level * 1.05);
            channel.sumSquares.store((float)(level * level * 0.5) * (float)channel.getWindowLength());
            channel.maxSumSquares.store(channel.sumSquares.load());

            LevelMeter::Options options;
            options.usePanelColour = true;
            lastMeter = &add(std::make_unique<LevelMeter>(&channel, options), x, 50, 12, 200);
            for (const int mode : {0, 1})
                add(std::make_unique<LevelMeterPeakValue>(lastMeter, mode), x - 9, 10 + 15 * mode, 30, 15)
                    .setFont(juce::Font(7.2f)); // as the stereo meters set it
            x += 36;
        }
        add(std::make_unique<LevelMeterTicks>(juce::Array<int>{0, -3, -6, -9, -12, -18, -30, -60}, lastMeter,
                                              LevelMeterTicks::marksBoth),
            x - 10, 40, 45, 220);

        LevelMeter::Options horizontal;
        horizontal.usePanelColour = true;
        auto& wide = add(std::make_unique<LevelMeter>(channels[3].get(), horizontal), 10, 270, 200, 12);
        add(std::make_unique<LevelMeterTicks>(juce::Array<int>{0, -6, -12, -30, -60}, &wide,
                                              LevelMeterTicks::horizontal),
            0, 285, 220, 15);

        LevelMeter::Options inverted;
        inverted.inverted = true;
        inverted.showRms = false;
        inverted.usePanelColour = true;
        add(std::make_unique<LevelMeter>(channels[2].get(), inverted), x + 40, 50, 12, 200);
        setSize(x + 70, 310);
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(findColour(vexa::VexaLibLookAndFeel::backgroundColourId));
    }

private:
    template <typename ComponentType>
    ComponentType& add(std::unique_ptr<ComponentType> child, int x, int y, int w, int h)
    {
        auto& ref = *child;
        addAndMakeVisible(ref);
        ref.setBounds(x, y, w, h);
        children.push_back(std::move(child));
        return ref;
    }

    std::vector<std::unique_ptr<vexa::temp::LevelMeter::Processor>> channels;
    std::vector<std::unique_ptr<juce::Component>> children;
};

/** Input and output meters with their own channels, as the output panel shows them. */
class InputOutputBoard : public juce::Component
{
public:
    InputOutputBoard()
    {
        channels.input.prepare(48000.0);
        channels.output.prepare(48000.0);
        const double levels[] = {0.3, 0.25, 1.1, 0.9};
        int index = 0;
        for (auto* c :
             {&channels.input.left, &channels.input.right, &channels.output.left, &channels.output.right})
        {
            const auto level = levels[index++];
            c->peak.store(level);
            c->heldPeak.store(level);
            c->maxPeak.store(level);
            c->sumSquares.store((float)(level * level * 0.5) * (float)c->getWindowLength());
            c->maxSumSquares.store(c->sumSquares.load());
        }
        addAndMakeVisible(meters);
        setSize(200, 400);
    }

    void resized() override { meters.setBounds(getLocalBounds()); }

private:
    vexa::temp::InputOutputMeters::Processor channels;
    vexa::temp::InputOutputMeters meters{&channels, {}};
};

/** Runs the timer callback of every component of type T in a tree, as their timers would. */
template <typename T> void poll(juce::Component& root)
{
    for (auto* child : root.getChildren())
        poll<T>(*child);
    if (auto* polled = dynamic_cast<T*>(&root))
        polled->timerCallback();
}

void meters(Sheet& sheet)
{
    sheet.add(std::make_unique<MeterBoard>(), 296, 310);
    sheet.add(std::make_unique<InputOutputBoard>(), 200, 400);
    // The meters first: the readouts show what the meters last read.
    poll<vexa::temp::LevelMeter>(sheet);
    poll<vexa::temp::LevelMeterPeakValue>(sheet);
}

/** The transfer curve of a clipper at a typical setting, at the editor's size and compact. */
void transferCurves(Sheet& sheet)
{
    sheet.clipper = std::make_unique<vexa::SoftClipper>();
    sheet.clipper->setParameter(0, -9.0f);
    sheet.clipper->setParameter(1, 4.5f);
    sheet.clipper->level = 0.3f; // the shaded range of levels the audio reaches
    for (const auto& [width, height] : {std::pair{300, 300}, std::pair{90, 90}})
    {
        auto graph = std::make_unique<vexa::SaturatorGraph>();
        graph->saturator = sheet.clipper.get();
        sheet.add(std::move(graph), width, height);
    }
}

/** The waveform graph at the editor's size, its three traces full of a tone through a clipper. */
void waveformGraph(Sheet& sheet)
{
    sheet.traces = std::make_unique<vexa::WaveformGraph::Processor>();
    auto& traces = *sheet.traces;
    traces.addTrace(vexa::VexaLibLookAndFeel::themeWarningColourId, 0, 0.0f);
    traces.addTrace(vexa::VexaLibLookAndFeel::themePrimaryColourId, 0, 0.0f);
    traces.addTrace(vexa::VexaLibLookAndFeel::textColourId, 1, 100.0f);
    traces.prepare(176400.0);
    sheet.add(std::make_unique<vexa::WaveformGraph>(traces), 820, 272);
    testsupport::fillClippedTone(traces, 500);
}

struct Group
{
    const char* name;
    std::function<void(Sheet&)> build;
    std::vector<float> scales = {1.0f, 2.0f};
};

/** "1x", "2x", "0.75x". */
juce::String scaleSuffix(float scale)
{
    const auto whole = scale == std::floor(scale);
    return (whole ? juce::String((int)scale) : juce::String(scale)) + "x";
}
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
    const std::vector<Group> groups = {{"panel_label", panels},
                                       {"icon_button", iconButtons},
                                       {"tooltip_strip", tooltipStrips},
                                       {"knob", knobs},
                                       {"meters", meters, {1.0f, 2.0f, 0.75f, 1.25f}},
                                       {"transfer_curve", transferCurves},
                                       {"waveform_graph", waveformGraph}};

    for (const auto& [lookAndFeelName, make] : lookAndFeels)
    {
        auto lookAndFeel = make();

        // Text resolves its typeface through the desktop's default look and feel, as in the editor:
        // only a library theme there maps the theme's font names to the embedded faces; under JUCE's
        // own default they fall back to a larger, wider system face that the components' boxes cut.
        juce::Desktop::getInstance().setDefaultLookAndFeel(lookAndFeel.get());
        juce::Typeface::clearTypefaceCache();

        for (const auto& group : groups)
        {
            Sheet sheet;
            sheet.setLookAndFeel(lookAndFeel.get());
            group.build(sheet);
            // Components that take their colours from a look-and-feel change (not from being added to
            // a themed parent) get them now, as when an editor sets its look and feel.
            sheet.sendLookAndFeelChange();
            for (const auto scale : group.scales)
                sheet.write(folder.getChildFile(lookAndFeelName)
                                .getChildFile(juce::String(group.name) + "@" + scaleSuffix(scale) + ".png"),
                            scale);
            sheet.setLookAndFeel(nullptr);
        }

        juce::Desktop::getInstance().setDefaultLookAndFeel(nullptr);
        juce::Typeface::clearTypefaceCache();
    }
    std::cout << "wrote " << folder.getFullPathName() << "\n";
    return 0;
}
