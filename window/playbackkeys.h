#pragma once
#include <QString>
#include <functional>

class QComboBox;
class QWidget;

namespace velmora {

class MediaPlayer;

// What the playback keys do on a form, each through the form's own path.
struct PlaybackActions {
    // Space: play when paused or stopped, pause when playing.
    std::function<void()> playPause;
    // Ctrl+Left (-1) and Ctrl+Right (+1): back or on by five seconds.
    std::function<void(int direction)> jump;
    // Ctrl+Up and Ctrl+Down choose the next faster or slower item here.
    QComboBox* speed = nullptr;
};

// The keys of a form whose player has its own buttons only: play or pause
// the player, seek it by five seconds (never before the start), and step `speed`.
PlaybackActions playerActions(MediaPlayer& player, QComboBox* speed);

// The keys, as the player's tooltip lists them.
QString playbackKeysText();

// Gives `form` the playback keys while it is the active window. A text box
// keeps every key it uses itself (Space, Ctrl+arrows); a focused check box or
// choice keeps Space, the key a person works it with. `player` gets the keys
// as its tooltip.
void installPlaybackKeys(QWidget* form, QWidget* player, PlaybackActions actions);

} // namespace velmora
