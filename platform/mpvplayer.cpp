#include "platform/mpvplayer.h"

#include "platform/dialogs.h"
#include "platform/mpvloader.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <mpv/client.h>

namespace velmora {

namespace {

// How long setUrl waits for libmpv to accept or refuse a file.
constexpr int kVerdictTimeoutMs = 5000;
// A seek while playing is reported as its target until playback has
// restarted there; this bounds the wait if the restart never comes.
constexpr int kHoldLimitMs = 2000;
// libmpv's time-pos stands still between updates (about 50 ms apart for
// audio, a frame for video): while playing, the position runs on a clock
// instead. time-pos a little past the clock is jitter, far past it or far
// behind it means the clock no longer follows the media.
constexpr double kClockSlack = 0.004;
constexpr double kClockMaxLead = 0.25;
// How long the GUI thread waits for the stamp of a restart it already sees.
constexpr auto kStampWait = std::chrono::milliseconds(20);

using SteadyClock = std::chrono::steady_clock;
// Below this height the player shows its controls only.
constexpr int kMinVideoHeight = 60;

QString positionText(double seconds)
{
    if (!(seconds > 0))
        seconds = 0;
    const qint64 s = static_cast<qint64>(seconds);
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The absolute path of an existing local regular file, or empty. Anything
// libmpv could read as a protocol, an option or a special name is refused.
QString localMediaPath(const QString& text)
{
    if (text.isEmpty() || text.contains(QChar(0)))
        return {};
    const QFileInfo info(text);
    if (!info.isAbsolute() || !info.exists() || !info.isFile())
        return {};
    const QString path = QFileInfo(info.absoluteFilePath()).absoluteFilePath();
#ifndef Q_OS_WIN
    if (!path.startsWith(QLatin1Char('/')))
        return {};
#endif
    return path;
}

// A click on the groove jumps there, as in most players.
class SeekBar final : public QSlider {
public:
    explicit SeekBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && maximum() > minimum()) {
            QStyleOptionSlider opt;
            initStyleOption(&opt);
            const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
            if (!handle.contains(event->position().toPoint())) {
                const int span = std::max(1, width() - handle.width());
                const int x = static_cast<int>(event->position().x()) - handle.width() / 2;
                setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), std::clamp(x, 0, span), span));
                event->accept();
                return;
            }
        }
        QSlider::mousePressEvent(event);
    }
};

// Notes the moment of every playback restart on a thread of its own, so the
// time does not depend on when the GUI thread gets round to the event.
class RestartStamper {
public:
    explicit RestartStamper(mpv_handle* core)
    {
        client_ = mpv_create_client(core, "restart-clock");
        if (!client_)
            return;
        for (int id = MPV_EVENT_NONE + 1; id <= MPV_EVENT_HOOK; ++id)
            mpv_request_event(client_, static_cast<mpv_event_id>(id),
                              id == MPV_EVENT_PLAYBACK_RESTART || id == MPV_EVENT_SHUTDOWN);
        thread_ = std::thread([this] { run(); });
    }
    // Only after the core has been destroyed: the thread ends on its shutdown.
    ~RestartStamper()
    {
        if (thread_.joinable())
            thread_.join();
    }

    // The time of the `n`th restart (from 1), waiting briefly for it.
    std::optional<SteadyClock::time_point> stamp(uint64_t n)
    {
        std::unique_lock lock(mutex_);
        if (n == 0 || !cond_.wait_for(lock, kStampWait, [&] { return stamps_.size() >= n; }))
            return std::nullopt;
        return stamps_[n - 1];
    }

private:
    void run()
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

    mpv_handle* client_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cond_;
    std::vector<SteadyClock::time_point> stamps_; // one per restart, a few per seek at most
};

class MpvPlayer final : public QWidget, public MediaPlayer {
public:
    using MissingNotice = std::function<void(QWidget* window)>;
    MpvPlayer(QWidget* parent, const QStringList& options, MissingNotice missing);
    ~MpvPlayer() override;

