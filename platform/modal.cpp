#include "platform/modal.h"

#include <QTimer>

namespace velmora {

namespace {
int g_depth = 0;
}

int modalDepth() { return g_depth; }

ModalScope::ModalScope() { ++g_depth; }
ModalScope::~ModalScope() { --g_depth; }

QTimer* makeFormTimer(QObject* parent, std::function<void()> tick)
{
    auto* timer = new QTimer(parent);
    timer->setInterval(50);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, parent, [tick = std::move(tick)] {
        if (g_depth == 0)
            tick();
    });
    return timer;
}

} // namespace velmora
