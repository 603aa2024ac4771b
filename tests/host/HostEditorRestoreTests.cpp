// A host recalls a project while the plug-in's editor is open: the built bundle in JUCE's VST3 host,
// its editor clicked with the X server's own pointer.
#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST(HostWithTheEditorOpen, ARecalledProjectsPresetIsWhereTheEditorsButtonsStepFrom)
{
    const hosttest::InstalledFactoryPresets presets;
    auto loaded = hosting::loadPlugin(DROVAQUEN_BUNDLE, 48000.0, 512);
    ASSERT_NE(loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;
    hosting::prepareStereo(plugin, 48000.0, 512);

    // The project was saved with "Brick Smash" (program 5); the user has since gone on to the last
    // program, where the editor's next button is disabled.
    plugin.setCurrentProgram(5);
    hosting::pumpMessages(50);
    juce::MemoryBlock project;
    plugin.getStateInformation(project);
    const int last = plugin.getNumPrograms() - 1;
    ASSERT_GT(last, 6);
    plugin.setCurrentProgram(last);
    hosting::pumpMessages(50);
    ASSERT_EQ(plugin.getCurrentProgram(), last);

    ASSERT_TRUE(hosttest::windowManagerAtoms.ready());
    auto editor = hosttest::showEditor(plugin);
    ASSERT_NE(editor, nullptr);

    // The host recalls the project on its UI thread, the editor open.
    plugin.setStateInformation(project.getData(), (int)project.getSize());
    hosting::pumpMessages(200);
    EXPECT_EQ(plugin.getCurrentProgram(), 5);
    EXPECT_EQ(plugin.getProgramName(plugin.getCurrentProgram()), "Brick Smash");

    // The editor's next button steps on from the recalled preset.
    hosttest::clickEditorAt(*editor, hosttest::editorPoints::nextPresetButton);
    hosttest::pumpUntil([&] { return plugin.getCurrentProgram() != 5; });
    EXPECT_EQ(plugin.getCurrentProgram(), 6);
    EXPECT_EQ(plugin.getProgramName(plugin.getCurrentProgram()), "Hot Master");

    editor.reset();
    hosting::pumpMessages(50);
}
} // namespace
