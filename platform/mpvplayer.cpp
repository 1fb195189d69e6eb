#include "platform/mpvplayer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include <mpv/client.h>

namespace velmora {

namespace {

// How long setUrl waits for libmpv to accept or refuse a file.
constexpr int kVerdictTimeoutMs = 5000;
// A seek while playing is reported as its target until playback has
// restarted there; this bounds the wait if the restart never comes.
constexpr int kHoldLimitMs = 2000;
// Below this height the player shows its controls only.
constexpr int kMinVideoHeight = 60;

QString positionText(double seconds)
{
    if (!(seconds > 0))
        seconds = 0;
    const qint64 s = static_cast<qint64>(seconds);
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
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

class MpvPlayer final : public QWidget, public MediaPlayer {
public:
    MpvPlayer(QWidget* parent, const QStringList& options);
    ~MpvPlayer() override;

    QWidget* widget() override { return this; }
    bool setUrl(const QString& path) override;
    QString url() const override { return url_; }
    bool play() override;
    bool pause() override;
    bool stop() override;
    double currentPosition() override;
    bool setCurrentPosition(double seconds) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static void wakeup(void* self);
    void drainEvents();
    void handleEvent(const mpv_event& ev);
    void onFileLoaded();
    void unload();
    void endMedia();
    void holdAt(double seconds);
    double clampToMedia(double seconds) const;
    bool eofReached();
    std::optional<double> timePos();
    void layoutControls();
    void refreshControls();

    mpv_handle* mpv_ = nullptr;
    std::atomic<bool> drainQueued_{false};

    QWidget* video_ = nullptr;
    QToolButton* playButton_ = nullptr;
    QToolButton* pauseButton_ = nullptr;
    QToolButton* stopButton_ = nullptr;
    QSlider* seekBar_ = nullptr;
    QLabel* timeText_ = nullptr;
    QTimer* uiTimer_ = nullptr;
    bool updatingSeekBar_ = false;

    QString url_;
    bool loading_ = false;        // loadfile sent, no verdict yet
    bool loaded_ = false;         // the current media is open
    int64_t entry_ = 0;           // playlist entry of the current media
    bool paused_ = false;
    bool stopped_ = false;        // stop() was the last command
    double duration_ = 0;         // 0: unknown
    double target_ = 0;           // last seek target, reported while nothing is open
    double lastPos_ = 0;
    std::optional<double> hold_;  // reported instead of time-pos
    bool restartSeen_ = true;     // playback restarted after the last seek
    QElapsedTimer holdClock_;
    std::optional<double> pendingSeek_;  // applied once the file is open
};

MpvPlayer::MpvPlayer(QWidget* parent, const QStringList& options) : QWidget(parent)
{
    setObjectName(QStringLiteral("MediaPlayer1"));

    video_ = new QWidget(this);
    video_->setObjectName(QStringLiteral("videoArea"));
    video_->setAttribute(Qt::WA_DontCreateNativeAncestors);
    video_->setAttribute(Qt::WA_NativeWindow);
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
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    playButton_ = makeButton("playButton", QStringLiteral("播放"), QStyle::SP_MediaPlay);
    pauseButton_ = makeButton("pauseButton", QStringLiteral("暂停"), QStyle::SP_MediaPause);
    stopButton_ = makeButton("stopButton", QStringLiteral("停止"), QStyle::SP_MediaStop);
    connect(playButton_, &QToolButton::clicked, this, [this] { play(); });
    connect(pauseButton_, &QToolButton::clicked, this, [this] { pause(); });
    connect(stopButton_, &QToolButton::clicked, this, [this] { stop(); });

    seekBar_ = new QSlider(Qt::Horizontal, this);
    seekBar_->setObjectName(QStringLiteral("seekBar"));
    seekBar_->setAccessibleName(QStringLiteral("播放位置"));
    seekBar_->setFocusPolicy(Qt::NoFocus);
    seekBar_->setRange(0, 0);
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

    mpv_ = mpv_create();
    if (!mpv_) {
        qWarning("libmpv: mpv_create failed (is LC_NUMERIC \"C\"?)");
        refreshControls();
        return;
    }
    QStringList all = MpvPlayerFactory::defaultOptions();
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform == QLatin1String("windows")) {
        all << QStringLiteral("wid=%1").arg(static_cast<qint64>(video_->winId()));
    } else if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        all << QStringLiteral("vo=null");
    }
    all << options;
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
        refreshControls();
        return;
    }
    mpv_observe_property(mpv_, 0, "duration", MPV_FORMAT_DOUBLE);
    mpv_set_wakeup_callback(mpv_, &MpvPlayer::wakeup, this);
    refreshControls();
}

