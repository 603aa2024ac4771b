#pragma once

#include <juce_graphics/juce_graphics.h>

namespace testsupport
{
/** The X server's own pointer, moved and clicked through XTest as a user's mouse would be: the server
    sends the events to whatever window lies under it, and its button state (which JUCE reads back at
    times) agrees with what the windows were sent. Each call returns once the server has acted; the
    events reach a window when its program next runs its message loop. False without a display that
    has the XTest extension. Message thread only. */
namespace xserver
{
bool movePointer(juce::Point<int> screenPosition);
bool pressLeftButton();
bool releaseLeftButton();
} // namespace xserver
} // namespace testsupport
