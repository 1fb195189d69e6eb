/*
 * Helpers for tests on a real X display and network: a loopback TCP listener that counts
 * connections, a wrapper running xdotool as a child process, and FocusWindow, which launches
 * xmessage, finds its window id with xdotool and gives it the input focus. focusedWindow and
 * FocusWindow::hasFocus both compare against the output of xdotool getwindowfocus.
 */
#include "tests/support/realenv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <clocale>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::test {

void useCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

QStringList realPlayerOptions() { return {QStringLiteral("ao=null"), QStringLiteral("vo=x11")}; }

LoopbackListener::LoopbackListener()
{
    // Non-blocking, so connections() can drain the accept queue without waiting.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reads; if any call fails
    // port_ stays 0 and isListening() is false.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 64) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port_ = ntohs(addr.sin_port);
}

LoopbackListener::~LoopbackListener()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QString LoopbackListener::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

int LoopbackListener::connections()
{
    // Accept what the kernel has queued; the socket is non-blocking.
    if (fd_ < 0)
        return count_;
    for (;;) {
        // accept4 fails once the queue is empty, ending the loop; each accepted connection is
        // counted and closed at once.
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            break;
        ++count_;
        ::close(c);
    }
    return count_;
}

bool xdotool(const QStringList& args, QString* output, int timeoutMs)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    // The timeout applies to starting and to finishing separately; a process that times out is
    // killed and reaped for up to a second.
    if (!p.waitForStarted(timeoutMs) || !p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

qulonglong focusedWindow()
{
    QString out;
    if (!xdotool({QStringLiteral("getwindowfocus")}, &out))
        return 0;
    // toULongLong gives 0 for output that is not a number, the same 0 as a failure.
    return out.toULongLong();
}

FocusWindow::~FocusWindow()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool FocusWindow::start(int timeoutMs)
{
    // The pid in the name keeps the search below to this test process's window.
    const QString name = QStringLiteral("velmora-focus-%1").arg(QCoreApplication::applicationPid());
    process_.start(QStringLiteral("xmessage"),
                   {QStringLiteral("-name"), name, QStringLiteral("-title"), name, QStringLiteral("-geometry"),
                    QStringLiteral("+600+600"), QStringLiteral("another program")});
    if (!process_.waitForStarted(timeoutMs))
        return false;
    QDeadlineTimer deadline(timeoutMs);
    // The window appears some time after the process starts, so the search repeats every 50 ms
    // until the deadline and takes the first id listed.
    while (!deadline.hasExpired()) {
        QString out;
        if (xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name},
                    &out) &&
            !out.isEmpty()) {
            window_ = out.section(QLatin1Char('\n'), 0, 0).toULongLong();
            break;
        }
        QThread::msleep(50);
    }
    // window_ is still 0 when no window was found, and start then fails.
    return window_ != 0 && focus();
}

bool FocusWindow::focus()
{
    if (!window_)
        return false;
    const QString id = QString::number(window_);
    // The raise result is ignored; the synchronous focus and the check after it decide.
    xdotool({QStringLiteral("windowraise"), id});
    if (!xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}, nullptr, 5000))
        return false;
    return hasFocus();
}

bool FocusWindow::hasFocus() const { return window_ != 0 && focusedWindow() == window_; }

} // namespace velmora::test
