#include "platform/x11video.h"

#include <X11/Xlib.h>

namespace velmora {

void keepChildWindows(unsigned long window)
{
    // A connection of its own: Qt's is xcb, and the key reader's lives on
    // another thread's schedule.
    static Display* display = XOpenDisplay(nullptr);
    if (!display || window == 0)
        return;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        XUnmapWindow(display, children[i]);
        XReparentWindow(display, children[i], root, 0, 0);
    }
    if (children)
        XFree(children);
    XSync(display, False);
}

} // namespace velmora
