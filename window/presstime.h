#pragma once
#include <QHash>
#include <QObject>
#include <QtGlobal>

class QAbstractButton;

namespace velmora {

// When mark buttons were pressed: a mouse click comes with the release and a
// Space with its release too, but a mark belongs to the moment of the press.
// The press is timed as it reaches the button: the event's own stamp is not
// kept by every source of events (test tools make them up).
class PressTimes final : public QObject {
public:
    using QObject::QObject;
    void watch(QAbstractButton* button);
    // The steady time (steadyNowMs) of the press that led to the click now
    // running; now for a click with no press (a screen reader's action, a
    // call from code), or a press older than a player can look back.
    qint64 take(const QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<const QObject*, qint64> pressed_;
};

} // namespace velmora
