#pragma once
#include <QStringList>
#include <QtGlobal>
#include <functional>

class QLabel;
class QPushButton;

namespace velmora {

class KeyState;

// A key-down the reader told of (KeyNotifier::keyDown): F9 runs `f9Action`
// with the key's time when its button is enabled (visible or not), F10
// likewise. Dropped while a message box or dialog of the program is open, as
// the forms' ticks are.
void actOnMarkKey(int vk, qint64 atMs, const QPushButton* f9Button, const std::function<void(qint64)>& f9Action,
                  const QPushButton* f10Button, const std::function<void(qint64)>& f10Action);

// The keys the desktop put in place of F9 and F10 where they are other keys,
// one text each ("本句开始键：Ctrl+M"); none while they are F9/F10 or unknown.
// Then the key reader's notice, if it has one.
QStringList desktopMarkKeys(const KeyState& keys);

// Shows desktopMarkKeys joined by `separator` in `note`, hidden when there
// are none. Run at every poll: the desktop may answer, or change its keys,
// at any time while the form is open.
void showDesktopMarkKeys(QLabel* note, const KeyState& keys, const QString& separator);

} // namespace velmora