    QWidget* widget() override { return this; }
    bool setUrl(const QString& path) override;
    QString url() const override { return url_; }
    bool play() override;
    bool pause() override;
    bool stop() override;
    double currentPosition() override;
    bool setCurrentPosition(double seconds) override;
    bool playerMissing() const override { return libraryMissing_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static void wakeup(void* self);
    bool ensureCore();
    void destroyCore();
    bool loadFile(const QString& local, const QByteArray& fileOptions);
    void drainEvents();
    void handleEvent(const mpv_event& ev);
    void onFileLoaded();
    void unload();
    void endMedia();
    void holdAt(double seconds);
    double clampToMedia(double seconds) const;
    bool eofReached();
    std::optional<double> timePos();
    double playbackSpeed();
    void startClock(double from, SteadyClock::time_point zero);
    double clockPosition();
    void layoutControls();
    void refreshControls();

    QStringList options_;
    mpv_handle* mpv_ = nullptr;
    bool coreBroken_ = false; // mpv_create or mpv_initialize failed
    bool libraryMissing_ = false; // libmpv itself could not be opened
    MissingNotice missingNotice_;
    std::vector<QPointer<QWindow>> watchedWindows_; // the native window libmpv draws into and its ancestors
    QPointer<QWindow> videoWindow_; // the native window libmpv draws into
    bool videoAttached_ = true; // libmpv may open its video output
    std::atomic<bool> drainQueued_{false};
    bool draining_ = false; // events are being handled further up the stack

    QWidget* video_ = nullptr;
    QToolButton* playButton_ = nullptr;
    QToolButton* pauseButton_ = nullptr;
    QToolButton* stopButton_ = nullptr;
    QSlider* seekBar_ = nullptr;
    QLabel* timeText_ = nullptr;
    QTimer* uiTimer_ = nullptr;
    bool updatingSeekBar_ = false;

    QString url_;
    QString localPath_; // what libmpv was given for url_
    bool loading_ = false; // loadfile sent, no verdict yet
    bool loaded_ = false; // the current media is open
    int64_t entry_ = 0; // playlist entry of the current media
    bool paused_ = false;
    bool stopped_ = false; // stop() was the last command
    double duration_ = 0; // 0: unknown
    double target_ = 0; // last seek target, reported while nothing is open
    double lastPos_ = 0;
    std::optional<double> hold_; // reported instead of time-pos
    bool restartSeen_ = true; // playback restarted after the last seek
    QElapsedTimer holdClock_;
    std::unique_ptr<RestartStamper> stamper_;
    uint64_t restarts_ = 0; // restarts handled since the core started
    SteadyClock::time_point seekSent_;
    struct Clock {
        double from; // media position at `zero`
        SteadyClock::time_point zero;
        double speed;
    };
    std::optional<Clock> clock_; // while playing: the position, see clockPosition()
    bool seekBurst_ = false; // the event loop has not run since the last seek
    std::optional<double> pendingSeek_; // applied once the file is open
    bool reopen_ = false; // the core went away with a media open
};

MpvPlayer::MpvPlayer(QWidget* parent, const QStringList& options, MissingNotice missing)
    : QWidget(parent), missingNotice_(std::move(missing))
{
    setObjectName(QStringLiteral("MediaPlayer1"));

    video_ = new QWidget(this);
    video_->setObjectName(QStringLiteral("videoArea"));
    video_->setAttribute(Qt::WA_DontCreateNativeAncestors);
    video_->setAutoFillBackground(true);
    QPalette pal = video_->palette();
    pal.setColor(QPalette::Window, Qt::black);
    video_->setPalette(pal);

    auto makeButton = [this](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(text);
        b->setAccessibleName(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAutoRaise(false);
        // Reached with Tab; a mouse click leaves the focus where the user types.
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    playButton_ = makeButton("playButton", QStringLiteral("播放"), QStyle::SP_MediaPlay);
    pauseButton_ = makeButton("pauseButton", QStringLiteral("暂停"), QStyle::SP_MediaPause);
    stopButton_ = makeButton("stopButton", QStringLiteral("停止"), QStyle::SP_MediaStop);
    connect(playButton_, &QToolButton::clicked, this, [this] { play(); });
    connect(pauseButton_, &QToolButton::clicked, this, [this] { pause(); });
    connect(stopButton_, &QToolButton::clicked, this, [this] { stop(); });

    seekBar_ = new SeekBar(this);
    seekBar_->setObjectName(QStringLiteral("seekBar"));
    seekBar_->setAccessibleName(QStringLiteral("播放位置"));
    seekBar_->setFocusPolicy(Qt::NoFocus);
    seekBar_->setRange(0, 0);
    seekBar_->setSingleStep(1000);
    seekBar_->setPageStep(10000);
    connect(seekBar_, &QSlider::valueChanged, this, [this](int ms) {
        if (!updatingSeekBar_ && !seekBar_->isSliderDown())
            setCurrentPosition(ms / 1000.0);
    });
    connect(seekBar_, &QSlider::sliderReleased, this, [this] { setCurrentPosition(seekBar_->value() / 1000.0); });

    timeText_ = new QLabel(this);
    timeText_->setObjectName(QStringLiteral("positionText"));
    timeText_->setAccessibleName(QStringLiteral("播放时间"));
    timeText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    uiTimer_ = new QTimer(this);
    uiTimer_->setInterval(200);
    connect(uiTimer_, &QTimer::timeout, this, [this] { refreshControls(); });

    options_ = options;
    refreshControls();
}

// libmpv is started on first use, once the widget's native window can stay:
// forms may still recreate their windows while they are being built.
bool MpvPlayer::ensureCore()
{
    if (mpv_)
        return true;
    if (coreBroken_)
        return false;
    mpv_ = mpv_create();
    if (!mpv_) {
        coreBroken_ = true;
        if (!mpvLibraryLoaded()) {
            qWarning("libmpv could not be loaded");
            libraryMissing_ = true;
            if (missingNotice_)
                missingNotice_(window());
            return false;
        }
        qWarning("libmpv: mpv_create failed (is LC_NUMERIC \"C\"?)");
        return false;
    }
    QStringList all = MpvPlayerFactory::defaultOptions();
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform == QLatin1String("windows")) {
        // Made native only now, so that a player that never opens a file
        // leaves the form's widgets as they are.
        video_->setAttribute(Qt::WA_NativeWindow);
        all << QStringLiteral("wid=%1").arg(static_cast<qint64>(video_->winId()));
        // A video output opened on a window that is not on the screen yet
        // (a form still being built) may never show a picture: the picture
        // waits until the window has been exposed.
        videoWindow_ = video_->windowHandle();
        videoAttached_ = videoWindow_ && videoWindow_->isExposed();
        if (!videoAttached_)
            all << QStringLiteral("vid=no");
        // libmpv's window lives inside this one: shut libmpv down before Qt
        // destroys it or the window holding it (a form closing, or Qt
        // recreating its windows). Qt may destroy the top level first.
        for (const QPointer<QWindow>& w : watchedWindows_)
            if (w)
                w->removeEventFilter(this);
        watchedWindows_.clear();
        for (QWidget* w = video_; w; w = w->parentWidget()) {
            if (QWindow* handle = w->windowHandle()) {
                handle->installEventFilter(this);
                watchedWindows_.emplace_back(handle);
            }
        }
    } else if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        all << QStringLiteral("vo=null");
    }
    all << options_;
    for (const QString& opt : all) {
        const int eq = opt.indexOf(QLatin1Char('='));
        const QByteArray name = (eq < 0 ? opt : opt.left(eq)).toUtf8();
        const QByteArray value = (eq < 0 ? QStringLiteral("yes") : opt.mid(eq + 1)).toUtf8();
        const int err = mpv_set_option_string(mpv_, name.constData(), value.constData());
        // Builds without Lua lack the script options; nothing to switch off there.
        if (err < 0 && err != MPV_ERROR_OPTION_NOT_FOUND)
            qWarning("libmpv: option %s=%s: %s", name.constData(), value.constData(), mpv_error_string(err));
    }
    if (mpv_initialize(mpv_) < 0) {
        qWarning("libmpv: mpv_initialize failed");
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        coreBroken_ = true;
        return false;
    }
    mpv_observe_property(mpv_, 0, "duration", MPV_FORMAT_DOUBLE);
    restarts_ = 0;
    stamper_ = std::make_unique<RestartStamper>(mpv_);
    // Every open passes by this player first (see MPV_EVENT_HOOK).
    mpv_hook_add(mpv_, 0, "on_load", 0);
    mpv_set_wakeup_callback(mpv_, &MpvPlayer::wakeup, this);

    if (reopen_) {
        // Back where the media was, in the same play state.
        reopen_ = false;
        const double at = std::max(0.0, hold_ ? *hold_ : lastPos_);
        // Not a per-file pause option: it would undo a play() or pause()
        // made while the file is still opening.
        mpv_set_property_string(mpv_, "pause", paused_ ? "yes" : "no");
        if (loadFile(localPath_, "start=" + QByteArray::number(at, 'f', 6))) {
            if (!hold_)
                hold_ = at;
            restartSeen_ = false;
            clock_.reset();
            seekSent_ = SteadyClock::now();
            holdClock_.start();
        }
    }
    return true;
}

void MpvPlayer::destroyCore()
{
    if (!mpv_)
        return;
    if (loaded_ || loading_) {
        if (!hold_)
            hold_ = currentPosition();
        reopen_ = true;
    }
    // After this returns no wakeup can be running or start.
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    mpv_terminate_destroy(mpv_);
    mpv_ = nullptr;
    stamper_.reset();
    clock_.reset();
    loading_ = false;
    loaded_ = false;
    pendingSeek_.reset();
}

bool MpvPlayer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == videoWindow_ && !videoAttached_ && videoWindow_->isExposed()) {
        videoAttached_ = true;
        if (mpv_)
            mpv_set_property_string(mpv_, "vid", "auto");
    }
    if (event->type() == QEvent::PlatformSurface && watched->isWindowType() &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        destroyCore();
    return QWidget::eventFilter(watched, event);
}

