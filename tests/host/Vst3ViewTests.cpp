// Raw VST3 checks on the built bundle: the editor's view in a window of the host's own, run by the
// host's run loop, opened and closed in the orders hosts use under the unregistration rules hosts
// have, and the module unloaded and loaded again afterwards; the editor resized in hosts that do and
// that do not tell the view its new size. Each test has an X server of its own with no window
// manager, and the host installs no X error handler: Xlib's default one ends the program on any X
// error the editor causes.

#include "LoadedModules.h"
#include "Vst3TestHost.h"

#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace vst3host;

namespace
{
/** A top-level window of the host's, on the host's connection, that the view is attached to. */
class HostWindow
{
public:
    static constexpr unsigned long background = 0xff00ff;

    HostWindow(Display* hostDisplay, int windowWidth, int windowHeight)
        : display(hostDisplay), width(windowWidth), height(windowHeight)
    {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, (unsigned)width,
                                     (unsigned)height, 0, 0, background);
        XMapWindow(display, window);
        XSync(display, False);
    }

    ~HostWindow()
    {
        XDestroyWindow(display, window);
        XSync(display, False);
    }

    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    void* id() const { return reinterpret_cast<void*>(window); }

    /** As a host resizes its editor window when the view asks. */
    void resize(int newWidth, int newHeight)
    {
        width = newWidth;
        height = newHeight;
        XResizeWindow(display, window, (unsigned)width, (unsigned)height);
        XSync(display, False);
    }

    /** The editor's own window inside this one, or 0. */
    Window editorWindow() const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return 0;
        const Window first = count > 0 ? children[0] : 0;
        XFree(children);
        return first;
    }

    /** A window of the editor's is shown in this one, and has painted most of it. */
    bool showsAPaintedEditor() const
    {
        const auto editor = editorWindow();
        XWindowAttributes attributes{};
        const bool viewable = editor != 0 && XGetWindowAttributes(display, editor, &attributes) != 0 &&
                              attributes.map_state == IsViewable;
        return viewable && paintedShare() > 0.9;
    }

private:
    /** The share of a grid of points no longer showing this window's own background. */
    double paintedShare() const
    {
        auto* image = XGetImage(display, window, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0.0;
        int points = 0, painted = 0;
        for (int y = 5; y < height; y += 10)
            for (int x = 5; x < width; x += 10, ++points)
                if ((XGetPixel(image, x, y) & 0xffffff) != background)
                    ++painted;
        XDestroyImage(image);
        return points > 0 ? (double)painted / points : 0.0;
    }

    Display* display = nullptr;
    Window window = 0;
    int width, height;
};

constexpr int showTimeoutMs = 20000;

enum class Closing
{
    frameFirst,           // setFrame(nullptr), then removed(): the reference sample host's order
    removedFirst,         // removed(), then setFrame(nullptr)
    releasedWhileAttached // the view released without removed()
};

/** A plug-in instance whose editor a host opens: the view made, given its frame (which answers for
    the run loop, and resizes the host window when the view asks) and attached to a host window of the
    size the view asks for. */
struct OpenEditor
{
    OpenEditor(Display* display, const ComPtr<RunLoop>& loop,
               HostFrame::Resizing resizing = HostFrame::Resizing::callsOnSize)
        : runLoop(loop), frame(makeHostObject<HostFrame>(loop, resizing))
    {
        view = ComPtr<IPlugView>::adopt(plugin.controller->createView(vst::ViewType::kEditor));
        require(bool(view), "createView");
        require(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultTrue,
                "X11 embedding supported");
        require(view->getSize(&size) == kResultTrue, "getSize");
        window = std::make_unique<HostWindow>(display, size.getWidth(), size.getHeight());
        frame->resizeWindow = [this](const ViewRect& newSize)
        { window->resize(newSize.getWidth(), newSize.getHeight()); };
        require(view->setFrame(frame.get()) == kResultTrue, "setFrame");
        require(view->attached(window->id(), kPlatformTypeX11EmbedWindowID) == kResultTrue, "attached");
    }

    // The frame may outlive this editor (the view holds it), its window does not.
    ~OpenEditor() { frame->resizeWindow = nullptr; }

    OpenEditor(const OpenEditor&) = delete;
    OpenEditor& operator=(const OpenEditor&) = delete;

    /** Runs the host's loop until the editor shows, painted, in the host window. */
    bool show() const
    {
        return runLoop->pumpUntil([this] { return window->showsAPaintedEditor(); }, showTimeoutMs);
    }

    /** Closes the editor in this order; the view stays alive unless the order releases it. */
    void close(Closing order)
    {
        switch (order)
        {
        case Closing::frameFirst:
            view->setFrame(nullptr);
            view->removed();
            break;
        case Closing::removedFirst:
            view->removed();
            view->setFrame(nullptr);
            break;
        case Closing::releasedWhileAttached:
            view.reset();
            break;
        }
    }

