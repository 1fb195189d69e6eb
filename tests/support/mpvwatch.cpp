/*
 * Connects to mpv's JSON IPC Unix socket; a reader thread then splits the stream into lines and
 * stores the steady_clock time of each playback-restart event in restarts_, under mutex_, waking
 * waitFor through cond_. The socket path is fixed at construction and must reach the player
 * through option() before connect() can succeed.
 */
#include "tests/support/mpvwatch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QUuid>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmora::test {

RestartWatch::RestartWatch()
{
    // Unix socket paths are short: a fresh name in /tmp, not in a deep temporary folder.
    socketPath_ = QStringLiteral("/tmp/velmora-ipc-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(16));
}

RestartWatch::~RestartWatch()
{
    // shutdown wakes the reader's blocked read with 0, so the join below returns; the descriptor
    // is closed only after the thread has stopped.
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable())
        thread_.join();
    if (fd_ >= 0)
        ::close(fd_);
    QFile::remove(socketPath_);
}

QString RestartWatch::option() const { return QStringLiteral("input-ipc-server=") + socketPath_; }

bool RestartWatch::connect(int timeoutMs)
{
    const QByteArray path = socketPath_.toLocal8Bit();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must keep room for the terminating zero that addr{} provides; a path filling it is
    // refused.
    if (size_t(path.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    QElapsedTimer clock;
    clock.start();
    // A refused connect is retried every 10 ms, as the socket exists only once the core has
    // started its IPC server.
    while (clock.elapsed() < timeoutMs) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            fd_ = fd;
            // The thread starts after fd_ is set, so it reads the connected socket.
            thread_ = std::thread([this] { run(); });
            return true;
        }
        ::close(fd);
        QThread::msleep(10);
    }
    return false;
}

void RestartWatch::run()
{
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            return;
        // One read holds what mpv sent at once; the time is taken before parsing.
        const Clock::time_point now = Clock::now();
        pending.append(buffer, size_t(n));
        size_t end;
        // A line split across reads stays in pending until its newline arrives.
        while ((end = pending.find('\n')) != std::string::npos) {
            if (pending.substr(0, end).find("\"event\":\"playback-restart\"") != std::string::npos) {
                std::lock_guard lock(mutex_);
                restarts_.push_back(now);
                cond_.notify_all();
            }
            pending.erase(0, end + 1);
        }
    }
}

size_t RestartWatch::count()
{
    std::lock_guard lock(mutex_);
    return restarts_.size();
}

std::optional<RestartWatch::Clock::time_point> RestartWatch::waitFor(size_t n, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    if (!cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return restarts_.size() >= n; }))
        return std::nullopt;
    // Restart n counts from 1, so it is at index n - 1.
    return restarts_[n - 1];
}

} // namespace velmora::test
