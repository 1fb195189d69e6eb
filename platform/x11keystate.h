#pragma once
#include "platform/keystate.h"

#include <QGuiApplication>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace velmora {

// Reads the keys from the X server on a connection of its own, so they count
// whichever window has the focus. Key-downs come from XInput 2 raw key events
// selected on the root window, with the server's time; where the server has
// no XInput 2, a 50 ms poll of the key map while a form marks stands in.
class X11KeyState final : public QObject, public KeyState {
public:
    enum class Source {
        Events, // XInput 2 where the server has it, else the poll
        Poll // the poll only (a server without XInput 2, for tests)
    };
    explicit X11KeyState(Source wanted = Source::Events);
    ~X11KeyState() override;
    X11KeyState(const X11KeyState&) = delete;
    X11KeyState& operator=(const X11KeyState&) = delete;
    bool keyIsDown(int vk) override;
    void beginMarking() override;
    void endMarking() override;
    bool usesX11() const { return display_ != nullptr; }
    // True when key-downs come from XInput 2 events, false while polled.
    bool usesEvents() const { return events_ != nullptr; }

private:
    void readEvents();
    void poll();
    void measureServerTime();
    void pressed(int vk, qint64 atMs);

    void* display_ = nullptr;
    QSocketNotifier* events_ = nullptr;
    QTimer* poll_ = nullptr;
    int marking_ = 0;
    QSet<int> held_; // keys down, as the events or the poll last saw them
    ClockMapping serverTime_;
};

// Keys from the key events the program's own windows receive, where the X
// server cannot be asked. A release that goes to another program never
// arrives, so held keys are forgotten when the program loses the focus.
class FocusKeyState final : public QObject, public KeyState {
public:
    FocusKeyState();
    bool keyIsDown(int vk) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSet<int> pressed_;
};

// The reader for the platform Qt runs on: the X server's key state on xcb,
// the program's own key events elsewhere (Wayland, offscreen).
std::unique_ptr<KeyState> makeKeyState(const QString& platformName = QGuiApplication::platformName());

} // namespace velmora
