#include "platform/keystate.h"

#include <QInputEvent>
#include <chrono>

namespace velmora {

namespace {
// How long one set of lags counts before a fresher one takes over.
constexpr qint64 kLagWindowMs = 30000;
// A lag further than this from the kept one means the other clock jumped.
constexpr qint64 kJumpMs = 1000;
} // namespace

qint64 steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 ClockMapping::map(qint64 stamp, qint64 arrivedMs, bool rebase)
{
    const qint64 lag = arrivedMs - stamp;
    if (!known_ || (rebase && (lag < offset_ - kJumpMs || lag > offset_ + kJumpMs))) {
        known_ = true;
        offset_ = current_ = previous_ = lag;
        since_ = arrivedMs;
        return arrivedMs;
    }
    if (arrivedMs - since_ > kLagWindowMs) {
        previous_ = current_;
        current_ = lag;
        since_ = arrivedMs;
    }
    current_ = qMin(current_, lag);
    offset_ = qMin(current_, previous_);
    return qMin(stamp + offset_, arrivedMs);
}

void ClockMapping::measure(qint64 stamp, qint64 beforeMs, qint64 afterMs)
{
    // The stamp lies anywhere in the round trip. Its end gives an offset that
    // can make events late by the round trip at most, never early; the lags
    // of the events themselves narrow it down.
    (void)beforeMs;
    known_ = true;
    offset_ = current_ = previous_ = afterMs - stamp;
    since_ = afterMs;
}

qint64 eventSteadyMs(const QInputEvent& event)
{
    static ClockMapping qtEvents;
    return qtEvents.map(qint64(event.timestamp()), steadyNowMs());
}

} // namespace velmora
