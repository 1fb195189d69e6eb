#pragma once
#include <QString>

class QWidget;

namespace velmora {

// What the forms ask of an embedded player. Calls are synchronous from the
// caller's point of view: a position read right after a command sees it.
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
    virtual bool setCurrentPosition(double seconds) = 0;

    // True once the player found it can play nothing at all (its playing
    // component is missing). The user has been told so by then: a form need
    // not blame the file.
    virtual bool playerMissing() const { return false; }
};

class PlayerFactory {
public:
    virtual ~PlayerFactory() = default;
    // The returned player's widget() is a child of `parent` and dies with it.
    virtual MediaPlayer* create(QWidget* parent) = 0;
};

} // namespace velmora
