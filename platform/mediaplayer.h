#pragma once
#include <QObject>
#include <QString>
#include <QtGlobal>

class QWidget;

namespace velmora {

enum class PlaybackState {
    NoMedia, // nothing loaded, or the last setUrl was refused
    Stopped, // loaded, at the start after stop()
    Paused,
    Playing, // also at the end of the media, which stays loaded
};

// Tells whoever shows the player (its controls) that the state, the
// duration, the media, the speed or the position by a seek has changed.
// The position moving by playback is not announced: read it when needed.
class PlayerNotifier final : public QObject {
    Q_OBJECT
signals:
    void changed();
};

// What the forms ask of an embedded player. Calls are synchronous from the
// caller's point of view: a position read right after a command sees it.
//
// Every implementation, the fakes of the tests included, keeps these:
// - url() is the text last given to setUrl, also when it was refused.
// - A refused media unloads what played before. Without a loaded media
//   (state NoMedia), currentPosition() is the last seek target since setUrl
//   (0 if none), clamped like a seek of a media of unknown length; play()
//   fails; pause(), stop() and seeks succeed.
// - currentPosition() right after a seek is the target clamped to
//   0..duration() (no upper bound while the duration is unknown); while
//   paused it stays put until the next play or seek.
// - stop() pauses at 0, and a seek to -1 right after stop() reads -1 (state
//   Stopped) until the next play(), which starts from 0.
// - At the end the media stays loaded; play() there starts again from 0.
// - Positions, marks and the duration are media time whatever the speed.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    // The widget to place on the form (owned by the form's widget tree).
    virtual QWidget* widget() = 0;

    // Loads the media and starts it playing. Returns false when the file
    // cannot be opened or is not a local file. url() gives back `path` either way.
    virtual bool setUrl(const QString& path) = 0;
    virtual QString url() const = 0;

    virtual bool play() = 0;
    virtual bool pause() = 0;
    // Keeps the media loaded at position 0.
    virtual bool stop() = 0;

    virtual double currentPosition() = 0;
    // Where the media was at `atMs` on the steady clock (steadyNowMs() of
    // platform/keystate.h), for a time up to a second ago: while playing,
    // the playing clock run back or forward to that time at the speed of
    // the moment; paused, the paused position; stopped without a position,
    // -1. Without a better answer, the current position.
    virtual double positionAt(qint64 atMs)
    {
        (void)atMs;
        return currentPosition();
    }
    virtual bool setCurrentPosition(double seconds) = 0;

    // The media's length in seconds, 0 while unknown or without media.
    virtual double duration() = 0;
    virtual PlaybackState state() = 0;

    // Playback rate with the pitch kept (1 is normal). It stays across
    // media; values outside 0.25..4 or not finite are refused.
    virtual bool setSpeed(double rate) = 0;
    virtual double speed() const = 0;

    virtual PlayerNotifier& notifier() = 0;

    // True once the player found it can play nothing at all (its playing
    // component is missing). The user has been told so by then: a form need
    // not blame the file.
    virtual bool playerMissing() const { return false; }

    // Frames a second of the media's video; 0 for sound alone or unknown.
    virtual double frameRate() { return 0; }

    // Subtitles drawn over the picture from an SRT file (UTF-8), as a
    // viewer's player draws them; an empty path takes them away. The file
    // stays with the player across media. False when this player cannot
    // show subtitles (the default).
    virtual bool setSubtitleFile(const QString& path)
    {
        (void)path;
        return false;
    }
    // Reads the subtitle file again after it has changed, without waiting
    // for the player to have done so.
    virtual bool reloadSubtitles() { return false; }
    // Shows or hides the subtitles (shown unless told otherwise).
    virtual bool setSubtitlesVisible(bool visible)
    {
        (void)visible;
        return false;
    }
};

class PlayerFactory {
public:
    virtual ~PlayerFactory() = default;
    // The returned player's widget() is a child of `parent` and dies with it.
    virtual MediaPlayer* create(QWidget* parent) = 0;
};

} // namespace velmora
