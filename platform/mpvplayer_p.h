#pragma once
#include "platform/mediaplayer.h"
#include "platform/restartclock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

struct mpv_event;
struct mpv_handle;

namespace velmora {

// The MediaPlayer over one libmpv session: the core and its events, and the
// commands. Only MpvPlayerFactory (mpvplayer.h) makes it; its promises are
// written there.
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
    double frameRate() override;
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

    static void wakeup(void* self);
    bool ensureCore();
    void destroyCore();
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
    // While playing, the position (see clockPosition()); what the media did
    // of late, for positionAt.
    RestartClock clock_;
    bool seekBurst_ = false; // the event loop has not run since the last seek
    std::optional<double> pendingSeek_; // applied once the file is open
    QString subtitlePath_; // the local SRT drawn over the picture; empty: none
    bool subtitleAdded_ = false; // libmpv holds it as a track of the open media
    bool subtitlesVisible_ = true;
};

} // namespace velmora