    ComPtr<RunLoop> runLoop;
    PluginInstance plugin;
    ComPtr<HostFrame> frame;
    ViewRect size{};
    std::unique_ptr<HostWindow> window;
    ComPtr<IPlugView> view; // released first, before its window goes
};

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

/** A host with its own connection to the X server, open for the whole test, and no X error handler
    of its own: Xlib's default one ends the program on any X error. */
template <class Base> struct X11Host : Base
{
    X11Host()
    {
        XSetErrorHandler(nullptr);
        display = XOpenDisplay(nullptr);
    }
    ~X11Host() override
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    void SetUp() override { ASSERT_NE(display, nullptr) << "no X display"; }

    Display* display = nullptr;
};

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
    const auto file = testsupport::productFolder().getChildFile("settings.settings");
    auto settings = juce::parseXML(file); // the instance has stored its installation id there
    if (settings == nullptr)
        settings = std::make_unique<juce::XmlElement>("PROPERTIES");
    auto* value = settings->getChildByAttribute("name", "scale");
    if (value == nullptr)
    {
        value = settings->createNewChildElement("VALUE");
        value->setAttribute("name", "scale");
    }
    value->setAttribute("val", scale);

    // The editor sees a change by the file's time in whole seconds, so the time moves on for sure.
    const auto seen = file.getLastModificationTime();
    require(file.replaceWithText(settings->toString()), "settings file written");
    require(file.setLastModificationTime(seen + juce::RelativeTime::seconds(2.0)), "settings file's time");
}

/** How the editor is made to change its size. */
enum class Rescaling
{
    guiScaleSetting,  // the plug-in's own GUI scale setting
    hostContentScale, // the host's content scale factor
};

struct ResizeCase
{
    const char* name;
    HostFrame::Resizing resizing;
    Rescaling rescaling;
};

constexpr int resizeTimeoutMs = 5000;

using Vst3ViewResizing = X11Host<testing::TestWithParam<ResizeCase>>;
} // namespace

// The editor grows as a user scales it, and the host grows its window when the view asks: the editor's
// own window inside it must take the new size, in one step, and be painted all over, whether or not
// the host calls onSize.
TEST_P(Vst3ViewResizing, TheEditorsWindowTakesTheNewSizeOnce)
{
    const auto& param = GetParam();
    auto runLoop = makeHostObject<RunLoop>();
    OpenEditor editor(display, runLoop, param.resizing);
    ASSERT_TRUE(editor.show()) << "the editor did not show in the host window";
    const auto editorWindow = editor.window->editorWindow();
    ASSERT_NE(editorWindow, 0u);
    WindowSizes editorSizes(display, editorWindow);

    constexpr double scale = 1.25;
    const Size scaled{1025, 875}; // 820 x 700 at 1.25
    auto& requests = editor.frame->resizeRequests;
    requests.clear(); // the view asked for its size when it was attached
    if (param.rescaling == Rescaling::guiScaleSetting)
    {
        storeGuiScale(scale);
    }
    else
    {
        auto scaling = editor.view.query<IPlugViewContentScaleSupport>();
        ASSERT_TRUE(scaling) << "no content scale support";
        ASSERT_EQ(scaling->setContentScaleFactor((IPlugViewContentScaleSupport::ScaleFactor)scale),
                  kResultTrue);
    }

    ASSERT_TRUE(runLoop->pumpUntil([&] { return !requests.empty(); }, showTimeoutMs))
        << "no resize asked for";

    EXPECT_TRUE(runLoop->pumpUntil([&] { return editorSizes.current() == scaled; }, resizeTimeoutMs))
        << "the editor's window took the sizes" << describe(editorSizes.changes());
    runLoop->pump(500); // time for a second resize to show
    EXPECT_EQ(editorSizes.changes(), std::vector<Size>{scaled})
        << "the editor's window took the sizes" << describe(editorSizes.changes());
    std::vector<Size> asked;
    for (const auto& request : requests)
        asked.emplace_back(request.getWidth(), request.getHeight());
    EXPECT_EQ(asked, std::vector<Size>{scaled}) << "the view asked for the sizes" << describe(asked);
    EXPECT_TRUE(runLoop->pumpUntil([&] { return editor.window->showsAPaintedEditor(); }, resizeTimeoutMs))
        << "the editor is not painted over the whole of the grown host window";

    editor.close(Closing::removedFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, Vst3ViewResizing,
    testing::Values(ResizeCase{"GuiScaleSettingHostCallingOnSize", HostFrame::Resizing::callsOnSize,
                               Rescaling::guiScaleSetting},
                    ResizeCase{"GuiScaleSettingHostNotCallingOnSize",
                               HostFrame::Resizing::onSizeIfSizeDiffers, Rescaling::guiScaleSetting},
                    ResizeCase{"HostContentScaleHostCallingOnSize", HostFrame::Resizing::callsOnSize,
                               Rescaling::hostContentScale},
                    ResizeCase{"HostContentScaleHostNotCallingOnSize",
                               HostFrame::Resizing::onSizeIfSizeDiffers, Rescaling::hostContentScale}),
    testing::PrintToStringParamName());
