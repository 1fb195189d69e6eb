#pragma once
#include "platform/keystate.h"

#include <QObject>
#include <QSet>

namespace velmora {

// Reads the physical key state from the X server on a connection of its own.
// Where there is no X display (Wayland, offscreen) it falls back to the key
// presses the program itself receives.
class X11KeyState final : public QObject, public KeyState {
public:
    X11KeyState();
    ~X11KeyState() override;
    bool keyIsDown(int vk) override;
    bool usesX11() const { return display_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void* display_ = nullptr;
    QSet<int> pressed_;
};

} // namespace velmora