MpvPlayer::~MpvPlayer()
{
    reopen_ = false;
    destroyCore();
}

// Called on a libmpv thread: ask the GUI thread to drain, once.
void MpvPlayer::wakeup(void* self)
{
    auto* p = static_cast<MpvPlayer*>(self);
    if (p->drainQueued_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        p,
        [p] {
            p->drainQueued_ = false;
            p->drainEvents();
        },
        Qt::QueuedConnection);
}

void MpvPlayer::drainEvents()
{
    if (!mpv_ || draining_)
        return;
    draining_ = true;
    for (;;) {
        const mpv_event* ev = mpv_wait_event(mpv_, 0);
        if (ev->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*ev);
        if (!mpv_)
            break;
    }
    draining_ = false;
}

void MpvPlayer::handleEvent(const mpv_event& ev)
{
    switch (ev.event_id) {
    case MPV_EVENT_START_FILE: {
        const auto* sf = static_cast<const mpv_event_start_file*>(ev.data);
        if (loading_ && entry_ == 0)
            entry_ = sf->playlist_entry_id;
        else if (sf->playlist_entry_id != entry_) {
            // Something the media itself asked for (a playlist entry): never play it.
            const char* cmd[] = {"stop", nullptr};
            mpv_command(mpv_, cmd);
            endMedia();
        }
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        if (loading_ || loaded_)
            onFileLoaded();
        break;
    case MPV_EVENT_END_FILE: {
        const auto* ef = static_cast<const mpv_event_end_file*>(ev.data);
        if (ef->playlist_entry_id == entry_ && entry_ != 0) {
            if (ef->reason == MPV_END_FILE_REASON_REDIRECT) {
                const char* cmd[] = {"stop", nullptr};
                mpv_command(mpv_, cmd);
            }
            endMedia();
        }
        break;
    }
    case MPV_EVENT_HOOK: {
        // libmpv waits here before it opens anything: only the file this
        // player was given may be opened, never an entry a playlist added.
        const auto* hook = static_cast<const mpv_event_hook*>(ev.data);
        char* name = mpv_get_property_string(mpv_, "stream-open-filename");
        const bool ours = name && !localPath_.isEmpty() && QString::fromUtf8(name) == localPath_;
        mpv_free(name);
        if (!ours) {
            const char* cmd[] = {"stop", nullptr};
            mpv_command(mpv_, cmd);
            endMedia();
        }
        mpv_hook_continue(mpv_, hook->id);
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART: {
        const std::optional<SteadyClock::time_point> at = stamper_ ? stamper_->stamp(++restarts_) : std::nullopt;
        // A restart from before the last seek is not the seek's.
        if (at && *at < seekSent_)
            break;
        restartSeen_ = true;
        if (loaded_ && !paused_)
            startClock(hold_ ? *hold_ : std::max(0.0, timePos().value_or(0.0)), at.value_or(SteadyClock::now()));
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* pc = static_cast<const mpv_event_property*>(ev.data);
        if (qstrcmp(pc->name, "duration") == 0)
            duration_ = pc->format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(pc->data) : 0.0;
        break;
    }
    case MPV_EVENT_SHUTDOWN:
        endMedia();
        break;
    default:
        break;
    }
}

void MpvPlayer::onFileLoaded()
{
    // A file with neither sound nor picture (a subtitle file, say) is no media.
    int64_t count = 0;
    bool playable = false;
    mpv_get_property(mpv_, "track-list/count", MPV_FORMAT_INT64, &count);
    for (int64_t i = 0; i < count && !playable; ++i) {
        char* type =
            mpv_get_property_string(mpv_, QByteArray("track-list/" + QByteArray::number(i) + "/type").constData());
        if (type && (qstrcmp(type, "audio") == 0 || qstrcmp(type, "video") == 0))
            playable = true;
        mpv_free(type);
    }
    if (!playable) {
        unload();
        return;
    }
    loading_ = false;
    loaded_ = true;
    double d = 0;
    if (mpv_get_property(mpv_, "duration", MPV_FORMAT_DOUBLE, &d) >= 0)
        duration_ = d;
    if (pendingSeek_) {
        const double t = *pendingSeek_;
        pendingSeek_.reset();
        const bool noPosition = stopped_ && hold_ && *hold_ == -1;
        holdAt(clampToMedia(t));
        if (noPosition)
            hold_ = -1.0;
    }
    refreshControls();
}

// The media is gone (refused, failed or ended by us).
void MpvPlayer::endMedia()
{
    loading_ = false;
    loaded_ = false;
    pendingSeek_.reset();
    hold_.reset();
    clock_.reset();
    restartSeen_ = true;
    refreshControls();
}

void MpvPlayer::unload()
{
    if (mpv_) {
        const char* cmd[] = {"stop", nullptr};
        mpv_command(mpv_, cmd);
    }
    endMedia();
}

double MpvPlayer::clampToMedia(double seconds) const
{
    if (!std::isfinite(seconds) || seconds < 0)
        return seconds > 0 ? (duration_ > 0 ? duration_ : 0) : 0;
    if (duration_ > 0 && seconds > duration_)
        return duration_;
    return seconds;
}

// Seeks the open media and reports `seconds` until playback has got there.
void MpvPlayer::holdAt(double seconds)
{
    hold_ = seconds;
    target_ = seconds;
    restartSeen_ = false;
    clock_.reset();
    if (!seekBurst_) {
        seekBurst_ = true;
        QMetaObject::invokeMethod(
            this, [this] { seekBurst_ = false; }, Qt::QueuedConnection);
    }
    seekSent_ = SteadyClock::now();
    holdClock_.start();
    const QByteArray arg = QByteArray::number(seconds, 'f', 6);
    const char* cmd[] = {"seek", arg.constData(), "absolute+exact", nullptr};
    if (mpv_command(mpv_, cmd) < 0)
        restartSeen_ = true;
}

bool MpvPlayer::eofReached()
{
    int flag = 0;
    return mpv_ && mpv_get_property(mpv_, "eof-reached", MPV_FORMAT_FLAG, &flag) >= 0 && flag;
}

std::optional<double> MpvPlayer::timePos()
{
    double t = 0;
    if (mpv_ && mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &t) >= 0)
        return t;
    return std::nullopt;
}

double MpvPlayer::playbackSpeed()
{
    double speed = 1;
    if (mpv_ && mpv_get_property(mpv_, "speed", MPV_FORMAT_DOUBLE, &speed) >= 0 && speed > 0)
        return speed;
    return 1;
}

void MpvPlayer::startClock(double from, SteadyClock::time_point zero)
{
    hold_.reset();
    clock_ = Clock{from, zero, playbackSpeed()};
}

// The clock's reading while time-pos agrees with it. When time-pos runs
// past it (the media started earlier than the clock) or falls far behind
// (the media stalled), the clock starts again from time-pos.
double MpvPlayer::clockPosition()
{
    const SteadyClock::time_point now = SteadyClock::now();
    double pos = clock_->from + std::chrono::duration<double>(now - clock_->zero).count() * clock_->speed;
    if (duration_ > 0)
        pos = std::min(pos, duration_);
    if (const std::optional<double> t = timePos()) {
        if (*t > pos + kClockSlack * clock_->speed || *t < pos - kClockMaxLead * clock_->speed) {
            clock_ = Clock{*t, now, playbackSpeed()};
            pos = *t;
        }
    }
    lastPos_ = pos;
    return pos;
}

bool MpvPlayer::loadFile(const QString& local, const QByteArray& fileOptions)
{
    const QByteArray file = local.toUtf8();
    const char* plain[] = {"loadfile", file.constData(), "replace", nullptr};
    const char* withOptions[] = {"loadfile", file.constData(), "replace", fileOptions.constData(), nullptr};
    mpv_node result;
    if (mpv_command_ret(mpv_, fileOptions.isEmpty() ? plain : withOptions, &result) < 0)
        return false;
    entry_ = 0;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                entry_ = result.u.list->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);
    loading_ = true;
    return true;
}

