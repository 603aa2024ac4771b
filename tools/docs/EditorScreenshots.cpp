// Renders the whole editor off-screen into PNG files, for the README and the manual:
//
//   editor_screenshots OUTPUT_FOLDER [PICTURE...]
//
// Every picture is the editor at scale 1 (820 x 700) in one theme: "editor", "preset-browser",
// "settings", "save-preset" and "overwrite-question", each as "<picture>-classic" and "<picture>-night".
// Named pictures ("editor-classic editor-night") limit the output to those. The editor runs as
// installed: a temporary HOME with the factory presets and a few user presets, "Hot Master" loaded and
// five seconds of a drum loop played through the processor, so the meters and graphs show activity.
// The signal is fixed and the editor's timers run in a fixed order: the same build writes the same files.
#include "core/ProductInfo.h"
#include "editor/PluginEditor.h"
#include "support/TemporaryHome.h"
#include "support/WindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

//==============================================================================
/** A drum loop at 120 BPM made of decaying tones: kick on beats 1 and 3, snare on 2 and 4, hi-hats on
    every eighth, the hats a little to the right. */
class DrumLoop
{
public:
    void render(juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        {
            const int eighth = (int)(position / eighthLength) % 8;
            const double t = (double)(position % eighthLength) / sampleRate;

            double kick = 0.0, snare = 0.0;
            if (eighth == 0 || eighth == 4 || eighth == 5)
            {
                // The kick's pitch falls from 160 Hz to 50 Hz; the sixth eighth is a quieter ghost kick.
                const double phase = 2.0 * pi * (50.0 * t + 110.0 * 0.03 * (1.0 - std::exp(-t / 0.03)));
                kick = (eighth == 5 ? 0.45 : 0.95) * std::exp(-t / 0.22) * std::sin(phase);
            }
            if (eighth == 2 || eighth == 6)
            {
                const double body =
                    0.5 * (std::sin(2.0 * pi * 185.0 * t) + 0.6 * std::sin(2.0 * pi * 330.0 * t));
                double rattle = 0.0;
                for (double f : {1730.0, 2390.0, 3170.0, 4410.0, 5290.0})
                    rattle += std::sin(2.0 * pi * f * t + f);
                snare = 0.8 * std::exp(-t / 0.1) * body + 0.16 * std::exp(-t / 0.07) * rattle;
            }
            double hat = 0.0;
            for (double f : {6130.0, 7870.0, 9310.0, 11170.0})
                hat += std::sin(2.0 * pi * f * t + 0.5 * f);
            hat *= (eighth % 2 == 0 ? 0.05 : 0.09) * std::exp(-t / 0.025);

            // Peaks near -1 dBFS, as a mixed drum bus arrives.
            buffer.setSample(0, i, (float)(0.7 * (kick + snare + 0.7 * hat)));
            buffer.setSample(1, i, (float)(0.7 * (kick + snare + 1.3 * hat)));
        }
    }

private:
    static constexpr double pi = juce::MathConstants<double>::pi;
    static constexpr juce::int64 eighthLength = (juce::int64)(sampleRate * 0.25);
    juce::int64 position = 0;
};

//==============================================================================
/** Runs the polling timers of the editor's meters and graphs, as the message loop would. */
void runDisplayTimers(juce::Component& root)
{
    for (auto* child : root.getChildren())
        runDisplayTimers(*child);
    if (auto* meter = dynamic_cast<vexa::temp::LevelMeter*>(&root))
        meter->timerCallback();
    else if (auto* readout = dynamic_cast<vexa::temp::LevelMeterPeakValue*>(&root))
        readout->timerCallback();
    else if (auto* curve = dynamic_cast<vexa::SaturatorGraph*>(&root))
        curve->timerCallback();
    else if (auto* waveform = dynamic_cast<vexa::WaveformGraph*>(&root))
        waveform->timerCallback();
}

/** Plays the seconds of the loop through the processor block by block, with the editor's timers and
    pending messages run between blocks. */
void playDrums(DrumLoop& drums, BrinzelAudioProcessor& processor, BrinzelAudioProcessorEditor& editor,
               double seconds)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    const int blocks = (int)(seconds * sampleRate / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        drums.render(buffer);
        processor.processBlock(buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        editor.handlePendingUpdate();
        runDisplayTimers(editor);
    }
}

