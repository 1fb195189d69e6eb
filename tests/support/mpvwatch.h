#pragma once
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace velmora::test {

// Watches a player's libmpv core from outside through mpv's JSON IPC socket
// and notes, on a thread of its own, the moment of every playback restart:
// the reference a position is checked against.
//
//   RestartWatch watch;                          // before the player exists
//   MpvPlayerFactory f({"ao=null", watch.option()});
//   p->setUrl(file);  watch.connect();           // once the core runs
//   const size_t n = watch.count(); p->setCurrentPosition(5);
//   auto at = watch.waitFor(n + 1, 2000);        // steady_clock time of the restart
class RestartWatch {
public:
    using Clock = std::chrono::steady_clock;
    RestartWatch();
    ~RestartWatch();
    RestartWatch(const RestartWatch&) = delete;
    RestartWatch& operator=(const RestartWatch&) = delete;

    // "input-ipc-server=<socket>", for the player's extra options.
    QString option() const;
    // Connects to the socket of the running core; false after `timeoutMs`.
    bool connect(int timeoutMs = 5000);
    size_t count();
    // The time of restart number `n` (from 1), waiting up to `timeoutMs`.
    std::optional<Clock::time_point> waitFor(size_t n, int timeoutMs);

private:
    void run();

    QString socketPath_;
    int fd_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cond_;
    std::vector<Clock::time_point> restarts_;
};

} // namespace velmora::test