bool MpvPlayer::setUrl(const QString& path)
{
    url_ = path;
    drainEvents();
    reopen_ = false;
    endMedia();
    localPath_.clear();
    stopped_ = false;
    paused_ = false;
    duration_ = 0;
    target_ = 0;
    lastPos_ = 0;
    const QString local = localMediaPath(path);
    if (local.isEmpty()) {
        unload();
        return false;
    }
    if (!ensureCore())
        return false;
    localPath_ = local;
    mpv_set_property_string(mpv_, "pause", "no");
    if (!loadFile(local, {})) {
        unload();
        return false;
    }

    // Wait for the verdict, handling nothing but this player's own events.
    QElapsedTimer clock;
    clock.start();
    draining_ = true;
    while (loading_ && mpv_) {
        const qint64 left = kVerdictTimeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        const mpv_event* ev = mpv_wait_event(mpv_, left / 1000.0);
        if (ev->event_id != MPV_EVENT_NONE)
            handleEvent(*ev);
    }
    draining_ = false;
    refreshControls();
    // A file still loading after the wait is given the benefit of the doubt.
    return loaded_ || loading_;
}

bool MpvPlayer::play()
{
    if (reopen_)
        ensureCore();
    drainEvents();
    if (!mpv_ || (!loaded_ && !loading_))
        return false;
    stopped_ = false;
    if (loaded_ && eofReached())
        holdAt(0);
    const bool wasPaused = paused_;
    if (hold_) {
        if (*hold_ < 0)
            hold_ = 0.0;
        // Bounds the wait for a restart still to come.
        holdClock_.start();
    }
    paused_ = false;
    mpv_set_property_string(mpv_, "pause", "no");
    // Restarted while paused: the media moves from now on. Otherwise the
    // clock starts with the restart.
    if (wasPaused && loaded_ && hold_ && restartSeen_)
        startClock(*hold_, SteadyClock::now());
    refreshControls();
    return true;
}

