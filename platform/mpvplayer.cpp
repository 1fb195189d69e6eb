#include "platform/mpvplayer_p.h"

#include "platform/mpvloader.h"
#include "platform/mpvplayer.h"
#include "platform/mpvteardown.h"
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
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include <mpv/client.h>

namespace velmora {

namespace {

// How long setUrl waits for libmpv to accept or refuse a file.
constexpr int kVerdictTimeoutMs = 5000;
// A seek while playing is reported as its target until playback has
// restarted there; this bounds the wait if the restart never comes.
constexpr int kHoldLimitMs = 2000;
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

} // namespace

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
            clock_.stopRunning();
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
    closeVideoOutput(mpv_);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        keepChildWindows(static_cast<unsigned long>(internalWinId()));
    destroyElsewhere(mpv_, std::move(stamper_));
    mpv_ = nullptr;
    clock_.stopRunning();
    pendingSeek_.reset();
    if (open)
        media_ = Media::Suspended;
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
    clock_.stopRunning();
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
    if (!seekBurst_) {
        seekBurst_ = true;
        QMetaObject::invokeMethod(
            this, [this] { seekBurst_ = false; }, Qt::QueuedConnection);
    }
    seekSent_ = SteadyClock::now();
    holdClock_.start();
    clock_.standAt(seekSent_, seconds);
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
    clock_.start(from, zero, playbackSpeed());
}

double MpvPlayer::positionAt(qint64 atMs)
{
    const double now = currentPosition();
    if (paused() || media_ != Media::Open)
        return now;
    const std::chrono::milliseconds at(atMs);
    // libmpv's own word, run back by the time since.
    if (!clock_.hasSpans() || (!clock_.running() && !hold_)) {
        const SteadyClock::duration ago = SteadyClock::now() - SteadyClock::time_point(at);
        return positionRunBack(now, ago, playbackSpeed());
    }
    return clock_.positionAt(at, duration_);
}

// The clock's reading while time-pos agrees with it; when time-pos strays
// from it, the clock starts again from time-pos.
double MpvPlayer::clockPosition()
{
    const SteadyClock::time_point now = SteadyClock::now();
    double pos = clock_.reading(now, duration_);
    if (const std::optional<double> t = timePos()) {
        if (clock_.strays(*t, pos)) {
            clock_.start(*t, now, playbackSpeed());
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

double MpvPlayer::frameRate()
{
    double fps = 0;
    if (!mpv_ || media_ == Media::None || mpv_get_property(mpv_, "container-fps", MPV_FORMAT_DOUBLE, &fps) < 0)
        return 0;
    return fps > 0 && fps < 1000 ? fps : 0;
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
    clock_.stopRunning();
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
    clock_.stopRunning();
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
    if (clock_.running() && !paused() && loaded)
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
    if (clock_.running() && !paused() && media_ == Media::Open) {
        const double at = clockPosition();
        clock_.start(at, SteadyClock::now(), rate);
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

} // namespace velmora
