#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct mpv_handle;

namespace velmora {

using SteadyClock = std::chrono::steady_clock;

// Notes the moment of every playback restart of a libmpv core on a thread
// of its own, so the time does not depend on when the GUI thread gets round
// to the event.
class RestartStamper {
public:
    explicit RestartStamper(mpv_handle* core);
    // Only after the core has been destroyed: the thread ends on its shutdown.
    ~RestartStamper();

    // The time of the `n`th restart (from 1), waiting briefly for it.
    std::optional<SteadyClock::time_point> stamp(uint64_t n);

private:
    void run();

    mpv_handle* client_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cond_;
    std::vector<SteadyClock::time_point> stamps_; // one per restart, a few per seek at most
};

// Where the playing media is on the steady clock, and where it was of late.
// libmpv's time-pos stands still between updates (about 50 ms apart for
// audio, a frame for video): while playing, the position runs on a clock
// started at each playback restart instead. Every start and every seek is
// kept as a span (from `at` on the media stood at `pos` and moved at
// `rate`), so a key's time can be turned into the position at that time.
// No libmpv here: the player tells it what happened and when.
class RestartClock {
public:
    // From `zero` on the media moves from `from` at `speed`.
    void start(double from, SteadyClock::time_point zero, double speed);
    // A seek to `target` went out at `at`: the media stands there until it
    // restarts.
    void standAt(SteadyClock::time_point at, double target);
    // The media no longer moves on the clock (paused, stopped, seeking or
    // gone); the spans stay.
    void stopRunning() { running_.reset(); }
    bool running() const { return running_.has_value(); }
    double speed() const { return running_ ? running_->rate : 0; }

    // The running clock's reading at `now`, never past `duration` (0:
    // unknown). Only while running().
    double reading(SteadyClock::time_point now, double duration) const;
    // Whether libmpv's `timePos` says the clock no longer follows the media,
    // against the reading `pos`: time-pos a little past the clock is jitter,
    // far past it (the media started earlier) or far behind it (the media
    // stalled) is not. Only while running().
    bool strays(double timePos, double pos) const;

    bool hasSpans() const { return !spans_.empty(); }
    // Where the media was at the whole millisecond `at` on the steady clock,
    // from the spans, never past `duration` (0: unknown). A span that began
    // within that millisecond was already in force; before every span kept,
    // where the oldest began; without spans, 0.
    double positionAt(std::chrono::milliseconds at, double duration) const;

private:
    struct Span {
        SteadyClock::time_point at;
        double pos;
        double rate; // 0 while a seek is under way
    };
    void noteSpan(Span span);

    std::optional<Span> running_; // the span the clock runs on
    std::deque<Span> spans_; // in time order, about a second and a half back
};

// Without spans, libmpv's word `position` taken now, run back `ago` at
// `speed`: where the media was then, never before 0.
double positionRunBack(double position, SteadyClock::duration ago, double speed);

} // namespace velmora
