// F9/F10 through the desktop portal's global shortcuts, against a stand-in
// portal on a private session bus (the test starts itself under
// dbus-run-session, so it never reaches the user's bus).
#include "platform/portalkeys.h"
#include "tests/support/fakes.h"
#include "tests/support/standinportal.h"
#include "window/hotkeys.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <map>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

// Each test exports a fresh StandInPortal on a second, named connection to the private session
// bus. PortalKeyState talks over the default session connection, so every request and signal
// crosses the bus as real D-Bus messages.
class TestPortalKeys : public QObject {
    Q_OBJECT

    std::unique_ptr<QDBusConnection> portalBus_;
    // Declared after portalBus_, so it is destroyed before the connection it was exported on.
    std::unique_ptr<StandInPortal> portal_;

    StandInPortal& startPortal()
    {
        portalBus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("standin")));
        portal_ = std::make_unique<StandInPortal>(*portalBus_);
        portalBus_->registerObject(kPortalPath, portal_.get(), QDBusConnection::ExportAllSlots);
        portalBus_->registerService(kPortalService);
        return *portal_;
    }

    // Spins the event loop until the client reaches state s; returns false if five seconds pass
    // first.
    static bool waitFor(const PortalShortcuts& p, PortalShortcuts::State s)
    {
        return QTest::qWaitFor([&] { return p.state() == s; }, 5000);
    }

