#pragma once
#include <QString>

namespace velmora {

constexpr int kVkF9 = 120;
constexpr int kVkF10 = 121;

class KeyState {
public:
    virtual ~KeyState() = default;
    // True while the key (a Windows virtual-key code) is held down, whichever
    // window has the focus.
    virtual bool keyIsDown(int vk) = 0;

    // A form that marks with F9/F10 opens (begin) and closes (end); readers
    // that must ask the desktop for the keys do so only in between.
    virtual void beginMarking() {}
    virtual void endMarking() {}
    // The key the desktop put in place of `vk`, when it is not `vk` itself
    // (empty otherwise): the forms show it beside their mark buttons.
    virtual QString trigger(int vk) const
    {
        (void)vk;
        return {};
    }
    // A word for the forms when the keys work less widely than the user
    // would expect (only in the program's own windows); empty otherwise.
    virtual QString notice() const { return {}; }
};

} // namespace velmora
