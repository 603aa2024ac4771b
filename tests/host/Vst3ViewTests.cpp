// Raw VST3 checks on the built bundle: the editor's view in a window of the host's own, run by the
// host's run loop, opened and closed in the orders hosts use, and the module unloaded and loaded again
// afterwards. Each test has an X server of its own with no window manager, and the host installs no X
// error handler: Xlib's default one ends the program on any X error the editor causes.

#include "LoadedModules.h"
#include "Vst3TestHost.h"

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

    /** A window of the editor's is shown in this one, and has painted most of it. */
    bool showsAPaintedEditor() const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return false;
        XWindowAttributes attributes{};
        const bool viewable = count > 0 && XGetWindowAttributes(display, children[0], &attributes) != 0 &&
                              attributes.map_state == IsViewable;
        XFree(children);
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
    the run loop) and attached to a host window of the size the view asks for. */
struct OpenEditor
{
    OpenEditor(Display* display, const ComPtr<RunLoop>& loop)
        : runLoop(loop), frame(makeHostObject<HostFrame>(loop))
    {
        view = ComPtr<IPlugView>::adopt(plugin.controller->createView(vst::ViewType::kEditor));
        require(bool(view), "createView");
        require(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultTrue,
                "X11 embedding supported");
        require(view->getSize(&size) == kResultTrue, "getSize");
        window = std::make_unique<HostWindow>(display, size.getWidth(), size.getHeight());
        require(view->setFrame(frame.get()) == kResultTrue, "setFrame");
        require(view->attached(window->id(), kPlatformTypeX11EmbedWindowID) == kResultTrue, "attached");
    }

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

struct ClosingCase
{
    const char* name;
    Closing order;
};

std::ostream& operator<<(std::ostream& out, const ClosingCase& c)
{
    return out << c.name;
}

using Vst3ViewClosing = X11Host<testing::TestWithParam<ClosingCase>>;
} // namespace

TEST_P(Vst3ViewClosing, LeavesNothingWithTheRunLoopThenTheModuleUnloadsAndLoadsAgain)
{
    auto runLoop = makeHostObject<RunLoop>();
    const auto referencesBefore = runLoop->references();
    {
        OpenEditor editor(display, runLoop);
        EXPECT_EQ(editor.size.getWidth(), 820);
        EXPECT_EQ(editor.size.getHeight(), 700);
        ASSERT_TRUE(editor.show()) << "the editor did not show in the host window";
        expectDispatching(*runLoop.get());

        editor.close(GetParam().order);
        expectNothingRegisteredWith(*runLoop.get());
    }
    EXPECT_EQ(runLoop->references(), referencesBefore) << "references to the run loop kept";

    // A handler left behind would now be called, or released, by the host's run loop after its code
    // is gone (this run loop never calls it again: the next editor gets one of its own).
    unloadTheModule();

    auto nextRunLoop = makeHostObject<RunLoop>();
    OpenEditor again(display, nextRunLoop);
    EXPECT_TRUE(again.show()) << "the editor did not show after the module was loaded again";
    again.close(Closing::frameFirst);
    expectNothingRegisteredWith(*nextRunLoop.get());
}

INSTANTIATE_TEST_SUITE_P(Orders, Vst3ViewClosing,
                         testing::Values(ClosingCase{"FrameTakenAwayThenRemoved", Closing::frameFirst},
                                         ClosingCase{"RemovedThenFrameTakenAway", Closing::removedFirst},
                                         ClosingCase{"ReleasedWhileAttached",
                                                     Closing::releasedWhileAttached}),
                         testing::PrintToStringParamName());

namespace
{
struct TwoEditorsCase
{
    const char* name;
    bool sharedRunLoop; // one run loop for both frames, else one per frame
    Closing firstClosing;
};

std::ostream& operator<<(std::ostream& out, const TwoEditorsCase& c)
{
    return out << c.name;
}

using Vst3TwoViews = X11Host<testing::TestWithParam<TwoEditorsCase>>;
} // namespace

TEST_P(Vst3TwoViews, TheOpenEditorKeepsItsEventsAndTheLastLeavesNothing)
{
    const auto& param = GetParam();
    auto firstLoop = makeHostObject<RunLoop>();
    auto secondLoop = param.sharedRunLoop ? firstLoop : makeHostObject<RunLoop>();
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

INSTANTIATE_TEST_SUITE_P(Cases, Vst3TwoViews,
                         testing::Values(TwoEditorsCase{"OneRunLoopFirstRemovedThenFrameTakenAway", true,
                                                        Closing::removedFirst},
                                         TwoEditorsCase{"OwnRunLoopsFirstReleasedWhileAttached", false,
                                                        Closing::releasedWhileAttached}),
                         testing::PrintToStringParamName());