bool MpvPlayer::pause()
{
    if (reopen_)
        ensureCore();
    drainEvents();
    if (coreBroken_)
        return false;
    if (loaded_ || loading_)
        hold_ = currentPosition();
    clock_.reset();
    paused_ = true;
    if (mpv_)
        mpv_set_property_string(mpv_, "pause", "yes");
    refreshControls();
    return true;
}

bool MpvPlayer::stop()
{
    if (reopen_)
        ensureCore();
    drainEvents();
    if (coreBroken_)
        return false;
    paused_ = true;
    clock_.reset();
    if (mpv_)
        mpv_set_property_string(mpv_, "pause", "yes");
    target_ = 0;
    if (loaded_) {
        holdAt(0);
    } else if (loading_) {
        pendingSeek_ = 0.0;
        hold_ = 0.0;
    }
    stopped_ = true;
    refreshControls();
    return true;
}

bool MpvPlayer::setCurrentPosition(double seconds)
{
    if (reopen_)
        ensureCore();
    drainEvents();
    if (coreBroken_)
        return false;
    if (stopped_ && seconds == -1) {
        // Stopped without a position: the media waits at 0, reads -1.
        hold_ = -1.0;
        target_ = -1;
        return true;
    }
    stopped_ = false;
    if (!loaded_) {
        target_ = clampToMedia(seconds);
        if (loading_) {
            pendingSeek_ = target_;
            hold_ = target_;
        }
        return true;
    }
    holdAt(clampToMedia(seconds));
    refreshControls();
    return true;
}

