#pragma once
#include "platform/mediaplayer.h"

#include <QStringList>
#include <functional>

struct mpv_handle;

namespace velmora {

class Dialogs;

// Creates libmpv-backed players. `extraOptions` ("name=value") are applied
// to every player, after the program's own (tests use ao=null, vo=...).
//
// On top of MediaPlayer's promises:
// - setUrl accepts only the absolute path of an existing local regular file;
//   anything else (empty, relative, "http://...", "edl://...", a folder) is
//   refused without reaching libmpv. A file libmpv cannot play (unknown
//   format, no audio and no video track, a playlist) is refused too: setUrl
//   waits for the verdict (a few ms; at most 5 s, after which it answers true
//   and lets the file go on loading).
// - widget() is the video area only; the program puts controls around it
//   (ControlledPlayerFactory).
// - libmpv starts with the first setUrl; from then on the video area is a
//   native window (Qt then makes the form's other widgets native too).
//   If Qt destroys that window (the form closes, or the player moves to
//   another window), libmpv is shut down first; a player that lives on
//   reopens its media at the same place on its next call. libmpv is shut
//   down on a thread of its own (see waitForPlayerTeardowns).
// - Without libmpv every setUrl fails and playerMissing() is true; the first
//   player to find that out shows kMissingPlayerText through `notices` (when
//   given), once for all players of this factory.
// Waits until every player core that was shut down has ended, or
// `timeoutMs` has passed; true when none is left. For the program's exit: a
// core is shut down on a thread of its own, and one stuck in a read may
// never end.
bool waitForPlayerTeardowns(int timeoutMs);

class MpvPlayerFactory final : public PlayerFactory {
public:
    explicit MpvPlayerFactory(QStringList extraOptions = {}, Dialogs* notices = nullptr);
    MediaPlayer* create(QWidget* parent) override;

    // The options every player gets before `extraOptions`.
    static QStringList defaultOptions();

    // Called with every libmpv core once it has started, for tests that must
    // reach it (e.g. to make it hang).
    void setCoreHook(std::function<void(mpv_handle*)> hook) { coreHook_ = std::move(hook); }

    static const QString kMissingPlayerText;

private:
    void tellMissingPlayer(QWidget* window);

    QStringList extraOptions_;
    Dialogs* notices_ = nullptr;
    bool missingTold_ = false;
    std::function<void(mpv_handle*)> coreHook_;
};

} // namespace velmora
