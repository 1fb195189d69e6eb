#pragma once
#include "platform/keystate.h"

#include <QGuiApplication>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

namespace velmora {

// Reads the physical key state from the X server on a connection of its own,
// so the keys count whichever window has the focus.
class X11KeyState final : public KeyState {
public:
    X11KeyState();
    ~X11KeyState() override;
    X11KeyState(const X11KeyState&) = delete;
    X11KeyState& operator=(const X11KeyState&) = delete;
    bool keyIsDown(int vk) override;
    bool usesX11() const { return display_ != nullptr; }

private:
    void* display_ = nullptr;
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
