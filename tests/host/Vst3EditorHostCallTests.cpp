// Raw VST3 checks on the built bundle with its editor attached to the host's run loop, which makes the
// host's thread the plug-in's message thread: the plug-in calls the host's component handler only from
// the run loop, never from inside one of the host's calls into it (ComponentHandler records any such
// call), and the host still hears of what changed. The rows without an editor are in
// Vst3ProgramTests.cpp. Each test has an X server of its own with no window manager.

#include "Vst3EditorWindow.h"
#include "support/XServerPointer.h"

using namespace vst3host;

namespace
{
constexpr int hearTimeoutMs = 10000;

/** A left click at a point of the editor, whose host window lies at the screen's origin (no window
    manager moves it), with the X server's own pointer; the run loop delivers the events. */
void clickEditorAt(RunLoop& runLoop, juce::Point<int> position)
{
    namespace xserver = testsupport::xserver;
    ASSERT_TRUE(xserver::movePointer(position)) << "no X display with the XTest extension";
    runLoop.pump(100);
    ASSERT_TRUE(xserver::pressLeftButton());
    runLoop.pump(50);
    ASSERT_TRUE(xserver::releaseLeftButton());
}

/** Where the editor, at scale 1, puts what the save row clicks: the top bar's save button, and the
    save dialog's "Save". */
constexpr juce::Point<int> savePresetButton{511, 19};
constexpr juce::Point<int> saveDialogSaveButton{525, 340};

struct EditorHostCallCase
{
    const char* name;
    /** What the host (or, through the editor, the user) does. */
    std::function<void(OpenEditor&)> act;
    /** Whether the host has heard of all of it. */
    std::function<bool(OpenEditor&, vst::ParamID programId)> hostHasHeard;
};

std::ostream& operator<<(std::ostream& out, const EditorHostCallCase& row)
{
    return out << row.name;
}

bool heardOfNewValues(const OpenEditor& editor)
{
    return (editor.plugin.handler->restartFlags.load() & vst::kParamValuesChanged) != 0;
}

/** The host reads back the program and the threshold the plug-in has now. */
bool hostReadsProgramAndThreshold(OpenEditor& editor, vst::ParamID programId, int program, double threshold)
{
    auto& controller = *editor.plugin.controller.get();
    return std::abs(controller.getParamNormalized(programId) -
                    controller.plainParamToNormalized(programId, program)) < 1e-9 &&
           std::abs(controller.getParamNormalized(editor.plugin.idOf("Threshold")) -
                    normalized("Threshold", threshold)) < 1e-6;
}

int programCount(OpenEditor& editor)
{
    auto units = editor.plugin.controller.query<vst::IUnitInfo>();
    vst::ProgramListInfo list{};
    return units && units->getProgramListInfo(0, list) == kResultTrue ? list.programCount : 0;
}

struct Vst3EditorHostCalls : X11Host<testing::TestWithParam<EditorHostCallCase>>
{
    FactoryPresets presets;
};
} // namespace

