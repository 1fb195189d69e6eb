#pragma once
#include <functional>

class QPushButton;

namespace velmora {

class KeyState;

// One tick of F9/F10 polling: F9 runs `f9Action` when its button is enabled
// (visible or not), then F10 likewise, seeing what F9 left.
void pollHotkeys(KeyState& keys, const QPushButton* f9Button, const std::function<void()>& f9Action,
                 const QPushButton* f10Button, const std::function<void()>& f10Action);

} // namespace velmora
