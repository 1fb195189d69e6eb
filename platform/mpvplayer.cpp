#include "platform/mpvplayer.h"

#include "platform/dialogs.h"
#include "platform/mpvloader.h"
#include "platform/x11video.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <initializer_list>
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
// How long a closing player waits for its video output to close.
constexpr int kVideoCloseWaitMs = 500;

using SteadyClock = std::chrono::steady_clock;
// libmpv takes 0.01..100; beyond these the sound is no use for timing.
constexpr double kMinSpeed = 0.25;
constexpr double kMaxSpeed = 4.0;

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

// Cores being shut down, each on a thread of its own: the program's exit
// waits a bounded time for them.
struct Teardowns {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

Teardowns& teardowns()
{
    // Never destroyed: a teardown may end after the static objects have gone.
    static auto* t = new Teardowns;
    return *t;
}

// libmpv's shutdown waits for its demuxer, and a demuxer stuck in a read (a
// stalled mount, a pipe nobody writes to) never comes back: the GUI thread
// hands the core over and goes on.
void destroyElsewhere(mpv_handle* core, std::unique_ptr<RestartStamper> stamper)
{
    {
        const std::lock_guard lock(teardowns().mutex);
        ++teardowns().count;
    }
    std::thread([core, stamper = std::move(stamper)]() mutable {
        mpv_terminate_destroy(core);
        stamper.reset(); // its thread ends on the core's shutdown
        Teardowns& t = teardowns();
        const std::lock_guard lock(t.mutex);
        --t.count;
        t.ended.notify_all();
    }).detach();
}

// The player's own view of its media, from the last setUrl on.
enum class Media {
    None, // nothing given, refused, failed or ended
    Opening, // loadfile sent, no verdict yet
    Open,
    Suspended, // libmpv went away with the media open: reopened on the next call
};

// What the last command asked for. Stopped is paused at 0 and lets a
// following seek to -1 read -1.
enum class Transport { Playing, Paused, Stopped };

class MpvPlayer final : public QWidget, public MediaPlayer {
public:
    using MissingNotice = std::function<void(QWidget* window)>;
    using CoreHook = std::function<void(mpv_handle*)>;
    MpvPlayer(QWidget* parent, const QStringList& options, MissingNotice missing, CoreHook coreHook);
    ~MpvPlayer() override;

    QWidget* widget() override { return this; }
    bool setUrl(const QString& path) override;
    QString url() const override { return url_; }
    bool play() override;
    bool pause() override;
    bool stop() override;
    double currentPosition() override;
    double positionAt(qint64 atMs) override;
    bool setCurrentPosition(double seconds) override;
    double duration() override { return media_ == Media::None ? 0 : duration_; }
    double frameRate() override
    {
        double fps = 0;
        if (!mpv_ || media_ == Media::None || mpv_get_property(mpv_, "container-fps", MPV_FORMAT_DOUBLE, &fps) < 0)
            return 0;
        return fps > 0 && fps < 1000 ? fps : 0;
    }
    PlaybackState state() override;
    bool setSpeed(double rate) override;
    double speed() const override;
    PlayerNotifier& notifier() override { return notifier_; }
    bool playerMissing() const override { return libraryMissing_; }
    bool setSubtitleFile(const QString& path) override;
    bool reloadSubtitles() override;
    bool setSubtitlesVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void wakeup(void* self);
    bool ensureCore();
    void destroyCore();
    void closeVideoOutput();
    bool resume();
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
    void noteSpan(SteadyClock::time_point at, double pos, double rate);
    bool paused() const { return transport_ != Transport::Playing; }
    void announce() { emit notifier_.changed(); }
    // Hands libmpv the subtitle file as a track of the open media, selected.
    void addSubtitleTrack();
    void showPictureForSubtitles();
    void commandAsync(std::initializer_list<const char*> args);

    QStringList options_;
    mpv_handle* mpv_ = nullptr;
    bool coreBroken_ = false; // mpv_create or mpv_initialize failed
    bool libraryMissing_ = false; // libmpv itself could not be opened
    MissingNotice missingNotice_;
    CoreHook coreHook_;
    std::vector<QPointer<QWindow>> watchedWindows_; // the native window libmpv draws into and its ancestors
    QPointer<QWindow> videoWindow_; // the native window libmpv draws into
    bool videoAttached_ = true; // libmpv may open its video output
    std::atomic<bool> drainQueued_{false};
    bool draining_ = false; // events are being handled further up the stack
    PlayerNotifier notifier_;

