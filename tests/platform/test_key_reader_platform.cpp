// The key reader follows the platform Qt loaded, not the environment: here
// QT_QPA_PLATFORM says xcb and an X display is set, but -platform offscreen
// wins, so the keys must come from the program's own key events.
#include "platform/x11keystate.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <vector>

using namespace velmora;

class KeyReaderPlatformTest : public QObject {
    Q_OBJECT
private slots:
    void offscreenReadsOwnKeyEvents()
    {
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
        QVERIFY(!qgetenv("DISPLAY").isEmpty());
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));

        const std::unique_ptr<KeyState> keys = makeKeyState();
        QVERIFY(dynamic_cast<FocusKeyState*>(keys.get()));
        QWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::keyPress(&w, Qt::Key_F10);
        QVERIFY(keys->keyIsDown(kVkF10));
        QVERIFY(!keys->keyIsDown(kVkF9));
        QTest::keyRelease(&w, Qt::Key_F10);
        QVERIFY(!keys->keyIsDown(kVkF10));
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    std::vector<char*> args(argv, argv + argc);
    char platformOption[] = "-platform";
    char offscreen[] = "offscreen";
    args.push_back(platformOption);
    args.push_back(offscreen);
    int n = int(args.size());
    QApplication app(n, args.data());
    KeyReaderPlatformTest test;
    // QTest must not see Qt's own options.
    return QTest::qExec(&test, 1, argv);
}

#include "test_key_reader_platform.moc"
