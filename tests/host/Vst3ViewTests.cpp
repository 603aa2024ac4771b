// Raw VST3 checks on the built bundle: the editor's view in a window of the host's own, run by the
// host's run loop, opened and closed in the orders hosts use under the unregistration rules hosts
// have, and the module unloaded and loaded again afterwards; the editor resized in hosts that do and
// that do not tell the view its new size, and in one whose window widens the editor's. Each test has
// an X server of its own with no window manager, and the host installs no X error handler: Xlib's
// default one ends the program on any X error the editor causes.

#include "LoadedModules.h"
#include "Vst3EditorWindow.h"
#include "core/ProductInfo.h"
#include "services/SettingsFile.h"

#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

using namespace vst3host;

namespace
{
/** The handlers registered with a run loop, as text for a failure. */
std::string describe(const RunLoop& runLoop)
{
    std::string text;
    for (const auto& [handler, fd] : runLoop.registeredHandlers())
        text += " fd " + std::to_string(fd);
    return text.empty() ? " none" : text;
}

/** Nothing of the module's is registered with the run loop. */
void expectNothingRegisteredWith(const RunLoop& runLoop)
{
    EXPECT_TRUE(runLoop.registeredHandlers().empty()) << "handlers left registered:" << describe(runLoop);
    EXPECT_EQ(runLoop.registeredTimers(), 0u);
}

/** The run loop keeps getting the module's events: its handlers are called while it runs. */
void expectDispatching(RunLoop& runLoop)
{
    ASSERT_FALSE(runLoop.registeredHandlers().empty()) << "no handler registered";
    const auto before = runLoop.dispatches();
    // The editor's timers post messages many times a second.
    EXPECT_TRUE(runLoop.pumpUntil([&] { return runLoop.dispatches() > before; }, showTimeoutMs))
        << "nothing dispatched";
}

void unloadTheModule()
{
    // The instances' update requests end first: one cut off during its name lookup may rightly keep
    // the module loaded for good.
    ASSERT_TRUE(testsupport::noThreadNamed("Update Checker", 10000)) << "the update request did not end";
    PluginModule::get().TearDown();
    EXPECT_FALSE(testsupport::isLoaded(modulePath.toStdString())) << "the module stayed loaded";
}

/** The cases of the tables below print as their names. */
template <class Case> auto operator<<(std::ostream& out, const Case& c) -> decltype(out << c.name)
{
    return out << c.name;
}

/** What one unregistration call takes off in the host's run loop. */
struct RunLoopRule
{
    const char* name;
    RunLoop::Rule rule;
};

const RunLoopRule runLoopRules[] = {
    {"OneRegistrationPerCall", RunLoop::Rule::onePerCall},  // the SDK's reference host
    {"AllRegistrationsPerCall", RunLoop::Rule::allPerCall}, // Ardour
};

/** A case of a table, under one of the run loop rules. */
template <class Case> using UnderRule = std::tuple<Case, RunLoopRule>;

template <class Case> std::string nameUnderRule(const testing::TestParamInfo<UnderRule<Case>>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

struct ClosingCase
{
    const char* name;
    Closing order;
};

using Vst3ViewClosing = X11Host<testing::TestWithParam<UnderRule<ClosingCase>>>;
} // namespace

TEST_P(Vst3ViewClosing, LeavesNothingWithTheRunLoopThenTheModuleUnloadsAndLoadsAgain)
{
    const auto& [closing, rule] = GetParam();
    auto runLoop = makeHostObject<RunLoop>(rule.rule);
    const auto referencesBefore = runLoop->references();
    {
        OpenEditor editor(display, runLoop);
        EXPECT_EQ(editor.size.getWidth(), 820);
        EXPECT_EQ(editor.size.getHeight(), 700);
        ASSERT_TRUE(editor.show()) << "the editor did not show in the host window";
        expectDispatching(*runLoop.get());

        editor.close(closing.order);
        expectNothingRegisteredWith(*runLoop.get());
    }
    EXPECT_EQ(runLoop->references(), referencesBefore) << "references to the run loop kept";

    // A handler left behind would now be called, or released, by the host's run loop after its code
    // is gone (this run loop never calls it again: the next editor gets one of its own).
    unloadTheModule();

    auto nextRunLoop = makeHostObject<RunLoop>(rule.rule);
    OpenEditor again(display, nextRunLoop);
    EXPECT_TRUE(again.show()) << "the editor did not show after the module was loaded again";
    again.close(Closing::frameFirst);
    expectNothingRegisteredWith(*nextRunLoop.get());
}

INSTANTIATE_TEST_SUITE_P(
    Orders, Vst3ViewClosing,
    testing::Combine(testing::Values(ClosingCase{"FrameTakenAwayThenRemoved", Closing::frameFirst},
                                     ClosingCase{"RemovedThenFrameTakenAway", Closing::removedFirst},
                                     ClosingCase{"ReleasedWhileAttached", Closing::releasedWhileAttached}),
                     testing::ValuesIn(runLoopRules)),
    nameUnderRule<ClosingCase>);

namespace
{
struct TwoEditorsCase
{
    const char* name;
    bool sharedRunLoop; // one run loop for both frames, else one per frame
    Closing firstClosing;
};

using Vst3TwoViews = X11Host<testing::TestWithParam<UnderRule<TwoEditorsCase>>>;
} // namespace

TEST_P(Vst3TwoViews, TheOpenEditorKeepsItsEventsAndTheLastLeavesNothing)
{
    const auto& [param, rule] = GetParam();
    auto firstLoop = makeHostObject<RunLoop>(rule.rule);
    auto secondLoop = param.sharedRunLoop ? firstLoop : makeHostObject<RunLoop>(rule.rule);
    const auto firstReferences = firstLoop->references(), secondReferences = secondLoop->references();
    {
        OpenEditor first(display, firstLoop), second(display, secondLoop);
        ASSERT_TRUE(RunLoop::pumpUntil(
            {firstLoop.get(), secondLoop.get()},
            [&] { return first.window->showsAPaintedEditor() && second.window->showsAPaintedEditor(); },
            showTimeoutMs))
            << "the editors did not show";

        first.close(param.firstClosing);
        if (!param.sharedRunLoop)
            expectNothingRegisteredWith(*firstLoop.get());
        expectDispatching(*secondLoop.get());

        // In the one order that a single editor always closed cleanly in, so that whatever is left
        // is the first editor's.
        second.close(Closing::removedFirst);
        expectNothingRegisteredWith(*firstLoop.get());
        expectNothingRegisteredWith(*secondLoop.get());
    }
    EXPECT_EQ(firstLoop->references(), firstReferences) << "references to the run loop kept";
    EXPECT_EQ(secondLoop->references(), secondReferences) << "references to the run loop kept";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Vst3TwoViews,
    testing::Combine(testing::Values(TwoEditorsCase{"OneRunLoopFirstRemovedThenFrameTakenAway", true,
                                                    Closing::removedFirst},
                                     TwoEditorsCase{"OwnRunLoopsFirstReleasedWhileAttached", false,
                                                    Closing::releasedWhileAttached}),
                     testing::ValuesIn(runLoopRules)),
    nameUnderRule<TwoEditorsCase>);

namespace
{
using Size = std::pair<int, int>;

/** The sizes another client's window takes, in order, from its ConfigureNotify events on the host's
    connection. */
class WindowSizes
{
public:
    WindowSizes(Display* hostDisplay, Window watched) : display(hostDisplay), window(watched)
    {
        XSelectInput(display, window, StructureNotifyMask);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        last = {attributes.width, attributes.height};
    }

