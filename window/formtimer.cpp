/*
 * Builds the forms' 50 ms precise timers, whose ticks reach the callback only while modalDepth
 * reports no open modal.
 */
#include "window/formtimer.h"

#include "platform/modal.h"

#include <QTimer>

namespace velmora {

QTimer* makeFormTimer(QObject* parent, std::function<void()> tick)
{
    auto* timer = new QTimer(parent);
    timer->setInterval(50);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, parent, [tick = std::move(tick)] {
        if (modalDepth() == 0)
            tick();
    });
    return timer;
}

} // namespace velmora
