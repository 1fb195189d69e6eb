#pragma once
#include <functional>

class QObject;
class QTimer;

namespace velmora {

// Counts open message boxes, prompts and dialogs of the program.
int modalDepth();

class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// A 50 ms precise timer, stopped, owned by `parent`. Its ticks run `tick`
// unless a modal of the program is open, in which case they are dropped, so
// that every handler runs to its end before the next event.
QTimer* makeFormTimer(QObject* parent, std::function<void()> tick);

} // namespace velmora
