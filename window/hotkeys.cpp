/*
 * Routes F9 and F10 key-downs to their actions and tells, in a label, which desktop keys replace
 * F9 and F10. actOnMarkKey drops keys while a modal is open and checks only the button's enabled
 * state. desktopMarkKeys builds the texts from KeyState, and showDesktopMarkKeys joins them into
 * the label.
 */
#include "window/hotkeys.h"

#include "platform/keystate.h"
#include "platform/modal.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace velmora {

void actOnMarkKey(int vk, qint64 atMs, const QPushButton* f9Button, const std::function<void(qint64)>& f9Action,
                  const QPushButton* f10Button, const std::function<void(qint64)>& f10Action)
{
    if (modalDepth() != 0)
        return;
    if (vk == kVkF9 && f9Button->isEnabled())
        f9Action(atMs);
    else if (vk == kVkF10 && f10Button->isEnabled())
        f10Action(atMs);
}

QStringList desktopMarkKeys(const KeyState& keys)
{
    QStringList out;
    const auto add = [&](int vk, const QString& usual, const QString& caption) {
        const QString key = keys.trigger(vk);
        // A key is listed only when it is known and differs from its usual name regardless of
        // case, so "f9" counts as unchanged.
        if (!key.isEmpty() && key.compare(usual, Qt::CaseInsensitive) != 0)
            out << caption + key;
    };
    add(kVkF9, QStringLiteral("F9"), QStringLiteral("本句开始键："));
    add(kVkF10, QStringLiteral("F10"), QStringLiteral("本句结束键："));
    const QString notice = keys.notice();
    if (!notice.isEmpty())
        out << notice;
    return out;
}

void showDesktopMarkKeys(QLabel* note, const KeyState& keys, const QString& separator)
{
    const QString text = desktopMarkKeys(keys).join(separator);
    // The label is touched only on a change, since this runs at every poll.
    if (note->text() != text) {
        // The desktop names the keys; its text is never markup.
        note->setTextFormat(Qt::PlainText);
        note->setText(text);
    }
    // Visibility is changed only when it differs from what the text calls for.
    if (note->isHidden() != text.isEmpty())
        note->setVisible(!text.isEmpty());
}

} // namespace velmora
