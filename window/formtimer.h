#pragma once
#include <functional>

class QObject;
class QTimer;

namespace velmora {

// A 50 ms precise timer, stopped, owned by `parent`. Its ticks run `tick`
// unless a modal of the program is open, in which case they are dropped, so
// that every handler runs to its end before the next event.
QTimer* makeFormTimer(QObject* parent, std::function<void()> tick);

} // namespace velmora
