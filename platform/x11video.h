#pragma once

namespace velmora {

// Moves the X windows inside `window` under the root window, unmapped, so
// that they outlive it. libmpv draws into a window of its own inside the
// player's: once libmpv is shut down on another thread, Qt destroys the
// player's window at once, and libmpv must still find its own to unmap and
// destroy (a request on a window that is gone ends the process in Xlib's
// default error handler). No-op without an X display.
void keepChildWindows(unsigned long window);

} // namespace velmora
