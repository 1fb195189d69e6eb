#include "platform/x11keystate.h"

#include "platform/portalkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>

namespace velmora {

// Xlib's macros clash with Qt's names, so its calls live at the end of the file.
namespace xkeys {
void* open(bool wantEvents);
void close(void* display);
bool isDown(void* display, int vk);
// The connection's socket when XInput 2 raw key events were selected, else -1.
int eventSocket(void* display);
// Events read but not yet handled.
bool queued(void* display);
// Hands every event read so far to `key` (key-down or key-up of F9/F10, with
// the server's time; repeats flagged).
void drain(void* display, const std::function<void(int vk, bool down, qint64 time, bool repeat)>& key);
// The server's time now, by a round trip; -1 when it cannot be had.
qint64 serverTime(void* display);
} // namespace xkeys

namespace {
constexpr int kPollMs = 50;
// The server's clock wraps every 49.7 days; a lag this far from the kept
// offset means the clocks no longer agree.
constexpr qint64 kDriftMs = 1000;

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

X11KeyState::X11KeyState(Source wanted)
{
    if (qgetenv("DISPLAY").isEmpty())
        return;
    display_ = xkeys::open(wanted == Source::Events);
    if (!display_)
        return;
    const int socket = xkeys::eventSocket(display_);
    if (socket >= 0) {
        measureServerTime();
        events_ = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(events_, &QSocketNotifier::activated, this, &X11KeyState::readEvents);
    } else {
        poll_ = new QTimer(this);
        poll_->setInterval(kPollMs);
        poll_->setTimerType(Qt::PreciseTimer);
        connect(poll_, &QTimer::timeout, this, &X11KeyState::poll);
    }
}

X11KeyState::~X11KeyState()
{
    delete events_;
    if (display_)
        xkeys::close(display_);
}

bool X11KeyState::keyIsDown(int vk)
{
    if (!display_)
        return false;
    const bool down = xkeys::isDown(display_, vk);
    // The round trip may have read events the socket will not announce again.
    if (events_ && xkeys::queued(display_))
        QMetaObject::invokeMethod(this, &X11KeyState::readEvents, Qt::QueuedConnection);
    return down;
}

void X11KeyState::beginMarking()
{
    if (marking_++ == 0 && poll_)
        poll_->start();
}

void X11KeyState::endMarking()
{
    if (marking_ > 0 && --marking_ == 0 && poll_) {
        poll_->stop();
        held_.clear();
    }
}

void X11KeyState::measureServerTime()
{
    const qint64 before = steadyNowMs();
    const qint64 stamp = xkeys::serverTime(display_);
    const qint64 after = steadyNowMs();
    if (stamp >= 0)
        serverTime_.measure(stamp, before, after);
}

void X11KeyState::readEvents()
{
    xkeys::drain(display_, [this](int vk, bool down, qint64 time, bool repeat) {
        if (!down) {
            held_.remove(vk);
            return;
        }
        if (repeat || held_.contains(vk))
            return;
        const qint64 arrived = steadyNowMs();
        const qint64 lag = arrived - time;
        if (!serverTime_.known() || lag < serverTime_.offset() - kDriftMs || lag > serverTime_.offset() + kDriftMs)
            measureServerTime();
        held_.insert(vk);
        pressed(vk, serverTime_.map(time, arrived, false));
    });
}

void X11KeyState::poll()
{
    const qint64 now = steadyNowMs();
    for (int vk : {kVkF9, kVkF10}) {
        if (!xkeys::isDown(display_, vk))
            held_.remove(vk);
        else if (!held_.contains(vk)) {
            held_.insert(vk);
            pressed(vk, now);
        }
    }
}

void X11KeyState::pressed(int vk, qint64 atMs) { keyWentDown(vk, atMs); }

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
            // An event goes up the parent chain while nobody takes it: one
            // key-down for all of its deliveries.
            if (!press)
                pressed_.remove(vk);
            else if (!pressed_.contains(vk)) {
                pressed_.insert(vk);
                keyWentDown(vk, eventSteadyMs(*ke));
            }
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

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace velmora::xkeys {

namespace {

struct Connection {
    Display* dpy = nullptr;
    int xiOpcode = -1; // -1: no raw key events selected
    Window clockWindow = 0; // where the server's time is read
    Atom clockAtom = 0;
    KeyCode f9 = 0;
    KeyCode f10 = 0;
};

Connection* conn(void* display) { return static_cast<Connection*>(display); }

bool selectRawKeys(Connection& c)
{
    int event = 0, error = 0;
    if (!XQueryExtension(c.dpy, "XInputExtension", &c.xiOpcode, &event, &error))
        return false;
    // Raw events reach every client that asks from 2.1 on, not only a grab's.
    int major = 2, minor = 2;
    if (XIQueryVersion(c.dpy, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1))
        return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    if (XISelectEvents(c.dpy, DefaultRootWindow(c.dpy), &mask, 1) != Success)
        return false;
    c.clockWindow = XCreateSimpleWindow(c.dpy, DefaultRootWindow(c.dpy), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(c.dpy, c.clockWindow, PropertyChangeMask);
    c.clockAtom = XInternAtom(c.dpy, "VELMORA_CLOCK", False);
    XSync(c.dpy, False);
    return true;
}

int vkOf(const Connection& c, int keycode)
{
    if (keycode != 0 && keycode == c.f9)
        return kVkF9;
    if (keycode != 0 && keycode == c.f10)
        return kVkF10;
    return -1;
}

} // namespace

void* open(bool wantEvents)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return nullptr;
    auto* c = new Connection;
    c->dpy = dpy;
    c->f9 = XKeysymToKeycode(dpy, XK_F9);
    c->f10 = XKeysymToKeycode(dpy, XK_F10);
    if (!wantEvents || !selectRawKeys(*c))
        c->xiOpcode = -1;
    return c;
}

void close(void* display)
{
    Connection* c = conn(display);
    if (c->clockWindow)
        XDestroyWindow(c->dpy, c->clockWindow);
    XCloseDisplay(c->dpy);
    delete c;
}

bool isDown(void* display, int vk)
{
    const Connection* c = conn(display);
    const KeyCode code = vk == kVkF9 ? c->f9 : vk == kVkF10 ? c->f10 : 0;
    if (code == 0)
        return false;
    char keys[32];
    XQueryKeymap(c->dpy, keys);
    return (keys[code / 8] >> (code % 8)) & 1;
}

int eventSocket(void* display)
{
    const Connection* c = conn(display);
    return c->xiOpcode >= 0 ? ConnectionNumber(c->dpy) : -1;
}

bool queued(void* display) { return XEventsQueued(conn(display)->dpy, QueuedAlready) > 0; }

void drain(void* display, const std::function<void(int vk, bool down, qint64 time, bool repeat)>& key)
{
    Connection* c = conn(display);
    while (XPending(c->dpy) > 0) {
        XEvent ev;
        XNextEvent(c->dpy, &ev);
        XGenericEventCookie* cookie = &ev.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != c->xiOpcode || !XGetEventData(c->dpy, cookie))
            continue;
        if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            const int vk = vkOf(*c, raw->detail);
            if (vk >= 0)
                key(vk, cookie->evtype == XI_RawKeyPress, qint64(raw->time), (raw->flags & XIKeyRepeat) != 0);
        }
        XFreeEventData(c->dpy, cookie);
    }
}

qint64 serverTime(void* display)
{
    Connection* c = conn(display);
    if (!c->clockWindow)
        return -1;
    // An empty append changes nothing but is announced with the server's time.
    XChangeProperty(c->dpy, c->clockWindow, c->clockAtom, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XSync(c->dpy, False);
    XEvent ev;
    if (!XCheckTypedWindowEvent(c->dpy, c->clockWindow, PropertyNotify, &ev))
        return -1;
    return qint64(ev.xproperty.time);
}

} // namespace velmora::xkeys