double MpvPlayer::currentPosition()
{
    if (reopen_)
        ensureCore();
    drainEvents();
    // Reads in the same burst of calls as a seek see its target, even when
    // a busy machine let libmpv restart in between.
    if (clock_ && !paused_ && loaded_)
        return seekBurst_ ? target_ : clockPosition();
    if (hold_) {
        if (paused_ || !loaded_)
            return *hold_;
        if (!restartSeen_ && holdClock_.elapsed() < kHoldLimitMs)
            return *hold_;
        // The restart never came: libmpv's word from here on.
        const std::optional<double> t = timePos();
        const double held = *hold_;
        hold_.reset();
        lastPos_ = t ? *t : held;
        return lastPos_;
    }
    if (!loaded_)
        return target_;
    if (const std::optional<double> t = timePos())
        lastPos_ = *t;
    return lastPos_;
}

void MpvPlayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void MpvPlayer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    uiTimer_->start();
    refreshControls();
}

void MpvPlayer::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    uiTimer_->stop();
}

// Video on top, then the seek bar, then the buttons and the time. When the
// player is small the video goes first, then the time text.
void MpvPlayer::layoutControls()
{
    const int w = width();
    const int h = height();
    const int buttonSide = std::clamp(h >= 2 * 24 + kMinVideoHeight ? 24 : h / 2, 12, 24);
    const int barHeight = std::clamp(h - buttonSide, 8, 18);
    const int controlsHeight = buttonSide + barHeight;
    const bool showVideo = h - controlsHeight >= kMinVideoHeight;
    const int top = showVideo ? h - controlsHeight : std::max(0, (h - controlsHeight) / 2);

    video_->setVisible(showVideo);
    if (showVideo)
        video_->setGeometry(0, 0, w, top);
    seekBar_->setGeometry(0, top, w, barHeight);
    const int buttonTop = top + barHeight;
    const int side = std::min(buttonSide, std::max(8, w / 3));
    playButton_->setGeometry(0, buttonTop, side, buttonSide);
    pauseButton_->setGeometry(side, buttonTop, side, buttonSide);
    stopButton_->setGeometry(2 * side, buttonTop, side, buttonSide);
    const int iconSide = std::max(8, std::min(side, buttonSide) - 8);
    for (QToolButton* b : {playButton_, pauseButton_, stopButton_})
        b->setIconSize(QSize(iconSide, iconSide));
    const int textLeft = 3 * side + 4;
    const int textWidth = w - textLeft - 2;
    const int needed = timeText_->fontMetrics().horizontalAdvance(QStringLiteral("00:00 / 00:00"));
    timeText_->setVisible(textWidth >= needed);
    timeText_->setGeometry(textLeft, buttonTop, std::max(0, textWidth), buttonSide);
}

