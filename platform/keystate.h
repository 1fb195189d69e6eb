#pragma once

namespace velmora {

constexpr int kVkF9 = 120;
constexpr int kVkF10 = 121;

class KeyState {
public:
    virtual ~KeyState() = default;
    // True while the key (a Windows virtual-key code) is held down, whichever
    // window has the focus.
    virtual bool keyIsDown(int vk) = 0;
};

} // namespace velmora
