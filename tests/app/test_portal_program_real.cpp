// The whole program on a Wayland session: F9/F10 come from the desktop
// portal (a stand-in on a private session bus) and nowhere else. After a
// fresh start, the first marking form opens the portal session, and the
// desktop's Activated/Deactivated mark on FrmSrt_2 and on FrmLrcMake_2.
#include "formats/textfile.h"
#include "tests/support/driver.h"
#include "tests/support/files.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"
#include "tests/support/standinportal.h"

#include <QApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

class TestPortalProgram : public QObject {
    Q_OBJECT

    std::unique_ptr<StandInPortalOnBus> standIn;
    std::unique_ptr<RealProgram> prog;

    // Copies the test's own environment and adds XDG_SESSION_TYPE=wayland, so the program starts
    // as it would on a Wayland session.
    bool startOnWayland()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        prog->process().setProcessEnvironment(env);
        return prog->start();
    }

    // Waits for the session to be bound, as a form shows it.
    bool bound()
    {
        const bool ok = QTest::qWaitFor([&] { return !standIn->portal().asked.isEmpty(); }, 15000);
        QTest::qWait(300);
        return ok;
    }

    // A press of the desktop's key: held for four polling periods.
    void press(const QString& id)
    {
        standIn->portal().send(QStringLiteral("Activated"), id);
        QTest::qWait(200);
        standIn->portal().send(QStringLiteral("Deactivated"), id);
        QTest::qWait(100);
    }

private slots:
    void init()
    {
        QVERIFY2(qEnvironmentVariableIsSet("VELMORA_PRIVATE_BUS"), "must run on its own bus");
        standIn = std::make_unique<StandInPortalOnBus>();
        prog = std::make_unique<RealProgram>(QStringLiteral(VELMORA_EXE));
        QVERIFY(prog->isValid());
    }

    void cleanup()
    {
        // Torn down in the reverse order of init.
        prog.reset();
        standIn.reset();
    }

    void desktopKeysMarkOnTiming()
    {
        MediaFolder media;
        // Sixty seconds of tone, so the media outlasts both presses.
        const QString tone = media.tone(60);
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));
        QVERIFY(startOnWayland());
        const QString menu = prog->findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY(!menu.isEmpty());
        QVERIFY(prog->click(menu, centreOf(480, 1800, 5055, 615))); // 我已有字幕文本…
        const QString step1 = prog->findWindow(QStringLiteral("SRT制作 - Step 1"));
        QVERIFY(!step1.isEmpty());
        QVERIFY(prog->click(step1, centreOf(360, 720, 5655, 375))); // TxtLrc
        // Each line typed and ended with Return becomes one line of text to time.
        for (const QString& line : {QStringLiteral("first line"), QStringLiteral("second line")}) {
            QVERIFY(prog->type(line));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        }
        QVERIFY(prog->click(step1, centreOf(5160, 6120, 1215, 495))); // 下一步
        const QString step2 = prog->findWindow(QStringLiteral("SRT制作 - Step 2"));
        QVERIFY(!step2.isEmpty());
        QVERIFY(prog->click(step2, centreOf(120, 4440, 2055, 495))); // 打开音、视频文件
        QVERIFY2(prog->answer(QStringLiteral("打开"), tone), "the media dialog takes the path");
        QVERIFY(prog->click(step2, centreOf(5040, 4440, 975, 495))); // 开始
        // Pressing 开始 is what makes the form ask the desktop for F9 and F10.
        QVERIFY2(bound(), "the form asked the desktop for F9 and F10");
        QTest::qWait(500);

        // Start key, a 400 ms pause, then the end key: one timed line made by the desktop keys
        // alone.
        press(kMarkStartShortcut);
        QTest::qWait(400);
        press(kMarkEndShortcut);
        const QString work = prog->file(QStringLiteral("makesrt2.tmp"));
        // Waits up to five seconds for the work file to grow to nine lines, then checks that it
        // carries the typed text.
        QTRY_VERIFY_WITH_TIMEOUT(readTextLines(work).value_or(QStringList()).size() == 9, 5000);
        QVERIFY(readTextLines(work)->contains(QStringLiteral("first line")));
    }

    void desktopKeysMarkOnDictation()
    {
        MediaFolder media;
        const QString tone = media.tone(60);
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));
        QVERIFY(startOnWayland());
        const QString menu = prog->findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY(!menu.isEmpty());
        QVERIFY(prog->click(menu, centreOf(480, 2640, 5055, 615))); // 我没有字幕文本…
        const QString step1 = prog->findWindow(QStringLiteral("SRT字幕边听边做 - Step 1"));
        QVERIFY(!step1.isEmpty());
        QVERIFY(prog->click(step1, centreOf(360, 600, 3015, 375))); // TxtFile
        // Typing the tone's path into TxtFile chooses the media without a dialog.
        QVERIFY(prog->type(tone));
        QVERIFY(prog->click(step1, centreOf(2040, 2460, 975, 375))); // 下一步
        const QString step2 = prog->findWindow(QStringLiteral("SRT字幕边听边做 - Step 2"));
        QVERIFY(!step2.isEmpty());
        // The player's own play button, at the bottom left of the player.
        QVERIFY(prog->click(step2, QPoint(centreOf(120, 840, 0, 0).x() + 12, centreOf(0, 840 + 4095, 0, 0).y() - 12)));
        QVERIFY2(bound(), "the form asked the desktop for F9 and F10");
        QTest::qWait(500);

        press(kMarkStartShortcut);
        QTest::qWait(800);
        // The sentence is marked from start to end 800 ms apart, then given its text and completed
        // below.
        press(kMarkEndShortcut);
        QVERIFY(prog->click(step2, centreOf(4440, 2040, 5175, 2415))); // TxtLyric
        QVERIFY(prog->type(QStringLiteral("Hello")));
        QVERIFY(prog->click(step2, centreOf(8160, 4560, 1455, 615))); // 本句完成
        const QString srtTmp = prog->file(QStringLiteral("srt.tmp"));
        // srt.tmp starting with entry number 1 shows the sentence marked by the portal keys was
        // saved.
        QTRY_VERIFY_WITH_TIMEOUT(readAll(srtTmp).startsWith("1\r\n"), 5000);
        QVERIFY(readAll(srtTmp).contains("Hello\r\n"));
    }
};

int main(int argc, char** argv)
{
    // Must run before QApplication and before any bus connection, as in the key-level tests.
    ensurePrivateBus(argc, argv);
    QApplication app(argc, argv);
    TestPortalProgram t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_portal_program_real.moc"
