// The X11 key reader sees real key events while another program has the focus.
#include "platform/x11keystate.h"
#include "tests/support/realenv.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace velmora;
using namespace velmora::test;

class RealKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void keysSeenWhileOtherWindowHasFocus_data();
    void keysSeenWhileOtherWindowHasFocus();
    void bothKeysHeldTogether();
    void readerFollowsLoadedPlatform();
    void keyDownTimedWhenSent_data();
    void keyDownTimedWhenSent();
    void focusReaderForgetsKeyReleasedElsewhere();

private:
    FocusWindow other_;
    QWidget* own_ = nullptr;
};

void RealKeysTest::initTestCase()
{
    // The program's own window exists, but another one is in front.
    own_ = new QWidget;
    own_->setAttribute(Qt::WA_DeleteOnClose);
    own_->resize(200, 100);
    own_->show();
    QVERIFY(QTest::qWaitForWindowExposed(own_));
    QVERIFY(other_.start());
    QVERIFY(other_.hasFocus());
}

void RealKeysTest::cleanup()
{
    xdotool({QStringLiteral("keyup"), QStringLiteral("F9")});
    xdotool({QStringLiteral("keyup"), QStringLiteral("F10")});
}

void RealKeysTest::keysSeenWhileOtherWindowHasFocus_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("vk");
    QTest::addColumn<int>("otherVk");
    QTest::newRow("F9") << QStringLiteral("F9") << kVkF9 << kVkF10;
    QTest::newRow("F10") << QStringLiteral("F10") << kVkF10 << kVkF9;
}

void RealKeysTest::keysSeenWhileOtherWindowHasFocus()
{
    QFETCH(QString, key);
    QFETCH(int, vk);
    QFETCH(int, otherVk);
    X11KeyState keys;
    QVERIFY(keys.usesX11());
    QVERIFY(other_.hasFocus() || other_.focus());
    QVERIFY(!keys.keyIsDown(vk));

    QVERIFY(xdotool({QStringLiteral("keydown"), key}));
    QVERIFY(QTest::qWaitFor([&] { return keys.keyIsDown(vk); }, 5000));
    QVERIFY(!keys.keyIsDown(otherVk));
    // Held: still down on later reads, and the focus stayed where it was.
    QTest::qWait(150);
    QVERIFY(keys.keyIsDown(vk));
    QVERIFY(other_.hasFocus());

    QVERIFY(xdotool({QStringLiteral("keyup"), key}));
    QVERIFY(QTest::qWaitFor([&] { return !keys.keyIsDown(vk); }, 5000));
    QVERIFY(!keys.keyIsDown(otherVk));
}

void RealKeysTest::bothKeysHeldTogether()
{
    X11KeyState keys;
    QVERIFY(other_.hasFocus() || other_.focus());
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("F9")}));
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("F10")}));
    QVERIFY(QTest::qWaitFor([&] { return keys.keyIsDown(kVkF9) && keys.keyIsDown(kVkF10); }, 5000));
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("F9")}));
    QVERIFY(QTest::qWaitFor([&] { return !keys.keyIsDown(kVkF9); }, 5000));
    QVERIFY(keys.keyIsDown(kVkF10));
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("F10")}));
    QVERIFY(QTest::qWaitFor([&] { return !keys.keyIsDown(kVkF10); }, 5000));
    // Keys other than F9 and F10 are never reported down.
    QVERIFY(!keys.keyIsDown(65));
}

// On xcb the keys come from the X server.
void RealKeysTest::readerFollowsLoadedPlatform()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const std::unique_ptr<KeyState> keys = makeKeyState();
    auto* x11 = dynamic_cast<X11KeyState*>(keys.get());
    QVERIFY(x11);
    QVERIFY(x11->usesX11());
}

void RealKeysTest::keyDownTimedWhenSent_data()
{
    QTest::addColumn<bool>("poll");
    QTest::newRow("XInput 2 events") << false;
    QTest::newRow("the key map polled") << true;
}

// Each press is one key-down, timed between the moment just before xdotool
// sent it and the moment just after (a poll adds its interval); a held key,
// pressed again without a release, gives no second one; after a release the
// next press does.
void RealKeysTest::keyDownTimedWhenSent()
{
    QFETCH(bool, poll);
    X11KeyState keys(poll ? X11KeyState::Source::Poll : X11KeyState::Source::Events);
    QVERIFY(keys.usesX11());
    QCOMPARE(keys.usesEvents(), !poll);
    keys.beginMarking();
    QSignalSpy downs(&keys.notifier(), &KeyNotifier::keyDown);
    QVERIFY(other_.hasFocus() || other_.focus());
    const qint64 slack = poll ? 60 : 0;

    for (int press = 1; press <= 2; ++press) {
        const qint64 before = steadyNowMs();
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("F9")}));
        const qint64 after = steadyNowMs();
        QVERIFY(QTest::qWaitFor([&] { return downs.size() == press; }, 5000));
        const qint64 at = downs.last()[1].toLongLong();
        QCOMPARE(downs.last()[0].toInt(), kVkF9);
        QVERIFY2(
            at >= before && at <= after + slack,
            qPrintable(
                QStringLiteral("%1 ms after the send began, which took %2 ms").arg(at - before).arg(after - before)));
        // Held, and sent again as a keyboard's repeat would be.
        QTest::qWait(300);
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("F9")}));
        QTest::qWait(200);
        QCOMPARE(downs.size(), press);
        QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("F9")}));
        QVERIFY(QTest::qWaitFor([&] { return !keys.keyIsDown(kVkF9); }, 5000));
        QTest::qWait(100);
    }
    keys.endMarking();
}

// The fallback reader sees only its own windows' key events: a key pressed in
// Velmora and released in another program must not stay held.
void RealKeysTest::focusReaderForgetsKeyReleasedElsewhere()
{
    FocusKeyState keys;
    own_->activateWindow();
    QVERIFY(xdotool({QStringLiteral("windowfocus"), QString::number(own_->winId())}));
    QVERIFY(QTest::qWaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 5000));

    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("F9")}));
    QVERIFY(QTest::qWaitFor([&] { return keys.keyIsDown(kVkF9); }, 5000));

    QVERIFY(other_.focus());
    QVERIFY(QTest::qWaitFor([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }, 5000));
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("F9")}));
    QTest::qWait(200);
    QVERIFY(!keys.keyIsDown(kVkF9));
    QVERIFY(!keys.keyIsDown(kVkF10));
}

QTEST_MAIN(RealKeysTest)
#include "test_real_keys.moc"
