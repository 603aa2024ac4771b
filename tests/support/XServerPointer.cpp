/*
 * Drives the X server's pointer through XTest: each call opens its own display connection, checks
 * for the extension, sends one request, waits with XSync until the server has handled it, then
 * closes.
 */
#include "XServerPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace testsupport::xserver
{
namespace
{
/** Runs one XTest request on a connection of its own and waits until the server has handled it. */
template <typename Request> bool withDisplay(Request&& request)
{
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    // The && skips the request when XTest is missing, so the call then returns false.
    const bool done = XTestQueryExtension(display, &event, &error, &major, &minor) && request(display);
    XSync(display, False);
    XCloseDisplay(display);
    return done;
}
} // namespace

bool movePointer(juce::Point<int> screenPosition)
{
    // A screen of -1 moves the pointer on the screen it is already on.
    return withDisplay(
        [&](Display* display)
        { return XTestFakeMotionEvent(display, -1, screenPosition.x, screenPosition.y, CurrentTime) != 0; });
}

bool pressLeftButton()
{
    return withDisplay([](Display* display)
                       { return XTestFakeButtonEvent(display, Button1, True, CurrentTime) != 0; });
}

bool releaseLeftButton()
{
    return withDisplay([](Display* display)
                       { return XTestFakeButtonEvent(display, Button1, False, CurrentTime) != 0; });
}
} // namespace testsupport::xserver
