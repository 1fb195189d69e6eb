#include "window/hotkeys.h"

#include "platform/keystate.h"

#include <QPushButton>

namespace velmora {

void pollHotkeys(KeyState& keys, const QPushButton* f9Button, const std::function<void()>& f9Action,
                 const QPushButton* f10Button, const std::function<void()>& f10Action)
{
    if (keys.keyIsDown(kVkF9) && f9Button->isEnabled())
        f9Action();
    if (keys.keyIsDown(kVkF10) && f10Button->isEnabled())
        f10Action();
}

} // namespace velmora
