#pragma once
#include "platform/appfolder.h"
#include "platform/dialogs.h"
#include "platform/keystate.h"
#include "platform/lastfolders.h"
#include "platform/mediaplayer.h"
#include "platform/settings.h"

namespace velmora {

// Everything a form reaches outside itself; the program hands it the real
// ones, tests hand it fakes.
struct Services {
    PlayerFactory& players;
    Dialogs& dialogs;
    KeyState& keys;
    AppFolder& folder;
    LastFolders& lastFolders;
    Settings& settings;
};

} // namespace velmora
