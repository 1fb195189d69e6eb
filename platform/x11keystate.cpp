#include "platform/x11keystate.h"

#include "platform/portalkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace velmora {

// Xlib's macros clash with Qt's names, so its calls live at the end of the file.
namespace xkeys {
void* open();
void close(void* display);
bool isDown(void* display, int vk);
} // namespace xkeys

namespace {
int vkForQtKey(int key)
{
    switch (key) {
    case Qt::Key_F9:
        return kVkF9;
    case Qt::Key_F10:
        return kVkF10;
    default:
        return -1;
    }
}
} // namespace

X11KeyState::X11KeyState()
{
    if (!qgetenv("DISPLAY").isEmpty())
        display_ = xkeys::open();
}

X11KeyState::~X11KeyState()
{
    if (display_)
        xkeys::close(display_);
}

bool X11KeyState::keyIsDown(int vk) { return display_ && xkeys::isDown(display_, vk); }

FocusKeyState::FocusKeyState()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->installEventFilter(this);
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                pressed_.clear();
        });
    }
}

bool FocusKeyState::keyIsDown(int vk) { return pressed_.contains(vk); }

bool FocusKeyState::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if (press || event->type() == QEvent::KeyRelease) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const int vk = vkForQtKey(ke->key());
        if (vk >= 0 && !ke->isAutoRepeat()) {
            if (press)
                pressed_.insert(vk);
            else
                pressed_.remove(vk);
        }
    }
    return QObject::eventFilter(watched, event);
}

namespace {

std::unique_ptr<KeyState> ownReader(const QString& platformName)
{
    if (platformName == QLatin1String("xcb")) {
        auto x11 = std::make_unique<X11KeyState>();
        if (x11->usesX11())
            return x11;
    }
    return std::make_unique<FocusKeyState>();
}

} // namespace

std::unique_ptr<KeyState> makeKeyState(const QString& platformName)
{
    // On Wayland the X server (if any) sees keys only while an X window has
    // the focus; the desktop portal, where it offers global shortcuts, sees them all.
    if (isWaylandSession())
        return std::make_unique<PortalKeyState>(ownReader(platformName));
    return ownReader(platformName);
}

} // namespace velmora

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace velmora::xkeys {

void* open() { return XOpenDisplay(nullptr); }

void close(void* display) { XCloseDisplay(static_cast<Display*>(display)); }

bool isDown(void* display, int vk)
{
    auto* dpy = static_cast<Display*>(display);
    KeySym sym = NoSymbol;
    if (vk == kVkF9)
        sym = XK_F9;
    else if (vk == kVkF10)
        sym = XK_F10;
    if (sym == NoSymbol)
        return false;
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    if (code == 0)
        return false;
    char keys[32];
    XQueryKeymap(dpy, keys);
    return (keys[code / 8] >> (code % 8)) & 1;
}

} // namespace velmora::xkeys
