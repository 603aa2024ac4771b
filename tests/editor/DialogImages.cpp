// Pictures of the dialogs in both themes at scale 1, and of the overwrite question, for looking at:
// written to the build folder's dialog-images.
#include "DialogTestSupport.h"

#include "editor/SavePresetModal.h"
#include "editor/SettingsModal.h"
#include "plugin/PluginProcessor.h"
#include "support/PngFiles.h"
#include "support/PresetFiles.h"

#include <gtest/gtest.h>

namespace
{
void writePng(const juce::Image& image, const juce::String& name)
{
    testsupport::writePng(image, juce::File(DROVAQUEN_DIALOG_IMAGES_DIR), name);
}

TEST(DialogImages, BothDialogsInBothThemesAndTheOverwriteQuestion)
{
    // Starts from empty preset folders so the user folder holds only Warm Lead, which is written
    // before the processor below is made so that it lists it.
    testsupport::presetsFolder().deleteRecursively();
    testsupport::writePreset(testsupport::userFolder().getChildFile("Warm Lead.kpre"),
                             "author=\"Tess\" categories=\"Lead,Pad\" description=\"Round and warm\"");
    BrinzelAudioProcessor processor;
    auto& manager = processor.presetManager;
    // Makes Warm Lead current, so the save dialog opens with its fields and saving under its name
    // meets an existing file and asks to overwrite.
    for (const auto& preset : manager.presets)
        if (preset.name == "Warm Lead")
            manager.currentPreset = preset;
    processor.settingsFile.setValue("preset_author_name", "Tess");
    processor.settingsFile.setValue("scale", 1.25);

    for (const auto& theme : comptest::themeCases())
    {
        SCOPED_TRACE(theme.name);
        // Outlives this pass's dialogs and windows; each window's destructor resets the look and
        // feel before this goes.
        auto lookAndFeel = theme.make();

        kestrune::SettingsModal settings(&processor.settingsFile, &processor.toastManager);
        kestrune::SavePresetModal save(&manager, &processor.settingsFile);
        for (auto* dialog : std::initializer_list<kestrune::ModalWindow*>{&settings, &save})
        {
            dialogtest::DialogWindow window(*dialog, lookAndFeel.get());
            dialog->setVisible(true);
            const auto background =
                window.window.content.findColour(vexa::VexaLibLookAndFeel::backgroundColourId);
            const auto name =
                juce::String(dialog == &settings ? "settings" : "save-preset") + "-" + theme.name;
            writePng(comptest::snapshot(window.window.content, 1.0f, background), name);

            // Without a display the window is not ready and the click could not reach the button,
            // so only the two dialog pictures are written.
            if (dialog == &save && window.ready())
            {
                window.clickOn(save.saveButton);
                ASSERT_TRUE(dialogtest::pumpUntil([&] { return save.overwriteQuestion() != nullptr; }));
                auto* question = save.overwriteQuestion();
                writePng(comptest::snapshot(*question, 1.0f, background), "overwrite-question-" + theme.name);
                // Closes the question and runs the message loop for it before this pass's window
                // is destroyed.
                question->exitModalState(0);
                comptest::pump(50);
            }
        }
    }
    // Removes Warm Lead again so that no later test finds it.
    testsupport::presetsFolder().deleteRecursively();
}
} // namespace