void MpvPlayer::refreshControls()
{
    const bool open = loaded_ || loading_;
    playButton_->setEnabled(open);
    pauseButton_->setEnabled(open);
    stopButton_->setEnabled(open);
    seekBar_->setEnabled(loaded_ && duration_ > 0);
    if (!isVisible())
        return;
    const double pos = loaded_ ? currentPosition() : 0;
    if (!seekBar_->isSliderDown()) {
        updatingSeekBar_ = true;
        seekBar_->setRange(0, static_cast<int>(std::min(duration_, 2e6) * 1000));
        seekBar_->setValue(static_cast<int>(std::clamp(pos, 0.0, 2e6) * 1000));
        updatingSeekBar_ = false;
    }
    timeText_->setText(loaded_ ? positionText(pos) + QStringLiteral(" / ") + positionText(duration_) : QString());
}

} // namespace

const QString MpvPlayerFactory::kMissingPlayerText = QStringLiteral("缺少播放组件，无法播放音、视频文件！");

MpvPlayerFactory::MpvPlayerFactory(QStringList extraOptions, Dialogs* notices)
    : extraOptions_(std::move(extraOptions)), notices_(notices)
{}

void MpvPlayerFactory::tellMissingPlayer(QWidget* window)
{
    // Every player would say the same; once is enough.
    if (missingTold_ || !notices_)
        return;
    missingTold_ = true;
    notices_->message(window, kMissingPlayerText, MsgIcon::Exclamation, MsgButtons::Ok);
}