MpvPlayer::~MpvPlayer()
{
    if (mpv_) {
        // After this returns no wakeup can be running or start.
        mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
    }
}

// Called on a libmpv thread: ask the GUI thread to drain, once.
void MpvPlayer::wakeup(void* self)
{
    auto* p = static_cast<MpvPlayer*>(self);
    if (p->drainQueued_.exchange(true))
        return;
    QMetaObject::invokeMethod(p, [p] { p->drainQueued_ = false; p->drainEvents(); }, Qt::QueuedConnection);
}

void MpvPlayer::drainEvents()
{
    if (!mpv_)
        return;
    for (;;) {
        const mpv_event* ev = mpv_wait_event(mpv_, 0);
        if (ev->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*ev);
        if (!mpv_)
            break;
    }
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
    case MPV_EVENT_PLAYBACK_RESTART:
        restartSeen_ = true;
        break;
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
        char* type = mpv_get_property_string(mpv_, QByteArray("track-list/" + QByteArray::number(i) + "/type").constData());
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

bool MpvPlayer::setUrl(const QString& path)
{
    url_ = path;
    drainEvents();
    endMedia();
    stopped_ = false;
    paused_ = false;
    duration_ = 0;
    target_ = 0;
    lastPos_ = 0;
    if (!mpv_)
        return false;
    const QString local = localMediaPath(path);
    if (local.isEmpty()) {
        unload();
        return false;
    }

    mpv_set_property_string(mpv_, "pause", "no");
    const QByteArray file = local.toUtf8();
    const char* cmd[] = {"loadfile", file.constData(), "replace", nullptr};
    mpv_node result;
    if (mpv_command_ret(mpv_, cmd, &result) < 0) {
        unload();
        return false;
    }
    entry_ = 0;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 && result.u.list->values[i].format == MPV_FORMAT_INT64)
                entry_ = result.u.list->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);
    loading_ = true;

    // Wait for the verdict, handling nothing but this player's own events.
    QElapsedTimer clock;
    clock.start();
    while (loading_ && mpv_) {
        const qint64 left = kVerdictTimeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        const mpv_event* ev = mpv_wait_event(mpv_, left / 1000.0);
        if (ev->event_id != MPV_EVENT_NONE)
            handleEvent(*ev);
    }
    refreshControls();
    // A file still loading after the wait is given the benefit of the doubt.
    return loaded_ || loading_;
}

bool MpvPlayer::play()
{
    drainEvents();
    if (!mpv_ || (!loaded_ && !loading_))
        return false;
    stopped_ = false;
    if (loaded_ && eofReached())
        holdAt(0);
    if (hold_) {
        if (*hold_ < 0)
            hold_ = 0.0;
        // From here the hold lasts until playback has moved past it.
        holdClock_.start();
    }
    paused_ = false;
    mpv_set_property_string(mpv_, "pause", "no");
    refreshControls();
    return true;
}

bool MpvPlayer::pause()
{
    drainEvents();
    if (!mpv_)
        return false;
    if (loaded_)
        hold_ = currentPosition();
    paused_ = true;
    mpv_set_property_string(mpv_, "pause", "yes");
    refreshControls();
    return true;
}

bool MpvPlayer::stop()
{
    drainEvents();
    if (!mpv_)
        return false;
    paused_ = true;
    mpv_set_property_string(mpv_, "pause", "yes");
    target_ = 0;
    if (loaded_)
        holdAt(0);
    else if (loading_)
        pendingSeek_ = 0.0, hold_ = 0.0;
    stopped_ = true;
    refreshControls();
    return true;
}

bool MpvPlayer::setCurrentPosition(double seconds)
{
    drainEvents();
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
    drainEvents();
    if (hold_) {
        if (paused_ || !loaded_)
            return *hold_;
        const std::optional<double> t = timePos();
        const bool arrived = restartSeen_ && t && *t >= *hold_ - 0.05 && *t < *hold_ + 1.0;
        if (!arrived && holdClock_.elapsed() < kHoldLimitMs)
            return *hold_;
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

MpvPlayerFactory::MpvPlayerFactory(QStringList extraOptions) : extraOptions_(std::move(extraOptions)) {}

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
        // Work without a sound device and without a GPU; never vo=sdl.
        QStringLiteral("audio-fallback-to-null=yes"),
        QStringLiteral("vo=gpu,x11,null"),
        QStringLiteral("audio-client-name=Velmora"),
    };
}

MediaPlayer* MpvPlayerFactory::create(QWidget* parent) { return new MpvPlayer(parent, extraOptions_); }

} // namespace velmora
