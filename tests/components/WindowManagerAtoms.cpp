// JUCE looks up the window-manager atoms (WM_PROTOCOLS and the rest) without creating them and
// caches them when it first connects. A bare Xvfb has no window manager to create them, so a real
// window then fails with BadAtom. This creates them before main, on a connection held open for the
// whole run (the server forgets its atoms when its last client goes).
#include <dlfcn.h>

#include <cstdlib>
#include <initializer_list>

namespace
{
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        const auto openDisplay = reinterpret_cast<void* (*)(const char*)>(dlsym(library, "XOpenDisplay"));
        const auto internAtom =
            reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(library, "XInternAtom"));
        closeDisplay = reinterpret_cast<int (*)(void*)>(dlsym(library, "XCloseDisplay"));
        if (openDisplay == nullptr || internAtom == nullptr || closeDisplay == nullptr)
            return;
        display = openDisplay(nullptr);
        if (display == nullptr)
            return;
        for (const char* name :
             {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO"})
            internAtom(display, name, 0);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            closeDisplay(display);
        // The library stays loaded: JUCE's own handle to it may outlive this object.
    }

private:
    void* library = nullptr;
    void* display = nullptr;
    int (*closeDisplay)(void*) = nullptr;
};

const WindowManagerAtoms atoms;
} // namespace
