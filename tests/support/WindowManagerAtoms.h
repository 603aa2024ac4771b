#pragma once

#include <dlfcn.h>

#include <initializer_list>

namespace testsupport
{
/** A bare Xvfb has no window manager, so the WM atoms are missing there until a client makes them.
    JUCE makes those its requests name (see cmake/patches/x11-windowing-atoms.patch), but it looks up
    the window-type and window-state hints only if they exist, and sets no such hint on a top-level
    window without them. This interns them all, as a window manager would, on a connection of its own,
    kept open so that the server keeps them: the test windows get the hints a desktop gives them. */
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
    {
        library = dlopen("libX11.so.6", RTLD_NOW);
        if (library == nullptr)
            return;
        auto openDisplay = reinterpret_cast<void* (*)(const char*)>(dlsym(library, "XOpenDisplay"));
        auto internAtom =
            reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(library, "XInternAtom"));
        display = openDisplay != nullptr ? openDisplay(nullptr) : nullptr;
        if (display == nullptr || internAtom == nullptr)
            return;
        for (auto name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_STATE",
                          "WM_CHANGE_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
            internAtom(display, name, 0);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            if (auto closeDisplay = reinterpret_cast<int (*)(void*)>(dlsym(library, "XCloseDisplay")))
                closeDisplay(display);
        if (library != nullptr)
            dlclose(library);
    }

    bool ready() const { return display != nullptr; }

private:
    void* library = nullptr;
    void* display = nullptr;
};
} // namespace testsupport
