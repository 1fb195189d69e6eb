#pragma once
#include "platform/mpvplayer.h"
#include "window/controlledplayer.h"

#include <QProcess>
#include <QStringList>

namespace velmora::test {

// Helpers for tests with real windows (label real): they run under
// `xvfb-run -a` with QT_QPA_PLATFORM=xcb and share one X server, one test at
// a time.

// Call once after QApplication exists (e.g. in initTestCase): libmpv needs the
// C numeric locale.
void useCNumericLocale();

// The extra options a test gives MpvPlayerFactory: no sound device (ao=null)
// and a video output that works under Xvfb without a GPU (vo=x11).
QStringList realPlayerOptions();

// The program's players (libmpv inside its controls) with `options`.
class RealPlayers final : public PlayerFactory {
public:
    explicit RealPlayers(QStringList options = realPlayerOptions()) : mpv_(std::move(options)) {}
    // The cores of closed players shut down on threads of their own; the
    // program waits for them before its application object goes, and so
    // does a test (a core still drawing when Qt's X connection closes crashes).
    ~RealPlayers() override { waitForPlayerTeardowns(5000); }
    MediaPlayer* create(QWidget* parent) override { return controlled_.create(parent); }

private:
    MpvPlayerFactory mpv_;
    ControlledPlayerFactory controlled_{mpv_};
};

// A TCP listener on 127.0.0.1 (ephemeral port) that accepts and counts every
// connection attempt, for checking that something makes no network access.
// connections() also counts attempts the event loop has not delivered yet.
class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    bool isListening() const { return port_ != 0; }
    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port><path>", path starting with '/'.
    QString url(const QString& path = QStringLiteral("/x")) const;
    int connections();

private:
    int fd_ = -1;
    quint16 port_ = 0;
    int count_ = 0;
};

// Runs `xdotool args...` and waits for it; true when it exited with 0.
// E.g. xdotool({"keydown", "F9"}). Output goes to *output when given.
bool xdotool(const QStringList& args, QString* output = nullptr, int timeoutMs = 10000);

// The X window that has the input focus now (xdotool getwindowfocus), 0 if unknown.
qulonglong focusedWindow();

// A second X client (xmessage) whose window takes the input focus, so that a
// test can check what happens while another program is in front. The process
// ends when the object dies.
class FocusWindow {
public:
    FocusWindow() = default;
    ~FocusWindow();
    FocusWindow(const FocusWindow&) = delete;
    FocusWindow& operator=(const FocusWindow&) = delete;

    // Starts xmessage, waits for its window and gives it the focus.
    bool start(int timeoutMs = 10000);
    // Gives the focus back to this window (after something else took it).
    bool focus();
    bool hasFocus() const;
    qulonglong window() const { return window_; }

private:
    QProcess process_;
    qulonglong window_ = 0;
};

} // namespace velmora::test
