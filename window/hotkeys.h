#pragma once
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;

namespace velmora {

class KeyState;

// One tick of F9/F10 polling: F9 runs `f9Action` when its button is enabled
// (visible or not), then F10 likewise, seeing what F9 left.
void pollHotkeys(KeyState& keys, const QPushButton* f9Button, const std::function<void()>& f9Action,
                 const QPushButton* f10Button, const std::function<void()>& f10Action);

// The keys the desktop put in place of F9 and F10 where they are other keys,
// one text each ("本句开始键：Ctrl+M"); none while they are F9/F10 or unknown.
// Then the key reader's notice, if it has one.
QStringList desktopMarkKeys(const KeyState& keys);

// Shows desktopMarkKeys joined by `separator` in `note`, hidden when there
// are none. Run at every poll: the desktop may answer, or change its keys,
// at any time while the form is open.
void showDesktopMarkKeys(QLabel* note, const KeyState& keys, const QString& separator);

} // namespace velmora