//==============================================================================
/** Installs the factory presets as build.sh does, and a few user presets, one in a sub-folder. */
bool installPresets()
{
    const juce::File factory(kestrune::factoryPresetFolderPath());
    if (!factory.createDirectory() || !juce::File(DROVAQUEN_FACTORY_PRESETS_DIR).copyDirectoryTo(factory))
        return false;

    struct UserPreset
    {
        const char* file;
        const char* categories;
        const char* description;
        float inGain, threshold, shape, outGain;
    };
    const UserPreset userPresets[] = {
        {"Drum Bus Glue", "Drums,Subtle", "Takes the stick off the snare and holds the kick's peaks.", 2.0f,
         -6.0f, 3.0f, 1.5f},
        {"Vocal Peaks", "Vocals,Subtle", "Catches the loudest syllables only.", 0.0f, -3.0f, 1.5f, 0.0f},
        {"Bass Grit", "Bass,Loud", "Drives the bass into a hard knee for some growl.", 6.0f, -9.0f, 0.5f,
         3.0f},
        {"Live/Room Mics", "Drums,Loud", "Squashes the room mics of a live kit.", 8.0f, -12.0f, 6.0f, 6.0f},
    };
    const juce::File user(kestrune::userPresetFolderPath());
    for (const auto& preset : userPresets)
    {
        const auto file = user.getChildFile(juce::String(preset.file) + ".kpre");
        juce::XmlElement root("drovaquen");
        root.setAttribute("version", kestrune::productVersion);
        root.setAttribute("author", "Mara Ellis");
        root.setAttribute("description", preset.description);
        root.setAttribute("categories", preset.categories);
        const std::pair<const char*, float> values[] = {{"enable", 1.0f},
                                                        {"enable_clipper", 1.0f},
                                                        {"in_gain", preset.inGain},
                                                        {"link", 0.0f},
                                                        {"out_gain", preset.outGain},
                                                        {"shape", preset.shape},
                                                        {"threshold", preset.threshold}};
        for (const auto& [id, value] : values)
        {
            auto* param = root.createNewChildElement("PARAM");
            param->setAttribute("id", id);
            param->setAttribute("value", value);
        }
        if (!file.getParentDirectory().createDirectory() || !root.writeTo(file))
            return false;
    }
    return true;
}

bool loadPreset(BrinzelAudioProcessor& processor, const juce::String& name)
{
    auto& manager = processor.presetManager;
    for (const auto& preset : manager.presets)
        if (preset.name == name)
            return manager.loadPreset(preset.index);
    return false;
}

//==============================================================================
/** Lets what a change posted (a tree view's refresh, a layout) happen, as before a window repaints. */
void settle(juce::Component& editor)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    runDisplayTimers(editor);
}

/** The component as it paints itself over the background colour. */
juce::Image snapshot(juce::Component& component, juce::Colour background = juce::Colours::black)
{
    settle(*component.getTopLevelComponent());
    juce::Image image(juce::Image::RGB, component.getWidth(), component.getHeight(), true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    g.fillAll(background);
    component.paintEntireComponent(g, true);
    return image;
}

/** The editor with the question box centred over it, as the desktop shows the box over its window.
    The box is an opaque window: what its look and feel leaves translucent shows the theme's background. */
juce::Image withQuestionOver(juce::Image editorImage, juce::Component& question, juce::Colour background)
{
    const auto box = snapshot(question, background);
    const auto area = box.getBounds().withCentre(editorImage.getBounds().getCentre());
    juce::Graphics g(editorImage);
    juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 16, {0, 4}).drawForRectangle(g, area);
    g.setOpacity(1.0f); // the shadow left its own
    g.drawImageAt(box, area.getX(), area.getY());
    return editorImage;
}

/** Waits for a condition while the message loop runs, for at most about five seconds. */
bool pumpUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 500 && !condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return condition();
}

//==============================================================================
class Writer
{
public:
    Writer(juce::File outputFolder, juce::StringArray onlyThese)
        : folder(std::move(outputFolder)), wanted(std::move(onlyThese))
    {
    }

    bool wants(const juce::String& name) const { return wanted.isEmpty() || wanted.contains(name); }