private slots:
    void initTestCase()
    {
        // The portal's argument types must be registered before any message carrying them is sent
        // or read.
        registerPortalTypes();
        QVERIFY2(qEnvironmentVariableIsSet("VELMORA_PRIVATE_BUS"), "must run on its own bus");
    }

    void cleanup()
    {
        if (portalBus_) {
            portalBus_->unregisterService(kPortalService);
            portalBus_->unregisterObject(kPortalPath);
            if (portal_)
                for (const auto& s : portal_->sessions)
                    portalBus_->unregisterObject(s.first);
        }
        portal_.reset();
        portalBus_.reset();
        // Closes the named connection itself; resetting the pointer only dropped this handle to
        // it.
        QDBusConnection::disconnectFromBus(QStringLiteral("standin"));
        // Let the bus tell the client the name is gone before the next test.
        QTest::qWait(50);
    }

    void sessionCreatedAndBothKeysBound_data()
    {
        QTest::addColumn<bool>("answerBeforeReply");
        QTest::newRow("answer after the reply") << false;
        QTest::newRow("answer before the reply") << true;
    }

    void sessionCreatedAndBothKeysBound()
    {
        QFETCH(bool, answerBeforeReply);
        StandInPortal& portal = startPortal();
        portal.answerBeforeReply = answerBeforeReply;
        // FakeKeys plays the program's own key reader; beginMarking is what starts the portal
        // session.
        PortalKeyState keys(std::make_unique<FakeKeys>(), QDBusConnection::sessionBus());
        keys.beginMarking();
        QVERIFY(waitFor(keys.portal(), PortalShortcuts::State::Active));

        // The client must fill in both the request token and the session token in its
        // CreateSession options.
        QVERIFY(!portal.createOptions.value(QStringLiteral("handle_token")).toString().isEmpty());
        QVERIFY(!portal.createOptions.value(QStringLiteral("session_handle_token")).toString().isEmpty());
        // Exactly two shortcuts are asked for, start before end, and each prefers its usual
        // function key.
        QCOMPARE(portal.asked.size(), 2);
        QCOMPARE(portal.asked[0].id, kMarkStartShortcut);
        QCOMPARE(portal.asked[0].properties.value(QStringLiteral("preferred_trigger")).toString(),
                 QStringLiteral("F9"));
        QCOMPARE(portal.asked[1].id, kMarkEndShortcut);
        QCOMPARE(portal.asked[1].properties.value(QStringLiteral("preferred_trigger")).toString(),
                 QStringLiteral("F10"));
        QVERIFY(keys.portal().isBound(kVkF9));
        QVERIFY(keys.portal().isBound(kVkF10));
        // The usual keys need no word beside the buttons.
        QCOMPARE(keys.trigger(kVkF9), QString());
        QCOMPARE(keys.trigger(kVkF10), QString());
        // With both keys bound as asked, the forms get no notice about desktop keys.
        QCOMPARE(desktopMarkKeys(keys), QStringList());
    }

    // Activated is one key-down (told once, however long the key stays down)
    // and the key is down until Deactivated.
    void activatedAndDeactivatedAreKeyDownAndUp()
    {
        StandInPortal& portal = startPortal();
        PortalKeyState keys(std::make_unique<FakeKeys>(), QDBusConnection::sessionBus());
        keys.beginMarking();
        QVERIFY(waitFor(keys.portal(), PortalShortcuts::State::Active));
        QSignalSpy downs(&keys.notifier(), &KeyNotifier::keyDown);

        portal.send(QStringLiteral("Activated"), kMarkStartShortcut);
        QVERIFY(QTest::qWaitFor([&] { return keys.keyIsDown(kVkF9); }, 5000));
        // One keyDown whose first argument is the virtual key code of the pressed key.
        QCOMPARE(downs.size(), 1);
        QCOMPARE(downs[0][0].toInt(), kVkF9);
        // A second Activated without a Deactivated is the same press.
        portal.send(QStringLiteral("Activated"), kMarkStartShortcut);
        portal.send(QStringLiteral("Deactivated"), kMarkStartShortcut);
        QVERIFY(QTest::qWaitFor([&] { return !keys.keyIsDown(kVkF9); }, 5000));
        // Still one signal: the repeated Activated added nothing, and Deactivated ended the press.
        QCOMPARE(downs.size(), 1);

        portal.send(QStringLiteral("Activated"), kMarkEndShortcut);
        QVERIFY(QTest::qWaitFor([&] { return keys.keyIsDown(kVkF10); }, 5000));
        QCOMPARE(downs.size(), 2);
        QCOMPARE(downs[1][0].toInt(), kVkF10);
        // The two keys are tracked apart, so the press of F10 leaves F9 released.
        QVERIFY(!keys.keyIsDown(kVkF9));
    }

    // The portal's timestamp sets the key's time: a press the desktop stamped
    // 100 ms after the first is told 100 ms after it, though its signal came
    // 400 ms later; no key time lies outside the send and the arrival of the
    // first signal.
    void keyDownTakesThePortalsTimestamp()
    {
        StandInPortal& portal = startPortal();
        PortalKeyState keys(std::make_unique<FakeKeys>(), QDBusConnection::sessionBus());
        keys.beginMarking();
        QVERIFY(waitFor(keys.portal(), PortalShortcuts::State::Active));
        QSignalSpy downs(&keys.notifier(), &KeyNotifier::keyDown);

        // A desktop clock value in milliseconds; the test uses only the differences between
        // stamps.
        const qulonglong desktopNow = 5'000'000;
        const qint64 sentFirst = steadyNowMs();
        portal.send(QStringLiteral("Activated"), kMarkStartShortcut, desktopNow);
        QVERIFY(QTest::qWaitFor([&] { return downs.size() == 1; }, 5000));
        const qint64 arrivedFirst = steadyNowMs();
        portal.send(QStringLiteral("Deactivated"), kMarkStartShortcut, desktopNow + 50);
        QVERIFY(QTest::qWaitFor([&] { return !keys.keyIsDown(kVkF9); }, 5000));
        // The second argument of keyDown is the key time on the steady clock, in milliseconds.
        const qint64 first = downs[0][1].toLongLong();
        QVERIFY(first >= sentFirst && first <= arrivedFirst);

        // Widens the gap between the two arrivals to about 400 ms, while the desktop stamps stay
        // only 100 ms apart.
        QTest::qWait(400);
        const qint64 sentSecond = steadyNowMs();
        portal.send(QStringLiteral("Activated"), kMarkStartShortcut, desktopNow + 100);
        QVERIFY(QTest::qWaitFor([&] { return downs.size() == 2; }, 5000));
        const qint64 second = downs[1][1].toLongLong();
        // Allows 1 ms of rounding: for example, a first time of 1000 accepts a second time from
        // 1099 to 1101.
        QVERIFY2(qAbs(second - first - 100) <= 1, qPrintable(QString::number(second - first)));
        // The key time lies more than 250 ms before this send, so it came from the stamp and not
        // from the moment of arrival.
        QVERIFY(second < sentSecond - 250);
    }

    void differentTriggerIsReported()
    {
        StandInPortal& portal = startPortal();
        portal.bound = {{kMarkStartShortcut, QStringLiteral("Ctrl+M")}, {kMarkEndShortcut, QStringLiteral("F10")}};
        PortalKeyState keys(std::make_unique<FakeKeys>(), QDBusConnection::sessionBus());
        keys.beginMarking();
        QVERIFY(waitFor(keys.portal(), PortalShortcuts::State::Active));
        QCOMPARE(keys.trigger(kVkF9), QStringLiteral("Ctrl+M"));
        QCOMPARE(keys.trigger(kVkF10), QString());
    }

    // Declining is the desktop's answer, not a failure: the program's own
    // reader goes on, and a key left unbound never reads as held.
    void declinedKeysFallBackToTheOwnReader_data()
    {
        QTest::addColumn<uint>("createResponse");
        QTest::addColumn<uint>("bindResponse");
        QTest::addColumn<QStringList>("boundIds");
        QTest::addColumn<int>("expectedState");
        // A response of 1 is a cancel and 0 is success. A refused session, a cancelled binding or
        // nothing bound each end Declined, while F10 alone still counts as Active.
        QTest::newRow("session refused") << 1u << 0u << QStringList{kMarkStartShortcut, kMarkEndShortcut}
                                         << int(PortalShortcuts::State::Declined);
        QTest::newRow("binding cancelled")
            << 0u << 1u << QStringList{kMarkStartShortcut, kMarkEndShortcut} << int(PortalShortcuts::State::Declined);
        QTest::newRow("nothing bound") << 0u << 0u << QStringList{} << int(PortalShortcuts::State::Declined);
        QTest::newRow("only F10 bound") << 0u << 0u << QStringList{kMarkEndShortcut}
                                        << int(PortalShortcuts::State::Active);
    }

    void declinedKeysFallBackToTheOwnReader()
    {
        QFETCH(uint, createResponse);
        QFETCH(uint, bindResponse);
        QFETCH(QStringList, boundIds);
        QFETCH(int, expectedState);
        StandInPortal& portal = startPortal();
        portal.createResponse = createResponse;
        portal.bindResponse = bindResponse;
        // Only the ids in this row are reported as bound, each on its usual key.
        portal.bound.clear();
        for (const QString& id : boundIds)
            portal.bound.insert(id, id == kMarkStartShortcut ? QStringLiteral("F9") : QStringLiteral("F10"));
        auto own = std::make_unique<FakeKeys>();
        // A raw pointer is kept because ownership of the reader moves into keys below.
        FakeKeys* ownKeys = own.get();
        PortalKeyState keys(std::move(own), QDBusConnection::sessionBus());
        keys.beginMarking();
        QVERIFY(waitFor(keys.portal(), PortalShortcuts::State(expectedState)));

        // F9 is unbound in every row, including the one where F10 is bound.
        QVERIFY(!keys.portal().isBound(kVkF9));
        portal.send(QStringLiteral("Activated"), kMarkStartShortcut);
        QTest::qWait(100);
        // An Activated for an unbound shortcut is ignored, so F9 does not read as held.
        QVERIFY(!keys.keyIsDown(kVkF9));
        ownKeys->down.insert(kVkF9);
        // The own reader still answers for F9 once it reports the key down.
        QVERIFY(keys.keyIsDown(kVkF9));
    }

    void portalVanishingReleasesHeldKey()
    {
        StandInPortal& portal = startPortal();
        PortalKeyState keys(std::make_unique<FakeKeys>(), QDBusConnection::sessionBus());
        keys.beginMarking();
        QVERIFY(waitFor(keys.portal(), PortalShortcuts::State::Active));
        portal.send(QStringLiteral("Activated"), kMarkEndShortcut);
        QVERIFY(QTest::qWaitFor([&] { return keys.keyIsDown(kVkF10); }, 5000));

        // Drops the service name while F10 is held, as a portal that exits would.
        portalBus_->unregisterService(kPortalService);
        QVERIFY(waitFor(keys.portal(), PortalShortcuts::State::Unavailable));
        // Once the client sees the name gone, it no longer reports the key it was holding.
        QVERIFY(!keys.keyIsDown(kVkF10));
    }

    void closingTheFormClosesTheSession()
    {
        StandInPortal& portal = startPortal();
        PortalKeyState keys(std::make_unique<FakeKeys>(), QDBusConnection::sessionBus());
        keys.beginMarking();
        // Two beginMarking calls share one session: after the first endMarking the session stays
        // open and keys still arrive.
        keys.beginMarking(); // a second marking form
        QVERIFY(waitFor(keys.portal(), PortalShortcuts::State::Active));
        keys.endMarking();
        QTest::qWait(100);
        QVERIFY(!portal.sessions.at(portal.session)->closed);
        portal.send(QStringLiteral("Activated"), kMarkStartShortcut);
        QVERIFY(QTest::qWaitFor([&] { return keys.keyIsDown(kVkF9); }, 5000));

        keys.endMarking();
        // The last endMarking closes the portal session, returns the client to Idle and leaves no
        // key held.
        QVERIFY(QTest::qWaitFor([&] { return portal.sessions.at(portal.session)->closed; }, 5000));
        QCOMPARE(keys.portal().state(), PortalShortcuts::State::Idle);
        QVERIFY(!keys.keyIsDown(kVkF9));
    }

    // A form that closes before the desktop has answered, and the next one
    // that opens meanwhile: the late answer to the first binds nothing and its
    // session is closed; the second gets its keys.
    void lateAnswerToAClosedFormBindsTheNextOne()
    {
        StandInPortal& portal = startPortal();
        // Each Response is held back 300 ms. The first form ends at about 100 ms and the next
        // opens at about 150 ms, so the first answer arrives after its form is gone.
        portal.answerDelayMs = 300;
        PortalKeyState keys(std::make_unique<FakeKeys>(), QDBusConnection::sessionBus());
        keys.beginMarking();
        QTest::qWait(100);
        keys.endMarking();
        QTest::qWait(50);
        keys.beginMarking();
        QVERIFY(waitFor(keys.portal(), PortalShortcuts::State::Active));
        // Two sessions were created but only one stays live: the late first one was closed instead
        // of bound.
        QVERIFY(QTest::qWaitFor([&] { return portal.sessions.size() == 2 && portal.liveSessions() == 1; }, 5000));
        QTest::qWait(400); // nothing else arrives late
        QCOMPARE(portal.liveSessions(), 1);
        QCOMPARE(keys.portal().state(), PortalShortcuts::State::Active);

        portal.send(QStringLiteral("Activated"), kMarkStartShortcut);
        QVERIFY(QTest::qWaitFor([&] { return keys.keyIsDown(kVkF9); }, 5000));
        keys.endMarking();
        // Closing the second form leaves no live session.
        QVERIFY(QTest::qWaitFor([&] { return portal.liveSessions() == 0; }, 5000));
    }

    void noPortalMeansOwnReaderOnly()
    {
        auto own = std::make_unique<FakeKeys>();
        own->down.insert(kVkF10);
        PortalKeyState keys(std::move(own), QDBusConnection::sessionBus());
        keys.beginMarking();
        QVERIFY(waitFor(keys.portal(), PortalShortcuts::State::Unavailable));
        QVERIFY(keys.keyIsDown(kVkF10));
        QVERIFY(!keys.keyIsDown(kVkF9));
        // The forms say the keys reach only the program's own windows.
        QCOMPARE(desktopMarkKeys(keys), QStringList{PortalKeyState::kOwnWindowsOnly});
    }

    void waylandSessionReadFromEnvironment_data()
    {
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<bool>("wayland");
        QTest::newRow("wayland") << QByteArray("wayland") << true;
        QTest::newRow("x11") << QByteArray("x11") << false;
        QTest::newRow("unset") << QByteArray() << false;
    }

    void waylandSessionReadFromEnvironment()
    {
        QFETCH(QByteArray, sessionType);
        QFETCH(bool, wayland);
        // The session type is saved here and put back at the end, so later tests see the value
        // they started with.
        const QByteArray saved = qgetenv("XDG_SESSION_TYPE");
        if (sessionType.isEmpty())
            qunsetenv("XDG_SESSION_TYPE");
        else
            qputenv("XDG_SESSION_TYPE", sessionType);
        // Only the wayland row reads as a Wayland session; x11 and an unset variable do not.
        QCOMPARE(isWaylandSession(), wayland);
        qputenv("XDG_SESSION_TYPE", saved);
    }
};

int main(int argc, char** argv)
{
    // Runs before QApplication and before any D-Bus connection is opened, so the tests only ever
    // use the private bus.
    ensurePrivateBus(argc, argv);
    QApplication app(argc, argv);
    TestPortalKeys t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_portal_keys.moc"
