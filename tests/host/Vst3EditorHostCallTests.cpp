// Raw VST3 checks on the built bundle with its editor attached to the host's run loop, which makes the
// host's thread the plug-in's message thread: the plug-in calls the host's component handler only from
// the run loop, never from inside one of the host's calls into it (ComponentHandler records any such
// call), and the host still hears of what changed. The rows without an editor are in
// Vst3ProgramTests.cpp. Each test has an X server of its own with no window manager.

#include "ArdourModel.h"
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

    EXPECT_TRUE(editor.plugin.handler->faults().empty());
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

namespace
{
/** The preset file the plug-in's state names as current, relative to the presets folder, or empty. */
juce::String currentPresetFile(PluginInstance& plugin)
{
    const auto path = statePresetPath(plugin.componentState());
    return path.isEmpty()
               ? path
               : juce::File(path).getRelativePathFrom(testsupport::productFolder().getChildFile("Presets"));
}

/** Clicks the editor's save button, then the save dialog's "Save" once it shows: the preset is saved
    under the name the dialog offers, the current preset's. */
void saveThroughTheEditor(OpenEditor& editor)
{
    const auto underTheDialog = editor.window->pixelAt(saveDialogSaveButton.x, saveDialogSaveButton.y);
    clickEditorAt(*editor.runLoop.get(), savePresetButton);
    require(editor.runLoop->pumpUntil(
                [&] {
                    return editor.window->pixelAt(saveDialogSaveButton.x, saveDialogSaveButton.y) !=
                           underTheDialog;
                },
                hearTimeoutMs),
            "the save dialog shows");
    clickEditorAt(*editor.runLoop.get(), saveDialogSaveButton);
}

using Vst3EditorSaveInAHostKeepingItsList = X11Host<testing::Test>;
} // namespace

// A host that read the program list once (Ardour: names and count at creation, a program chosen as
// p / (count - 1), notifyProgramListChange mapped back by that count) while the user saves a preset in the
// editor that sorts into the middle of the list: afterwards every program of the list the host read
// loads the preset of that name, the save keeps its sound, and the host never shows or remembers a
// program the plug-in does not have.
TEST_F(Vst3EditorSaveInAHostKeepingItsList, EveryProgramItReadLoadsThePresetOfThatName)
{
    FactoryPresets factory;
    constexpr PresetFolder::Preset aaa{"Aaa", -3.0, 1.0}, zulu{"Zulu", -9.0, -1.0};
    PresetFolder user("User", {aaa, zulu});
    auto runLoop = makeHostObject<RunLoop>();
    OpenEditor editor(display, runLoop, HostFrame::Resizing::callsOnSize, ArdourModel::hostName);
    ASSERT_TRUE(editor.show()) << "the editor did not show in the host window";
    auto& plugin = editor.plugin;
    ArdourModel ardour(plugin);
    const std::vector<juce::String> listRead{"Initial Patch", "Alpha", "Beta", "Aaa", "Zulu"};
    ASSERT_EQ(ardour.programList(), listRead);

    ardour.chooseProgram("Beta");
    ASSERT_EQ(currentPresetFile(plugin), "Factory/Beta.kpre");
    runLoop->pump(200);

    // Saved as "Beta" into the user folder: between "Aaa" and "Zulu" in the plug-in's list now.
    saveThroughTheEditor(editor);
    ASSERT_TRUE(
        runLoop->pumpUntil([&] { return currentPresetFile(plugin) == "User/Beta.kpre"; }, hearTimeoutMs))
        << "the preset was not saved and made current";
    runLoop->pump(500); // all the host hears of the save
    EXPECT_EQ(currentPresetFile(plugin), "User/Beta.kpre") << "the host's notice changed the sound";
    EXPECT_NEAR(stateParameterValues(plugin.componentState()).at("threshold"), FactoryPresets::beta.threshold,
                1e-4);
    EXPECT_EQ(ardour.rememberedProgram(), "Beta") << "the host shows another program than it chose";

    const std::vector<juce::String> loads{"", "Factory/Alpha.kpre", "Factory/Beta.kpre", "User/Aaa.kpre",
                                          "User/Zulu.kpre"};
    for (size_t i = 0; i < listRead.size(); ++i)
    {
        SCOPED_TRACE(listRead[i].toStdString());
        ardour.chooseProgram(listRead[i]);
        EXPECT_EQ(currentPresetFile(plugin), loads[i]);
        runLoop->pump(100);
        EXPECT_EQ(currentPresetFile(plugin), loads[i]) << "after the host heard of it";
    }

    for (const auto& [mapped, has] : ardour.programsMappedBack())
        EXPECT_EQ(mapped, has) << "the host took its notice for another program than the plug-in has";
    EXPECT_TRUE(plugin.handler->faults().empty());
    editor.close(Closing::removedFirst);
}