    /** Every size the window took since this was made. */
    const std::vector<Size>& changes()
    {
        XSync(display, False);
        XEvent event;
        while (XCheckTypedWindowEvent(display, window, ConfigureNotify, &event))
            if (const Size size{event.xconfigure.width, event.xconfigure.height}; size != last)
                sizes.push_back(last = size);
        return sizes;
    }

    Size current()
    {
        changes();
        return last;
    }

private:
    Display* display;
    Window window;
    Size last;
    std::vector<Size> sizes;
};

std::string describe(const std::vector<Size>& sizes)
{
    std::string text;
    for (const auto& [width, height] : sizes)
        text += " " + std::to_string(width) + "x" + std::to_string(height);
    return text.empty() ? " none" : text;
}

/** Stores a GUI scale in the plug-in's settings file, as the settings dialog of another instance of
    the plug-in does; an open editor watches the file. */
void storeGuiScale(double scale)
{
    const juce::File file(kestrune::settingsFilePath());
    const auto seen = file.getLastModificationTime();
    kestrune::SettingsFile other{file};
    other.setValue("scale", scale);
    require(other.save(), "settings file written");

    // The editor sees a change by the file's time in whole seconds, so the time moves on for sure.
    require(file.setLastModificationTime(seen + juce::RelativeTime::seconds(2.0)), "settings file's time");
}

/** How the editor is made to change its size. */
enum class Rescaling
{
    guiScaleSetting,  // the plug-in's own GUI scale setting
    hostContentScale, // the host's content scale factor
};

/** Scales the editor by the plug-in's GUI scale setting or the host's content scale factor. */
void rescale(OpenEditor& editor, Rescaling rescaling, double scale)
{
    if (rescaling == Rescaling::guiScaleSetting)
        return storeGuiScale(scale);
    auto scaling = editor.view.query<IPlugViewContentScaleSupport>();
    require(bool(scaling), "content scale support");
    require(scaling->setContentScaleFactor((IPlugViewContentScaleSupport::ScaleFactor)scale) == kResultTrue,
            "setContentScaleFactor");
}

/** The sizes the view asked its frame for. */
std::vector<Size> sizesAskedFor(const HostFrame& frame)
{
    std::vector<Size> asked;
    for (const auto& request : frame.resizeRequests)
        asked.emplace_back(request.getWidth(), request.getHeight());
    return asked;
}

Size reportedSize(IPlugView& view)
{
    ViewRect reported{};
    require(view.getSize(&reported) == kResultTrue, "getSize");
    return {reported.getWidth(), reported.getHeight()};
}

struct ResizeCase
{
    const char* name;
    HostFrame::Resizing resizing;
    Rescaling rescaling;
};

constexpr int resizeTimeoutMs = 5000;

using Vst3ViewResizing = X11Host<testing::TestWithParam<ResizeCase>>;
} // namespace

// The editor grows as a user scales it, and the host grows its window when the view asks: the host's
// window and the editor's own window inside it must take the new size, the editor's in one step, and
// be painted all over, whether the host calls onSize always, only when getSize reports another size
// than the one asked for, as the SDK documents (getSize asked first), or never.
TEST_P(Vst3ViewResizing, TheEditorsWindowTakesTheNewSizeOnce)
{
    const auto& param = GetParam();
    auto runLoop = makeHostObject<RunLoop>();
    OpenEditor editor(display, runLoop, param.resizing);
    ASSERT_TRUE(editor.show()) << "the editor did not show in the host window";
    const auto editorWindow = editor.window->editorWindow();
    ASSERT_NE(editorWindow, 0u);
    WindowSizes editorSizes(display, editorWindow);

    const Size scaled{1025, 875}; // 820 x 700 at 1.25
    auto& requests = editor.frame->resizeRequests;
    requests.clear(); // the view asked for its size when it was attached
    rescale(editor, param.rescaling, 1.25);

    ASSERT_TRUE(runLoop->pumpUntil([&] { return !requests.empty(); }, showTimeoutMs))
        << "no resize asked for";

    EXPECT_TRUE(runLoop->pumpUntil([&] { return editorSizes.current() == scaled; }, resizeTimeoutMs))
        << "the editor's window took the sizes" << describe(editorSizes.changes());
    runLoop->pump(500); // time for a second resize to show
    EXPECT_EQ(editorSizes.changes(), std::vector<Size>{scaled})
        << "the editor's window took the sizes" << describe(editorSizes.changes());
    const auto asked = sizesAskedFor(*editor.frame.get());
    EXPECT_EQ(asked, std::vector<Size>{scaled}) << "the view asked for the sizes" << describe(asked);
    EXPECT_EQ(editor.window->size(), scaled) << "the host's window was not resized";
    EXPECT_TRUE(runLoop->pumpUntil([&] { return editor.window->showsAPaintedEditor(); }, resizeTimeoutMs))
        << "the editor is not painted over the whole of the grown host window";

    editor.close(Closing::removedFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, Vst3ViewResizing,
    testing::Values(ResizeCase{"GuiScaleSettingHostCallingOnSize", HostFrame::Resizing::callsOnSize,
                               Rescaling::guiScaleSetting},
                    ResizeCase{"GuiScaleSettingHostCallingOnSizeIfTheSizeDiffers",
                               HostFrame::Resizing::onSizeIfSizeDiffers, Rescaling::guiScaleSetting},
                    ResizeCase{"GuiScaleSettingHostCallingOnSizeWithTheReportedSize",
                               HostFrame::Resizing::onSizeWithTheReportedSize, Rescaling::guiScaleSetting},
                    ResizeCase{"GuiScaleSettingHostFollowingTheDocumentedSequence",
                               HostFrame::Resizing::documentedSequence, Rescaling::guiScaleSetting},
                    ResizeCase{"GuiScaleSettingHostNeverCallingOnSize", HostFrame::Resizing::neverCallsOnSize,
                               Rescaling::guiScaleSetting},
                    ResizeCase{"HostContentScaleHostCallingOnSize", HostFrame::Resizing::callsOnSize,
                               Rescaling::hostContentScale},
                    ResizeCase{"HostContentScaleHostCallingOnSizeIfTheSizeDiffers",
                               HostFrame::Resizing::onSizeIfSizeDiffers, Rescaling::hostContentScale},
                    ResizeCase{"HostContentScaleHostCallingOnSizeWithTheReportedSize",
                               HostFrame::Resizing::onSizeWithTheReportedSize, Rescaling::hostContentScale},
                    ResizeCase{"HostContentScaleHostFollowingTheDocumentedSequence",
                               HostFrame::Resizing::documentedSequence, Rescaling::hostContentScale},
                    ResizeCase{"HostContentScaleHostNeverCallingOnSize",
                               HostFrame::Resizing::neverCallsOnSize, Rescaling::hostContentScale}),
    testing::PrintToStringParamName());

namespace
{
struct RescalingCase
{
    const char* name;
    Rescaling rescaling;
};

using Vst3ViewWidenedByHost = X11Host<testing::TestWithParam<RescalingCase>>;
} // namespace

// Ardour's window is at least as wide as its header, and GTK's socket then widens the editor's window
// to the window's full width after a resize: a resize the editor neither asked for nor was told of
// through onSize. The editor keeps the size of its scale, reports it and asks for it at the next scale,
// rather than stretching to the widened window and carrying that width over.
TEST_P(Vst3ViewWidenedByHost, TheEditorKeepsTheSizeOfItsScale)
{
    const auto rescaling = GetParam().rescaling;
    auto runLoop = makeHostObject<RunLoop>(RunLoop::Rule::allPerCall);
    OpenEditor editor(display, runLoop, HostFrame::Resizing::callsOnSize);
    auto& window = *editor.window;
    constexpr int headerWidth = 450;
    window.setMinimumWidth(headerWidth);
    runLoop->hostEvents = [&window] { window.widenEditorWindow(); };
    ASSERT_TRUE(editor.show()) << "the editor did not show in the host window";
    editor.frame->resizeRequests.clear();

    const Size tiny{410, 350}, normal{820, 700}; // 820 x 700 at 0.5 and 1.0
    rescale(editor, rescaling, 0.5);
    ASSERT_TRUE(runLoop->pumpUntil(
        [&] {
            return !editor.frame->resizeRequests.empty() &&
                   window.editorSize() == Size{headerWidth, tiny.second};
        },
        showTimeoutMs))
        << "the editor's window was not widened; the view asked for"
        << describe(sizesAskedFor(*editor.frame.get()));
    runLoop->pump(500); // time for the editor to see its window widened
    EXPECT_EQ(reportedSize(*editor.view.get()), tiny);

    rescale(editor, rescaling, 1.0);
    ASSERT_TRUE(runLoop->pumpUntil([&] { return editor.frame->resizeRequests.size() >= 2; }, showTimeoutMs))
        << "no resize asked for";
    EXPECT_TRUE(runLoop->pumpUntil([&] { return window.editorSize() == normal; }, resizeTimeoutMs))
        << "the editor's window is" << describe({window.editorSize()});
    runLoop->pump(500); // time for another request to come
    const auto asked = sizesAskedFor(*editor.frame.get());
    EXPECT_EQ(asked, (std::vector<Size>{tiny, normal})) << "the view asked for the sizes" << describe(asked);
    EXPECT_EQ(reportedSize(*editor.view.get()), normal);

    runLoop->hostEvents = nullptr;
    editor.close(Closing::removedFirst);
}

INSTANTIATE_TEST_SUITE_P(Scales, Vst3ViewWidenedByHost,
                         testing::Values(RescalingCase{"GuiScaleSetting", Rescaling::guiScaleSetting},
                                         RescalingCase{"HostContentScale", Rescaling::hostContentScale}),
                         testing::PrintToStringParamName());