    QString url_;
    QString localPath_; // what libmpv was given for url_
    Media media_ = Media::None;
    Transport transport_ = Transport::Playing;
    int64_t entry_ = 0; // playlist entry of the current media
    double duration_ = 0; // 0: unknown
    std::optional<double> speed_; // set by setSpeed; otherwise libmpv's own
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
    // What the media did of late, for positionAt: from `at` on it stood at
    // `pos` and moved at `rate` (0 while a seek is under way).
    struct Span {
        SteadyClock::time_point at;
        double pos;
        double rate;
    };
    std::deque<Span> spans_;
    bool seekBurst_ = false; // the event loop has not run since the last seek
    std::optional<double> pendingSeek_; // applied once the file is open
    QString subtitlePath_; // the local SRT drawn over the picture; empty: none
    bool subtitleAdded_ = false; // libmpv holds it as a track of the open media
    bool subtitlesVisible_ = true;
};

MpvPlayer::MpvPlayer(QWidget* parent, const QStringList& options, MissingNotice missing, CoreHook coreHook)
    : QWidget(parent), options_(options), missingNotice_(std::move(missing)), coreHook_(std::move(coreHook))
{
    setObjectName(QStringLiteral("videoArea"));
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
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
        setAttribute(Qt::WA_NativeWindow);
        all << QStringLiteral("wid=%1").arg(static_cast<qint64>(winId()));
        // A video output opened on a window that is not on the screen yet
        // (a form still being built) may never show a picture: the picture
        // waits until the window has been exposed.
        videoWindow_ = windowHandle();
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
        for (QWidget* w = this; w; w = w->parentWidget()) {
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
    if (coreHook_)
        coreHook_(mpv_);
    mpv_observe_property(mpv_, 0, "duration", MPV_FORMAT_DOUBLE);
    restarts_ = 0;
    stamper_ = std::make_unique<RestartStamper>(mpv_);
    // Every open passes by this player first (see MPV_EVENT_HOOK).
    mpv_hook_add(mpv_, 0, "on_load", 0);
    mpv_set_wakeup_callback(mpv_, &MpvPlayer::wakeup, this);

    if (speed_)
        mpv_set_property_string(mpv_, "speed", QByteArray::number(*speed_, 'f', 6).constData());
    if (media_ == Media::Suspended) {
        // Back where the media was, in the same play state.
        media_ = Media::None;
        const double at = std::max(0.0, hold_ ? *hold_ : lastPos_);
        // Not a per-file pause option: it would undo a play() or pause()
        // made while the file is still opening.
        mpv_set_property_string(mpv_, "pause", paused() ? "yes" : "no");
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
    const bool open = media_ == Media::Open || media_ == Media::Opening;
    if (open && !hold_)
        hold_ = currentPosition();
    // After this returns no wakeup can be running or start.
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    closeVideoOutput();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        keepChildWindows(static_cast<unsigned long>(internalWinId()));
    destroyElsewhere(mpv_, std::move(stamper_));
    mpv_ = nullptr;
    clock_.reset();
    pendingSeek_.reset();
    if (open)
        media_ = Media::Suspended;
}

// The video output is closed here, while every window it draws on still
// exists: closed on the teardown thread after Qt had destroyed the player's
// window, an X video output still drew into it, and Xlib's default error
// handler ends the process. Bounded: a core that does not answer in time is
// left to the teardown thread as before.
void MpvPlayer::closeVideoOutput()
{
    // None opened from here on either: a file still opening would put one
    // on a window that is about to go.
    mpv_set_property_string(mpv_, "force-window", "no");
    mpv_set_property_string(mpv_, "vid", "no");
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kVideoCloseWaitMs) {
        char* vo = mpv_get_property_string(mpv_, "current-vo");
        if (!vo)
            return;
        mpv_free(vo);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool MpvPlayer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == videoWindow_ && !videoAttached_ && videoWindow_->isExposed()) {
        videoAttached_ = true;
        if (mpv_) {
            mpv_set_property_string(mpv_, "vid", "auto");
            showPictureForSubtitles();
        }
    }
    if (event->type() == QEvent::PlatformSurface && watched->isWindowType() &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        destroyCore();
    return QWidget::eventFilter(watched, event);
}

MpvPlayer::~MpvPlayer()
{
    // The controls around the player are half destroyed by now (this is their
    // child): nothing that happens from here on is news to them.
    QObject::disconnect(&notifier_, nullptr, nullptr, nullptr);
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
        if (media_ == Media::Opening && entry_ == 0)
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
        if (media_ == Media::Opening || media_ == Media::Open)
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
        if (media_ == Media::Open && !paused())
            startClock(hold_ ? *hold_ : std::max(0.0, timePos().value_or(0.0)), at.value_or(SteadyClock::now()));
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* pc = static_cast<const mpv_event_property*>(ev.data);
        if (qstrcmp(pc->name, "duration") == 0) {
            const double d = pc->format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(pc->data) : 0.0;
            if (d != duration_) {
                duration_ = d;
                announce();
            }
        }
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
    media_ = Media::Open;
    // A new media holds no track of ours yet.
    subtitleAdded_ = false;
    if (!subtitlePath_.isEmpty())
        addSubtitleTrack();
    double d = 0;
    if (mpv_get_property(mpv_, "duration", MPV_FORMAT_DOUBLE, &d) >= 0)
        duration_ = d;
    if (pendingSeek_) {
        const double t = *pendingSeek_;
        pendingSeek_.reset();
        const bool noPosition = transport_ == Transport::Stopped && hold_ && *hold_ == -1;
        holdAt(clampToMedia(t));
        if (noPosition)
            hold_ = -1.0;
    }
    announce();
}

// The media is gone (refused, failed or ended by us).
void MpvPlayer::endMedia()
{
    media_ = Media::None;
    pendingSeek_.reset();
    hold_.reset();
    clock_.reset();
    restartSeen_ = true;
    announce();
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
    noteSpan(seekSent_, seconds, 0);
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
    noteSpan(zero, from, clock_->speed);
}

void MpvPlayer::noteSpan(SteadyClock::time_point at, double pos, double rate)
{
    // A restart stamped before the last span is still the media's latest word.
    while (!spans_.empty() && spans_.back().at > at)
        spans_.pop_back();
    spans_.push_back(Span{at, pos, rate});
    // A second back is all that is asked for; the span in force then stays.
    const SteadyClock::time_point horizon = at - std::chrono::milliseconds(1500);
    while (spans_.size() > 1 && spans_[1].at <= horizon)
        spans_.pop_front();
}

double MpvPlayer::positionAt(qint64 atMs)
{
    const double now = currentPosition();
    if (paused() || media_ != Media::Open)
        return now;
    const SteadyClock::time_point at{std::chrono::milliseconds(atMs)};
    if (spans_.empty() || (!clock_ && !hold_)) {
        // libmpv's own word: run it back by the time since.
        const double back = std::chrono::duration<double>(SteadyClock::now() - at).count() * playbackSpeed();
        return std::max(0.0, now - std::max(0.0, back));
    }
    // A key's time is a whole millisecond: a span that began within it (a
    // seek in the same millisecond) was already in force.
    const SteadyClock::time_point msEnd = at + std::chrono::milliseconds(1);
    auto it = std::lower_bound(spans_.begin(), spans_.end(), msEnd,
                               [](const Span& s, SteadyClock::time_point t) { return s.at < t; });
    // Older than every span kept: where the oldest began.
    if (it == spans_.begin())
        return spans_.front().pos;
    const Span& span = *std::prev(it);
    double pos = span.pos + std::max(0.0, std::chrono::duration<double>(at - span.at).count()) * span.rate;
    if (duration_ > 0)
        pos = std::min(pos, duration_);
    return std::max(0.0, pos);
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
            noteSpan(now, *t, clock_->speed);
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
    media_ = Media::Opening;
    return true;
}

bool MpvPlayer::setUrl(const QString& path)
{
    url_ = path;
    drainEvents();
    endMedia();
    localPath_.clear();
    transport_ = Transport::Playing;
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
    while (media_ == Media::Opening && mpv_) {
        const qint64 left = kVerdictTimeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        const mpv_event* ev = mpv_wait_event(mpv_, left / 1000.0);
        if (ev->event_id != MPV_EVENT_NONE)
            handleEvent(*ev);
    }
    draining_ = false;
    announce();
    // A file still loading after the wait is given the benefit of the doubt.
    return media_ == Media::Open || media_ == Media::Opening;
}

// Brings libmpv back after Qt took its window away, then handles what it
// has to say. False when libmpv cannot run here.
bool MpvPlayer::resume()
{
    if (media_ == Media::Suspended)
        ensureCore();
    drainEvents();
    return !coreBroken_;
}

PlaybackState MpvPlayer::state()
{
    if (media_ == Media::None)
        return PlaybackState::NoMedia;
    switch (transport_) {
    case Transport::Playing:
        return PlaybackState::Playing;
    case Transport::Paused:
        return PlaybackState::Paused;
    case Transport::Stopped:
        break;
    }
    return PlaybackState::Stopped;
}

bool MpvPlayer::play()
{
    resume();
    const bool loaded = media_ == Media::Open;
    if (!mpv_ || (!loaded && media_ != Media::Opening))
        return false;
    if (loaded && eofReached())
        holdAt(0);
    const bool wasPaused = paused();
    transport_ = Transport::Playing;
    if (hold_) {
        // Stopped without a position: from the start, also for reads in
        // this burst of calls.
        if (*hold_ < 0)
            hold_ = target_ = 0.0;
        // Bounds the wait for a restart still to come.
        holdClock_.start();
    }
    // Taken before the command: the core may keep the call waiting for a few
    // milliseconds on a busy machine, while the key that follows the play is
    // timed by the clock alone.
    const SteadyClock::time_point asked = SteadyClock::now();
    mpv_set_property_string(mpv_, "pause", "no");
    // Restarted while paused: the media moves from the play on. Otherwise the
    // clock starts with the restart.
    if (wasPaused && loaded && hold_ && restartSeen_)
        startClock(*hold_, asked);
    announce();
    return true;
}

bool MpvPlayer::pause()
{
    if (!resume())
        return false;
    if (media_ == Media::Open || media_ == Media::Opening)
        hold_ = currentPosition();
    clock_.reset();
    // A pause after stop() keeps the media stopped.
    if (transport_ == Transport::Playing)
        transport_ = Transport::Paused;
    if (mpv_)
        mpv_set_property_string(mpv_, "pause", "yes");
    announce();
    return true;
}

bool MpvPlayer::stop()
{
    if (!resume())
        return false;
    transport_ = Transport::Stopped;
    clock_.reset();
    if (mpv_)
        mpv_set_property_string(mpv_, "pause", "yes");
    target_ = 0;
    if (media_ == Media::Open) {
        holdAt(0);
    } else if (media_ == Media::Opening) {
        pendingSeek_ = 0.0;
        hold_ = 0.0;
    }
    announce();
    return true;
}

bool MpvPlayer::setCurrentPosition(double seconds)
{
    if (!resume())
        return false;
    if (transport_ == Transport::Stopped && seconds == -1) {
        // Stopped without a position: the media waits at 0, reads -1.
        hold_ = -1.0;
        target_ = -1;
        announce();
        return true;
    }
    if (transport_ == Transport::Stopped)
        transport_ = Transport::Paused;
    if (media_ != Media::Open) {
        target_ = clampToMedia(seconds);
        if (media_ == Media::Opening) {
            pendingSeek_ = target_;
            hold_ = target_;
        }
        announce();
        return true;
    }
    holdAt(clampToMedia(seconds));
    announce();
    return true;
}

double MpvPlayer::currentPosition()
{
    resume();
    const bool loaded = media_ == Media::Open;
    // Reads in the same burst of calls as a seek see its target, even when
    // a busy machine let libmpv restart in between.
    if (clock_ && !paused() && loaded)
        return seekBurst_ ? target_ : clockPosition();
    if (hold_) {
        if (paused() || !loaded)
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
    if (!loaded)
        return target_;
    if (const std::optional<double> t = timePos())
        lastPos_ = *t;
    return lastPos_;
}

void MpvPlayer::commandAsync(std::initializer_list<const char*> args)
{
    std::vector<const char*> cmd(args);
    cmd.push_back(nullptr);
    // Not waited for: libmpv reads the file on its own thread.
    mpv_command_async(mpv_, 0, cmd.data());
}

void MpvPlayer::addSubtitleTrack()
{
    showPictureForSubtitles();
    if (!mpv_ || media_ != Media::Open || subtitlePath_.isEmpty())
        return;
    const QByteArray file = subtitlePath_.toUtf8();
    // The media's own choice of subtitles is "none" (sid=no): this one is
    // chosen explicitly.
    commandAsync({"sub-add", file.constData(), "select"});
    mpv_set_property_string(mpv_, "sub-visibility", subtitlesVisible_ ? "yes" : "no");
    subtitleAdded_ = true;
}

// An audio file has no picture to carry the subtitles: libmpv then draws
// them on a black one of its own. Not before the window is on the screen
// (see ensureCore).
void MpvPlayer::showPictureForSubtitles()
{
    if (mpv_)
        mpv_set_property_string(mpv_, "force-window", videoAttached_ && !subtitlePath_.isEmpty() ? "yes" : "no");
}

bool MpvPlayer::setSubtitleFile(const QString& path)
{
    const QString local = path.isEmpty() ? QString() : localMediaPath(path);
    if (!path.isEmpty() && local.isEmpty())
        return false;
    resume();
    if (mpv_ && subtitleAdded_)
        commandAsync({"sub-remove"});
    subtitleAdded_ = false;
    subtitlePath_ = local;
    addSubtitleTrack();
    return true;
}

bool MpvPlayer::reloadSubtitles()
{
    if (subtitlePath_.isEmpty())
        return false;
    resume();
    if (!mpv_ || media_ != Media::Open)
        return true; // read when the media opens
    if (!subtitleAdded_)
        addSubtitleTrack();
    else
        commandAsync({"sub-reload"});
    return true;
}

bool MpvPlayer::setSubtitlesVisible(bool visible)
{
    subtitlesVisible_ = visible;
    if (mpv_)
        mpv_set_property_string(mpv_, "sub-visibility", visible ? "yes" : "no");
    return true;
}

bool MpvPlayer::setSpeed(double rate)
{
    if (!std::isfinite(rate) || rate < kMinSpeed || rate > kMaxSpeed)
        return false;
    resume();
    // The clock keeps its reading and runs at the new rate from now on.
    if (clock_ && !paused() && media_ == Media::Open) {
        const double at = clockPosition();
        clock_ = Clock{at, SteadyClock::now(), rate};
        noteSpan(clock_->zero, at, rate);
    }
    speed_ = rate;
    if (mpv_)
        mpv_set_property_string(mpv_, "speed", QByteArray::number(rate, 'f', 6).constData());
    announce();
    return true;
}

double MpvPlayer::speed() const
{
    if (speed_)
        return *speed_;
    double rate = 1;
    if (mpv_ && mpv_get_property(mpv_, "speed", MPV_FORMAT_DOUBLE, &rate) >= 0 && rate > 0)
        return rate;
    return 1;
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
        // Nor any file that merely lies beside it: an old subtitle file would
        // run over the video being timed, or show the very sentence to be
        // typed by ear; an audio track, fonts or a cover would be stray too.
        QStringLiteral("sub-auto=no"),
        QStringLiteral("audio-file-auto=no"),
        QStringLiteral("cover-art-auto=no"),
        QStringLiteral("autoload-files=no"),
        // A subtitle track inside the media would give the sentence away as well.
        QStringLiteral("sid=no"),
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
        // A slower speed stretches the sound in time and keeps its pitch.
        QStringLiteral("audio-pitch-correction=yes"),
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

bool waitForPlayerTeardowns(int timeoutMs)
{
    Teardowns& t = teardowns();
    std::unique_lock lock(t.mutex);
    return t.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return t.count == 0; });
}

MediaPlayer* MpvPlayerFactory::create(QWidget* parent)
{
    return new MpvPlayer(
        parent, extraOptions_, [this](QWidget* window) { tellMissingPlayer(window); }, coreHook_);
}

} // namespace velmora