namespace
{
/** A host that closes the editor and keeps its view (Carla's embedded editors): what then runs the
    host's run loop for the plug-in. */
struct KeptViewCase
{
    const char* name;
    bool handlerHandsOutTheRunLoop; // else only the frame did, and the view is attached again
    std::function<void(PluginInstance&)> change;
    double thresholdAfterwards;
};

std::ostream& operator<<(std::ostream& out, const KeptViewCase& row)
{
    return out << row.name;
}

using Vst3KeptView = X11Host<testing::TestWithParam<KeptViewCase>>;

constexpr double thresholdBefore = -15.0;
} // namespace

// Closed with setFrame(nullptr) and removed(), the view kept: a state restore or a program change on the
// host's thread afterwards reaches the host from its run loop, and once it has, the host may write its
// old value again.
TEST_P(Vst3KeptView, TheHostHearsOfChangesAfterTheEditorClosed)
{
    const auto& param = GetParam();
    FactoryPresets presets;
    auto runLoop = makeHostObject<RunLoop>();
    OpenEditor editor(display, runLoop);
    auto& plugin = editor.plugin;
    if (param.handlerHandsOutTheRunLoop)
        plugin.handler->handOutRunLoop(runLoop);
    ASSERT_TRUE(editor.show()) << "the editor did not show in the host window";
    const auto threshold = plugin.idOf("Threshold");
    plugin.controller->setParamNormalized(threshold, normalized("Threshold", thresholdBefore));
    editor.close(Closing::frameFirst);
    runLoop->pump(200);
    plugin.handler->restartFlags = 0;

    param.change(plugin);
    const auto heard = [&] { return (plugin.handler->restartFlags & vst::kParamValuesChanged) != 0; };
    if (param.handlerHandsOutTheRunLoop)
    {
        EXPECT_TRUE(runLoop->pumpUntil(heard, hearTimeoutMs)) << "the host has not heard of the change";
    }
    else
    {
        runLoop->pump(300);
        EXPECT_FALSE(heard()) << "heard without a run loop of the host's";
        ASSERT_EQ(editor.view->setFrame(editor.frame.get()), kResultTrue);
        ASSERT_EQ(editor.view->attached(editor.window->id(), kPlatformTypeX11EmbedWindowID), kResultTrue);
        EXPECT_TRUE(runLoop->pumpUntil(heard, hearTimeoutMs))
            << "not heard once the editor was attached again";
    }
    EXPECT_NEAR(plugin.controller->getParamNormalized(threshold),
                normalized("Threshold", param.thresholdAfterwards), 1e-6);

    plugin.controller->setParamNormalized(threshold, normalized("Threshold", thresholdBefore));
    EXPECT_NEAR(stateParameterValues(plugin.componentState()).at("threshold"), thresholdBefore, 1e-4)
        << "the host's write of its old value was ignored after it had heard";
    EXPECT_TRUE(plugin.handler->faults().empty());
    if (!param.handlerHandsOutTheRunLoop)
        editor.close(Closing::removedFirst);
}

INSTANTIATE_TEST_SUITE_P(Table, Vst3KeptView,
                         testing::Values(KeptViewCase{"StateRestoredHostHandsOutItsRunLoop", true,
                                                      [](PluginInstance& plugin)
                                                      { plugin.restoreState(stateOfNonDefaultSettings()); },
                                                      -7.5},
                                         KeptViewCase{"ProgramChosenHostHandsOutItsRunLoop", true,
                                                      [](PluginInstance& plugin) { plugin.chooseProgram(2); },
                                                      FactoryPresets::beta.threshold},
                                         KeptViewCase{"ProgramChosenEditorAttachedAgain", false,
                                                      [](PluginInstance& plugin) { plugin.chooseProgram(2); },
                                                      FactoryPresets::beta.threshold}),
                         testing::PrintToStringParamName());
