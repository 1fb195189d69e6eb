#pragma once
#include "platform/keystate.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <memory>

class QDBusArgument;
class QDBusMessage;
class QDBusServiceWatcher;

namespace velmora {

// One shortcut as the portal passes it: an id and its properties
// ("description", "preferred_trigger", "trigger_description").
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;
QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcut& shortcut);
// Registers the types above with QtDBus (once is enough, more is harmless).
void registerPortalTypes();

// The shortcut ids the program asks for, and the keys they stand for.
inline const QString kMarkStartShortcut = QStringLiteral("mark-start");
inline const QString kMarkEndShortcut = QStringLiteral("mark-end");

// True on a native Wayland session. Read from the environment: the program
// runs Qt on xcb there too, so the platform name does not tell.
bool isWaylandSession();

// F9 and F10 as global shortcuts of the desktop portal, for Wayland sessions
// where the X server does not see keys pressed in other programs' windows.
// Everything is asynchronous: the portal may show the user a dialog before it
// answers, and the program must not wait for that.
class PortalShortcuts final : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle, // no session
        Starting, // session requested or shortcuts being bound
        Active, // at least one key bound
        Declined, // the user or the desktop bound neither key
        Unavailable // no portal, or it has no global shortcuts, or it went away
    };

    explicit PortalShortcuts(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~PortalShortcuts() override;

    // Opens a session and asks for F9 and F10; `stop` closes it.
    void start();
    void stop();

    State state() const { return state_; }
    bool isDown(int vk) const { return held_.contains(vk); }
    bool isBound(int vk) const { return triggers_.contains(vk); }
    // What the desktop says triggers the key ("F9", "Ctrl+M", ...), empty when unbound.
    QString trigger(int vk) const { return triggers_.value(vk); }

signals:
    void stateChanged(velmora::PortalShortcuts::State state);
    void keyChanged(int vk, bool down);
    // A bound key went down at `atMs` on the steady clock: the portal's
    // timestamp mapped onto it. Once a press, like keyChanged.
    void keyPressed(int vk, qint64 atMs);

private slots:
    void onResponse(uint response, const QVariantMap& results, const QDBusMessage& message);
    void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);
    void onDeactivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                       const QVariantMap& options);
    void onPortalGone();

private:
    enum class Pending { CreateSession, BindShortcuts };
    // A request the portal has yet to answer, and the start() it belongs to.
    struct Request {
        Pending what;
        int attempt;
    };

    QString requestPath(const QString& token) const;
    void call(Pending what, const QString& method, const QList<QVariant>& args, const QString& token);
    bool watchRequest(const QString& path, Request request);
    void unwatchRequest(const QString& path);
    void unwatchAll();
    void closeSession(const QString& session);
    void bind();
    void setState(State s);
    void disconnectKeySignals();
    void releaseAll();
    void setHeld(int vk, bool down, qint64 atMs = 0);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    State state_ = State::Idle;
    // By request handle: a late answer to a form that has gone must not be
    // taken for the answer to the form that came next.
    QHash<QString, Request> requests_;
    int attempt_ = 0; // counts start()s; a request of an earlier one is stale
    QString session_;
    QHash<int, QString> triggers_;
    QSet<int> held_;
    int serial_ = 0;
    bool keySignalsConnected_ = false;
    ClockMapping portalTime_;
};

// The key reader for a Wayland session: the portal's keys, and the program's
// own reader beside them (it still sees keys while a window of ours has the
// focus, and it is all there is when the portal declines).
class PortalKeyState final : public KeyState {
public:
    PortalKeyState(std::unique_ptr<KeyState> fallback, QDBusConnection bus = QDBusConnection::sessionBus());
    bool keyIsDown(int vk) override;
    void beginMarking() override;
    void endMarking() override;
    QString trigger(int vk) const override;
    QString notice() const override;

    // What the forms show while a Wayland desktop gives no global keys.
    static const QString kOwnWindowsOnly;

    PortalShortcuts& portal() { return portal_; }

private:
    std::unique_ptr<KeyState> fallback_;
    PortalShortcuts portal_;
    int marking_ = 0;
};

} // namespace velmora

Q_DECLARE_METATYPE(velmora::PortalShortcut)
Q_DECLARE_METATYPE(velmora::PortalShortcutList)