QStringList MpvPlayerFactory::defaultOptions()
{
    return {
        // Nothing from the user's mpv set-up, no scripts, no network helpers.
        QStringLiteral("config=no"),
        QStringLiteral("load-scripts=no"),
        QStringLiteral("ytdl=no"),
        QStringLiteral("osc=no"),
        QStringLiteral("load-stats-overlay=no"),
        QStringLiteral("load-osd-console=no"),
        QStringLiteral("load-auto-profiles=no"),
        QStringLiteral("resume-playback=no"),
        QStringLiteral("save-position-on-quit=no"),
        // A media file must not pull in anything else (playlists, references,
        // archives), and ffmpeg may open local files only.
        QStringLiteral("access-references=no"),
        QStringLiteral("load-unsafe-playlists=no"),
        QStringLiteral("ordered-chapters=no"),
        QStringLiteral("demuxer-lavf-o=protocol_whitelist=file"),
        // The program's own controls and keys; mpv draws nothing over the video.
        QStringLiteral("input-default-bindings=no"),
        QStringLiteral("input-vo-keyboard=no"),
        QStringLiteral("osd-level=0"),
        QStringLiteral("terminal=no"),
        // Stay loaded at the end and when idle; unpaused seeks play on.
        QStringLiteral("idle=yes"),
        QStringLiteral("keep-open=yes"),
        QStringLiteral("keep-open-pause=no"),
        QStringLiteral("hr-seek=yes"),
        // Work without a sound device and without a GPU. Never SDL (it took
        // Qt's X connection down) nor jack (it may try to start a server);
        // without a GPU OpenGL refuses the software renderer and x11 draws.
        QStringLiteral("audio-fallback-to-null=yes"),
        QStringLiteral("vo=gpu,x11,null"),
#ifdef Q_OS_LINUX
        QStringLiteral("ao=pipewire,pulse,alsa"),
        // Probing Vulkan without a GPU (Xvfb) can hang in the driver.
        QStringLiteral("gpu-api=opengl"),
#endif
        QStringLiteral("audio-client-name=Velmora"),
    };
}

MediaPlayer* MpvPlayerFactory::create(QWidget* parent)
{
    return new MpvPlayer(parent, extraOptions_, [this](QWidget* window) { tellMissingPlayer(window); });
}

} // namespace velmora
