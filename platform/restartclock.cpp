#include "platform/restartclock.h"

#include <algorithm>
#include <iterator>

#include <mpv/client.h>

namespace velmora {

namespace {

// How long the GUI thread waits for the stamp of a restart it already sees.
constexpr auto kStampWait = std::chrono::milliseconds(20);
// How far time-pos may run past the clock (jitter) or fall behind it (a
// stalled media) before the clock gives way, in seconds of playing time.
constexpr double kClockSlack = 0.004;
constexpr double kClockMaxLead = 0.25;
// A second back is all that is asked for; the span in force then stays.
constexpr auto kSpansKept = std::chrono::milliseconds(1500);

double seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

} // namespace

RestartStamper::RestartStamper(mpv_handle* core)
{
    client_ = mpv_create_client(core, "restart-clock");
    if (!client_)
        return;
    for (int id = MPV_EVENT_NONE + 1; id <= MPV_EVENT_HOOK; ++id)
        mpv_request_event(client_, static_cast<mpv_event_id>(id),
                          id == MPV_EVENT_PLAYBACK_RESTART || id == MPV_EVENT_SHUTDOWN);
    thread_ = std::thread([this] { run(); });
}

RestartStamper::~RestartStamper()
{
    if (thread_.joinable())
        thread_.join();
}

std::optional<SteadyClock::time_point> RestartStamper::stamp(uint64_t n)
{
    std::unique_lock lock(mutex_);
    if (n == 0 || !cond_.wait_for(lock, kStampWait, [&] { return stamps_.size() >= n; }))
        return std::nullopt;
    return stamps_[n - 1];
}

void RestartStamper::run()
{
    for (;;) {
        const mpv_event* ev = mpv_wait_event(client_, -1);
        if (!ev || ev->event_id == MPV_EVENT_SHUTDOWN)
            break;
        if (ev->event_id == MPV_EVENT_PLAYBACK_RESTART) {
            const SteadyClock::time_point now = SteadyClock::now();
            std::lock_guard lock(mutex_);
            stamps_.push_back(now);
            cond_.notify_all();
        }
    }
    mpv_destroy(client_);
}

void RestartClock::start(double from, SteadyClock::time_point zero, double speed)
{
    running_ = Span{zero, from, speed};
    noteSpan(*running_);
}

void RestartClock::standAt(SteadyClock::time_point at, double target)
{
    running_.reset();
    noteSpan(Span{at, target, 0});
}

double RestartClock::reading(SteadyClock::time_point now, double duration) const
{
    double pos = running_->pos + seconds(now - running_->at) * running_->rate;
    if (duration > 0)
        pos = std::min(pos, duration);
    return pos;
}

bool RestartClock::strays(double timePos, double pos) const
{
    return timePos > pos + kClockSlack * running_->rate || timePos < pos - kClockMaxLead * running_->rate;
}

void RestartClock::noteSpan(Span span)
{
    // A restart stamped before the last span is still the media's latest word.
    while (!spans_.empty() && spans_.back().at > span.at)
        spans_.pop_back();
    spans_.push_back(span);
    const SteadyClock::time_point horizon = span.at - kSpansKept;
    while (spans_.size() > 1 && spans_[1].at <= horizon)
        spans_.pop_front();
}

double RestartClock::positionAt(std::chrono::milliseconds atMs, double duration) const
{
    if (spans_.empty())
        return 0;
    const SteadyClock::time_point at{atMs};
    // A key's time is a whole millisecond: a span that began within it (a
    // seek in the same millisecond) was already in force.
    const SteadyClock::time_point msEnd = at + std::chrono::milliseconds(1);
    auto it = std::lower_bound(spans_.begin(), spans_.end(), msEnd,
                               [](const Span& s, SteadyClock::time_point t) { return s.at < t; });
    // Older than every span kept: where the oldest began.
    if (it == spans_.begin())
        return spans_.front().pos;
    const Span& span = *std::prev(it);
    double pos = span.pos + std::max(0.0, seconds(at - span.at)) * span.rate;
    if (duration > 0)
        pos = std::min(pos, duration);
    return std::max(0.0, pos);
}

double positionRunBack(double position, SteadyClock::duration ago, double speed)
{
    const double back = seconds(ago) * speed;
    return std::max(0.0, position - std::max(0.0, back));
}

} // namespace velmora
