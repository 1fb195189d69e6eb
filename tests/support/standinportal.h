#pragma once
// A stand-in for the desktop portal's global shortcuts, for tests on a
// private session bus: it answers as a desktop that implements them would;
// what it answers is set by the test.
#include "platform/portalkeys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMap>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>

namespace velmora::test {

inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString kPortalShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

class StandInSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    bool closed = false;
public slots:
    void Close() { closed = true; }
};

// Answers as a desktop that implements global shortcuts would; what it
// answers is set by the test.
class StandInPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
public:
    explicit StandInPortal(QDBusConnection bus) : bus_(bus)
    {
        // Its BindShortcuts takes the shortcut list: QtDBus must know the type.
        registerPortalTypes();
    }

    uint createResponse = 0;
    uint bindResponse = 0;
    // Bound ids and the trigger the desktop reports for each; an id left
    // out is one the user did not bind.
    QMap<QString, QString> bound{{kMarkStartShortcut, QStringLiteral("F9")}, {kMarkEndShortcut, QStringLiteral("F10")}};
    bool answerBeforeReply = false;
    int answerDelayMs = 10; // after the reply, as a desktop asking the user would

    QVariantMap createOptions;
    PortalShortcutList asked;
    QString session; // the latest
    std::map<QString, std::unique_ptr<StandInSession>> sessions;

    int liveSessions() const
    {
        return int(std::count_if(sessions.begin(), sessions.end(), [](const auto& s) { return !s.second->closed; }));
    }

    // `timestamp`: the desktop's time of the key, in milliseconds of its own clock.
    void send(const QString& signal, const QString& id, qulonglong timestamp = 1)
    {
        QDBusMessage m = QDBusMessage::createSignal(kPortalPath, kPortalShortcutsInterface, signal);
        m.setArguments({QVariant::fromValue(QDBusObjectPath(session)), id, timestamp, QVariantMap()});
        bus_.send(m);
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& msg)
    {
        createOptions = options;
        session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                      .arg(sender(msg), options.value(QStringLiteral("session_handle_token")).toString());
        auto& object = sessions[session];
        object = std::make_unique<StandInSession>();
        bus_.registerObject(session, object.get(), QDBusConnection::ExportAllSlots);
        return answer(msg, options, createResponse, {{QStringLiteral("session_handle"), session}});
    }

    QDBusObjectPath BindShortcuts(const QDBusObjectPath& sessionHandle, const velmora::PortalShortcutList& shortcuts,
                                  const QString& parentWindow, const QVariantMap& options, const QDBusMessage& msg)
    {
        Q_UNUSED(parentWindow);
        asked = shortcuts;
        PortalShortcutList result;
        if (sessionHandle.path() == session) {
            for (const PortalShortcut& s : shortcuts) {
                if (bound.contains(s.id))
                    result.append({s.id,
                                   {{QStringLiteral("description"), s.properties.value("description")},
                                    {QStringLiteral("trigger_description"), bound.value(s.id)}}});
            }
        }
        return answer(msg, options, bindResponse, {{QStringLiteral("shortcuts"), QVariant::fromValue(result)}});
    }

private:
    static QString sender(const QDBusMessage& msg)
    {
        return msg.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    }

    QDBusObjectPath answer(const QDBusMessage& msg, const QVariantMap& options, uint response,
                           const QVariantMap& results)
    {
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender(msg), options.value(QStringLiteral("handle_token")).toString());
        QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        signal.setArguments({response, results});
        if (answerBeforeReply)
            bus_.send(signal);
        else
            QTimer::singleShot(answerDelayMs, this, [this, signal] { bus_.send(signal); });
        return QDBusObjectPath(path);
    }

    QDBusConnection bus_;
};

// Registers `portal` as org.freedesktop.portal.Desktop on a connection of its
// own, so that the program under test talks to it as to another process.
class StandInPortalOnBus {
public:
    StandInPortalOnBus();
    ~StandInPortalOnBus();
    StandInPortal& portal() { return *portal_; }
    QDBusConnection& bus() { return *bus_; }

private:
    std::unique_ptr<QDBusConnection> bus_;
    std::unique_ptr<StandInPortal> portal_;
};

// Runs the test again under dbus-run-session when it is not on a bus of its
// own yet (never the user's bus); returns only on that bus.
void ensurePrivateBus(int argc, char** argv);

} // namespace velmora::test
