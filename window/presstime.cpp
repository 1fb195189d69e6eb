/*
 * Records, through an event filter on each watched button, when it was pressed, so a click handler
 * can time a mark by the press rather than the release. Only buttons passed to watch are timed,
 * and take removes the entry it reads.
 */
#include "window/presstime.h"

#include "platform/keystate.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>

namespace velmora {

namespace {
// Players answer for a second back at most.
constexpr qint64 kOldestPressMs = 1000;
} // namespace

void PressTimes::watch(QAbstractButton* button) { button->installEventFilter(this); }

qint64 PressTimes::take(const QAbstractButton* button)
{
    const qint64 now = steadyNowMs();
    // A missing entry reads 0 and falls back to now: a press at 10000 taken at 10800 gives 10000,
    // taken at 11200 gives now.
    const qint64 at = pressed_.take(button);
    return at > 0 && now - at <= kOldestPressMs ? at : now;
}

bool PressTimes::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            pressed_.insert(watched, steadyNowMs());
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeats are ignored, so a held key keeps its first press time.
        if (!key->isAutoRepeat() && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select))
            pressed_.insert(watched, steadyNowMs());
        break;
    }
    default:
        break;
    }
    // The event always goes on to the button.
    return QObject::eventFilter(watched, event);
}

} // namespace velmora
