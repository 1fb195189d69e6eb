#pragma once
#include <QObject>
#include <QString>
#include <QtGlobal>

class QInputEvent;

namespace velmora {

constexpr int kVkF9 = 120;
constexpr int kVkF10 = 121;

// Milliseconds of the steady clock that key times and the player's "position
// at a time" share: the system's monotonic clock (CLOCK_MONOTONIC on Linux,
// which std::chrono::steady_clock and QElapsedTimer read too). Only
// differences mean anything.
qint64 steadyNowMs();

// Maps the times of another millisecond clock (the X server's, a desktop's,
// Qt's event times) onto the steady clock. An event cannot arrive before it
// happened, so the least lag between a stamp and its arrival is the offset
// plus the shortest delivery; the least of the last minute is kept, so a
// clock that drifts is followed. A stamp that would put an event after its
// arrival, or more than a second before it, starts the mapping afresh (the
// other clock jumped or wrapped).
class ClockMapping {
public:
    // The steady time of `stamp`, an event that arrived at `arrivedMs`.
    // `rebase`: a lag far from the kept one restarts the mapping; a caller
    // that measures the offset itself on such a lag passes false.
    qint64 map(qint64 stamp, qint64 arrivedMs, bool rebase = true);
    // Starts from an offset measured by a round trip: the other clock read
    // `stamp` between `beforeMs` and `afterMs`.
    void measure(qint64 stamp, qint64 beforeMs, qint64 afterMs);
    bool known() const { return known_; }
    // Steady time minus the other clock's, as kept now.
    qint64 offset() const { return offset_; }

private:
    bool known_ = false;
    qint64 offset_ = 0; // the least of `current_` and `previous_`
    qint64 current_ = 0;
    qint64 previous_ = 0;
    qint64 since_ = 0; // when `current_` began
};

// The steady time of a Qt input event, from its own timestamp (the window
// system's event time) through one ClockMapping for all of Qt's events.
qint64 eventSteadyMs(const QInputEvent& event);

// Tells the forms of each key-down as it arrives.
class KeyNotifier final : public QObject {
    Q_OBJECT
signals:
    // `vk` went down at steady time `atMs` (see KeyState).
    void keyDown(int vk, qint64 atMs);
};

// A key reader. Keys are Windows virtual-key codes (kVkF9, kVkF10).
//
// Key-downs: notifier() tells of each press of F9/F10 once, however long the
// key is held (a held key and the keyboard's auto-repeat give no second one),
// on the GUI thread as soon as the reader learns of it. Its time is when the
// key went down, in steady-clock milliseconds (steadyNowMs): the X server's
// event time, the portal's timestamp or the Qt event's time, each mapped onto
// the steady clock by a ClockMapping; a reader that can only poll gives the
// time of the poll that first saw the key down. The time is never later than
// the moment the form is told.
class KeyState {
public:
    virtual ~KeyState() = default;
    // True while the key is held down, whichever window has the focus.
    virtual bool keyIsDown(int vk) = 0;

    // A form that marks with F9/F10 opens (begin) and closes (end); readers
    // that must ask the desktop for the keys, or poll them, do so only in between.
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

    KeyNotifier& notifier() { return notifier_; }

protected:
    void keyWentDown(int vk, qint64 atMs) { emit notifier_.keyDown(vk, atMs); }

private:
    KeyNotifier notifier_;
};

} // namespace velmora