    void write(const juce::String& name, const juce::Image& image)
    {
        if (!wants(name))
            return;
        const auto file = folder.getChildFile(name + ".png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        if (image.isValid() && stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream))
        {
            std::cout << "wrote " << file.getFullPathName() << "\n";
            return;
        }
        std::cerr << "editor_screenshots: could not write " << file.getFullPathName() << "\n";
        failed = true;
    }

    bool failed = false;

private:
    juce::File folder;
    juce::StringArray wanted;
};

/** Writes every picture of one theme: the editor, then each dialog and the browser open over it. */
void writeTheme(BrinzelAudioProcessorEditor& editor, const juce::String& theme, Writer& out)
{
    out.write("editor-" + theme, snapshot(editor));

    auto& bar = editor.topBar;
    bar.presetBrowserButtonClicked();
    out.write("preset-browser-" + theme, snapshot(editor));
    bar.presetBrowserButtonClicked();

    bar.settingsButtonClicked();
    out.write("settings-" + theme, snapshot(editor));
    editor.settingsModal.setVisible(false);

    auto& save = editor.savePresetModal;
    bar.savePresetButtonClicked();
    out.write("save-preset-" + theme, snapshot(editor));

    // The question is a window of its own, placed on a screen: without a display JUCE cannot lay it out.
    if (out.wants("overwrite-question-" + theme) &&
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << "editor_screenshots: the overwrite question needs an X display (DISPLAY)\n";
        out.failed = true;
    }
    else if (out.wants("overwrite-question-" + theme))
    {
        // Saving under the name of an existing user preset asks first.
        save.nameEditor.setText("Drum Bus Glue", false);
        save.buttonClicked(&save.saveButton);
        auto* question = pumpUntil([&] { return save.overwriteQuestion() != nullptr; })
                             ? save.overwriteQuestion()
                             : nullptr;
        if (question != nullptr)
        {
            out.write("overwrite-question-" + theme,
                      withQuestionOver(snapshot(editor), *question,
                                       editor.findColour(vexa::VexaLibLookAndFeel::backgroundColourId)));
            question->exitModalState(0);
            pumpUntil([&] { return save.overwriteQuestion() == nullptr; });
        }
        else
        {
            std::cerr << "editor_screenshots: the overwrite question did not open\n";
            out.failed = true;
        }
    }
    save.setVisible(false);
}

const char* const pictureNames[] = {"editor", "preset-browser", "settings", "save-preset",
                                    "overwrite-question"};

int run(const juce::File& folder, const juce::StringArray& wanted)
{
    if (!installPresets())
    {
        std::cerr << "editor_screenshots: could not install the presets\n";
        return 1;
    }

    BrinzelAudioProcessor processor;
    processor.settingsFile.setValue("preset_author_name", "Mara Ellis");
    processor.prepareToPlay(sampleRate, blockSize);
    if (!loadPreset(processor, "Hot Master"))
    {
        std::cerr << "editor_screenshots: could not load the preset \"Hot Master\"\n";
        return 1;
    }

    std::unique_ptr<BrinzelAudioProcessorEditor> editor(
        dynamic_cast<BrinzelAudioProcessorEditor*>(processor.createEditor()));
    if (editor == nullptr)
    {
        std::cerr << "editor_screenshots: the processor made no editor of its own\n";
        return 1;
    }

    Writer out(folder, wanted);
    DrumLoop drums;
    playDrums(drums, processor, *editor, 4.9);
    writeTheme(*editor, "classic", out);

    // The Night theme as the desktop default, as when the host's editor runs in it.
    juce::Desktop::getInstance().setDefaultLookAndFeel(&editor->themeSelector->night);
    juce::Typeface::clearTypefaceCache();
    editor->sendLookAndFeelChange();
    editor->resized();
    playDrums(drums, processor, *editor, 0.5);
    writeTheme(*editor, "night", out);

    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    processor.releaseResources();
    return out.failed ? 1 : 0;
}
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray known;
    for (const auto* name : pictureNames)
        known.addArray({juce::String(name) + "-classic", juce::String(name) + "-night"});

    juce::StringArray wanted;
    for (int i = 2; i < argc; ++i)
        wanted.add(argv[i]);
    bool usable = argc >= 2;
    for (const auto& name : wanted)
        usable = usable && known.contains(name);
    if (!usable)
    {
        std::cerr << "usage: editor_screenshots OUTPUT_FOLDER [PICTURE...]\npictures: "
                  << known.joinIntoString(" ") << "\n";
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    if (!folder.createDirectory())
    {
        std::cerr << "editor_screenshots: could not make " << folder.getFullPathName() << "\n";
        return 1;
    }

    // Settings, presets and the log go to a fresh HOME, never the real one.
    const testsupport::TemporaryHome home("drovaquen-screenshots-home");
    if (!home.wasMade())
        return 1;
    // On a bare X server (no window manager) the question's window needs these to be accepted.
    const testsupport::WindowManagerAtoms atoms;
    const juce::ScopedJuceInitialiser_GUI juce;
    return run(folder, wanted);
}
