// What the raw host tests that open the bundle's editor share: a host window on the host's own X
// connection, the editor attached to it as a Linux host does (the frame answering for the host's run
// loop), and a test fixture that is such a host.
#pragma once

#include "Vst3TestHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vst3host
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

    /** As a host resizes its editor window when the view asks (never narrower than its minimum). */
    void resize(int newWidth, int newHeight)
    {
        width = std::max(newWidth, minimumWidth);
        height = newHeight;
        XResizeWindow(display, window, (unsigned)width, (unsigned)height);
        XSync(display, False);
    }

    /** As a host whose window is never narrower than this: Ardour's is as wide as its header. */
    void setMinimumWidth(int minimum)
    {
        minimumWidth = minimum;
        resize(width, height);
    }

    /** As GTK's socket gives the window it holds the socket's full width whenever that window is
        narrower: called as the host handles its own window's events. The editor is not told. */
    void widenEditorWindow()
    {
        const auto editor = editorWindow();
        const auto [editorWidth, editorHeight] = sizeOf(editor);
        if (editorWidth > 0 && editorWidth < width)
        {
            XResizeWindow(display, editor, (unsigned)width, (unsigned)editorHeight);
            XSync(display, False);
        }
    }

    /** This window's size on the X server. */
    std::pair<int, int> size() const { return sizeOf(window); }

    /** The size of the editor's own window inside this one on the X server; 0 x 0 when there is none. */
    std::pair<int, int> editorSize() const { return sizeOf(editorWindow()); }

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

    /** The colour this window shows at a point (the editor's pixels where it lies). */
    unsigned long pixelAt(int x, int y) const
    {
        auto* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return background;
        const auto pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return pixel;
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
    std::pair<int, int> sizeOf(Window shown) const
    {
        Window root = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        if (shown == 0 || XGetGeometry(display, shown, &root, &x, &y, &w, &h, &border, &depth) == 0)
            return {0, 0};
        return {(int)w, (int)h};
    }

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
    int minimumWidth = 0;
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
               HostFrame::Resizing resizing = HostFrame::Resizing::callsOnSize,
               const juce::String& hostName = HostApplication::defaultName)
        : runLoop(loop), plugin(Connection::direct, hostName),
          frame(makeHostObject<HostFrame>(loop, resizing))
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
} // namespace vst3host