TEST_P(Vst3EditorHostCalls, TheHostHearsOfTheChangeFromItsRunLoopOnly)
{
    const auto& param = GetParam();
    auto runLoop = makeHostObject<RunLoop>();
    OpenEditor editor(display, runLoop);
    ASSERT_TRUE(editor.show()) << "the editor did not show in the host window";
    const auto programId = editor.plugin.idWithFlag(vst::ParameterInfo::kIsProgramChange);
    ASSERT_NE(programId, noParameter);
    editor.plugin.handler->restartFlags = 0;

    param.act(editor);
    EXPECT_TRUE(runLoop->pumpUntil([&] { return param.hostHasHeard(editor, programId); }, hearTimeoutMs))
        << "the host has not heard of the change";

    EXPECT_TRUE(editor.plugin.handler->callsInsideHostCalls().empty());
    editor.close(Closing::removedFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Vst3EditorHostCalls,
    testing::Values(
        EditorHostCallCase{
            "ProgramChangeFromTheHost", [](OpenEditor& editor) { editor.plugin.chooseProgram(2); },
            [](OpenEditor& editor, vst::ParamID programId)
            {
                return heardOfNewValues(editor) &&
                       hostReadsProgramAndThreshold(editor, programId, 2, FactoryPresets::beta.threshold);
            }},
        EditorHostCallCase{
            "StateRestore",
            [](OpenEditor& editor) { editor.plugin.restoreState(stateOfNonDefaultSettings()); },
            [](OpenEditor& editor, vst::ParamID programId)
            { return heardOfNewValues(editor) && hostReadsProgramAndThreshold(editor, programId, 0, -7.5); }},
        EditorHostCallCase{"ControllerSyncOnly",
                           [](OpenEditor& editor)
                           {
                               auto stream = makeHostObject<MemoryStream>(editor.plugin.componentState());
                               editor.plugin.controller->setComponentState(stream.get());
                           },
                           [](OpenEditor& editor, vst::ParamID) { return heardOfNewValues(editor); }},
        // The user saves "Alpha" (the current preset's name, which the dialog offers) into the user
        // folder: the list grows to four programs, and the saved one, the fourth, is current.
        EditorHostCallCase{
            "SaveFromTheEditor",
            [](OpenEditor& editor)
            {
                editor.plugin.chooseProgram(1);
                editor.runLoop->pumpUntil([&] { return heardOfNewValues(editor); }, hearTimeoutMs);
                editor.plugin.handler->restartFlags = 0;
                const auto underTheDialog =
                    editor.window->pixelAt(saveDialogSaveButton.x, saveDialogSaveButton.y);
                clickEditorAt(*editor.runLoop.get(), savePresetButton);
                editor.runLoop->pumpUntil(
                    [&] {
                        return editor.window->pixelAt(saveDialogSaveButton.x, saveDialogSaveButton.y) !=
                               underTheDialog;
                    },
                    hearTimeoutMs);
                clickEditorAt(*editor.runLoop.get(), saveDialogSaveButton);
            },
            [](OpenEditor& editor, vst::ParamID programId)
            {
                return editor.plugin.handler->programListChanges.load() > 0 && programCount(editor) == 4 &&
                       heardOfNewValues(editor) &&
                       hostReadsProgramAndThreshold(editor, programId, 3, FactoryPresets::alpha.threshold);
            }}),
    testing::PrintToStringParamName());

namespace
{
using Vst3EditorStaleHostWrites = X11Host<testing::Test>;
}

// With the editor attached the host hears of a program change from its run loop: a write of the
// threshold it knew before, made until then, is stale and is ignored; one made after it is the host's.
TEST_F(Vst3EditorStaleHostWrites, AreIgnoredUntilTheRunLoopHasToldTheHost)
{
    FactoryPresets presets;
    auto runLoop = makeHostObject<RunLoop>();
    OpenEditor editor(display, runLoop);
    ASSERT_TRUE(editor.show()) << "the editor did not show in the host window";
    auto& plugin = editor.plugin;
    const auto programId = plugin.idWithFlag(vst::ParameterInfo::kIsProgramChange);
    const auto threshold = plugin.idOf("Threshold");
    constexpr double before = -15.0;
    plugin.controller->setParamNormalized(threshold, normalized("Threshold", before));
    plugin.handler->restartFlags = 0;

    plugin.chooseProgram(2);
    plugin.controller->setParamNormalized(threshold, normalized("Threshold", before));
    ASSERT_TRUE(runLoop->pumpUntil([&] { return heardOfNewValues(editor); }, hearTimeoutMs));
    EXPECT_TRUE(hostReadsProgramAndThreshold(editor, programId, 2, FactoryPresets::beta.threshold))
        << "the stale write was taken";

    plugin.controller->setParamNormalized(threshold, normalized("Threshold", before));
    EXPECT_NEAR(stateParameterValues(plugin.componentState()).at("threshold"), before, 1e-4);
    editor.close(Closing::removedFirst);
}
