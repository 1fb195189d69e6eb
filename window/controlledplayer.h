#pragma once
#include "platform/mediaplayer.h"

#include <QWidget>

class QLabel;
class QSlider;
class QTimer;
class QToolButton;

namespace velmora {

// A player with its controls, in one rectangle that a form places as one
// control: the player's own widget on top as the video area, then a seek bar,
// play/pause/stop buttons and the time. The controls only say what the user
// wants and are told the state through MediaPlayer; every call of the form
// passes on to the player unchanged.
class ControlledPlayer final : public QWidget, public MediaPlayer {
public:
    // The player comes from `bare`, as a child of this widget.
    ControlledPlayer(QWidget* parent, PlayerFactory& bare);

    QWidget* widget() override { return this; }
    bool setUrl(const QString& path) override { return player_->setUrl(path); }
    QString url() const override { return player_->url(); }
    bool play() override { return player_->play(); }
    bool pause() override { return player_->pause(); }
    bool stop() override { return player_->stop(); }
    double currentPosition() override { return player_->currentPosition(); }
    double positionAt(qint64 atMs) override { return player_->positionAt(atMs); }
    bool setCurrentPosition(double seconds) override { return player_->setCurrentPosition(seconds); }
    double duration() override { return player_->duration(); }
    double frameRate() override { return player_->frameRate(); }
    PlaybackState state() override { return player_->state(); }
    bool setSpeed(double rate) override { return player_->setSpeed(rate); }
    double speed() const override { return player_->speed(); }
    PlayerNotifier& notifier() override { return player_->notifier(); }
    bool playerMissing() const override { return player_->playerMissing(); }
    bool setSubtitleFile(const QString& path) override { return player_->setSubtitleFile(path); }
    bool reloadSubtitles() override { return player_->reloadSubtitles(); }
    bool setSubtitlesVisible(bool visible) override { return player_->setSubtitlesVisible(visible); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void layoutControls();
    void refresh();

    MediaPlayer* player_;
    QWidget* video_;
    QToolButton* playButton_;
    QToolButton* pauseButton_;
    QToolButton* stopButton_;
    QSlider* seekBar_;
    QLabel* timeText_;
    QTimer* refreshTimer_;
    bool updatingSeekBar_ = false;
};

// Hands out the players of `bare` with their controls around them.
class ControlledPlayerFactory final : public PlayerFactory {
public:
    explicit ControlledPlayerFactory(PlayerFactory& bare) : bare_(bare) {}
    MediaPlayer* create(QWidget* parent) override { return new ControlledPlayer(parent, bare_); }

private:
    PlayerFactory& bare_;
};

// "mm:ss", or "h:mm:ss" from an hour on; negative reads as 0.
QString playerTimeText(double seconds);

} // namespace velmora
