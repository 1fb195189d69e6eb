// The timing workflow end to end in real windows: the libmpv player on a
// generated tone, F9/F10 sent by xdotool while another X client has the focus.
#include "app/frmmain.h"
#include "app/navigator.h"
#include "formats/textfile.h"
#include "platform/fonts.h"
#include "platform/x11keystate.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"
#include "tests/support/srtcheck.h"
#include "timing/frmsrt1.h"
#include "timing/frmsrt2.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Sends one xdotool key action, such as "keydown" or "keyup", for the named key. The bool from
// xdotool is what the test checks as success.
bool key(const char* action, const char* name)
{
    return xdotool({QString::fromLatin1(action), QString::fromLatin1(name)});
}

} // namespace

class TestTimingReal : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the test slots. It sets the C numeric locale and font substitutions, then
    // makes the Song 9 form font the application default, so every form created later starts with
    // that font.
    void initTestCase()
    {
        useCNumericLocale();
        installFontSubstitutions();
        QApplication::setFont(formFont(kSong, 9));
    }

    // Runs after each test slot. It releases F9 and F10 so that a slot failing between a keydown
    // and its keyup does not leave a key held down. The results are ignored because the keys are
    // usually up already.
    void cleanup()
    {
        key("keyup", "F9");
        key("keyup", "F10");
    }

    // Enters three lines, times them with real key presses while another X client holds the focus,
    // then saves and checks the SRT file line by line.
    void typeTimeAndSave()
    {
        MediaFolder media;
        const QString tone = media.tone(10);
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));

        RealPlayers players;
        ScriptedDialogs dialogs;
        X11KeyState keys;
        // The presses travel through the X server, so the key state must be read from X11 for the
        // form to see them.
        QVERIFY(keys.usesX11());
        TempAppFolder folder;
        LastFolders lastFolders;
        FakeSettings settings;
        Services services{players, dialogs, keys, folder, lastFolders, settings};
        Navigator nav(services);
        nav.onQuit = [] {};
        nav.start();

        // Step 1: three lines, then on.
        nav.mainMenu()->CmdLrcMakeA->click();
        auto* step1 = qobject_cast<FrmSrt_1*>(nav.current());
        QVERIFY(step1);
        QVERIFY(QTest::qWaitForWindowExposed(step1));
        const QStringList texts{QStringLiteral("第一句 hello"), QStringLiteral("Second, \"two\""),
                                QStringLiteral("第三句")};
        for (const QString& t : texts) {
            step1->TxtLrc->setText(t);
            step1->CmdAdd->click();
        }
        step1->CmdNext->click();
        // Gives the event loop time to move to the second form before nav.current() is read.
        QTest::qWait(50);
        // Held as a QPointer so the check after saving can see that the form was deleted.
        QPointer<FrmSrt_2> step2 = qobject_cast<FrmSrt_2*>(nav.current());
        QVERIFY(step2);
        QVERIFY(QTest::qWaitForWindowExposed(step2));
        QCOMPARE(step2->timing.LineCount, qint64(3));
        // The work file does not exist yet when step 2 opens, and it is checked again after the
        // save.
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("makesrt.tmp"))));

        // Open the media and start it.
        dialogs.answerOpen(tone);
        step2->CmdOpenMedia->click();
        QVERIFY(step2->CmdStart->isEnabled());
        // Any message dialog raised while opening means the tone was not accepted.
        QVERIFY2(messageCount(dialogs) == 0, "the player refused the tone");
        step2->CmdStart->click();
        QVERIFY(step2->CmdPause->isVisible());
        // Waits until the clock passes 300 ms so playback is running before any mark. For example,
        // 0 s and 350 ms gives 350, which passes.
        QVERIFY(QTest::qWaitFor([&] { return step2->ClockParts.seconds * 1000 + step2->ClockParts.milliseconds > 300; },
                                5000));

        // Another program takes the focus; the keys still act.
        FocusWindow other;
        QVERIFY(other.start());
        QVERIFY(other.hasFocus());

        // Each pass does the following in order: F9 marks a start, and CmdAdd2 becoming enabled
        // shows the form acted on it. The key is held 60 ms and released, and the test waits until
        // the key state reads it up. After 400 ms, F10 ends the line and CurrentLine moves on.
        for (int line = 1; line <= 3; ++line) {
            QTest::qWait(300);
            QVERIFY(key("keydown", "F9"));
            QVERIFY(QTest::qWaitFor([&] { return step2->CmdAdd2->isEnabled(); }, 5000));
            QTest::qWait(60);
            QVERIFY(key("keyup", "F9"));
            // The next press must start from a key seen as up.
            QVERIFY(QTest::qWaitFor([&] { return !keys.keyIsDown(kVkF9); }, 5000));
            QTest::qWait(400);
            QVERIFY(key("keydown", "F10"));
            // After the third F10, CurrentLine is 4, one past the three lines.
            QVERIFY(QTest::qWaitFor([&] { return step2->timing.CurrentLine == line + 1; }, 5000));
            QVERIFY(key("keyup", "F10"));
            QVERIFY(QTest::qWaitFor([&] { return !keys.keyIsDown(kVkF10); }, 5000));
        }
        QVERIFY(other.hasFocus());
        QVERIFY(step2->timingFinished());
        QVERIFY(step2->CmdFinish->isEnabled());
        QCOMPARE(dialogs.calls.back().text, QStringLiteral("SRT字幕文件制作完成，请单击“完成”按钮以保存"));

        // Save.
        const QString out = folder.file(QStringLiteral("result.srt"));
        dialogs.answerSave(out);
        step2->CmdFinish->click();
        QCOMPARE(dialogs.calls.back().text, QStringLiteral("保存成功！"));
        QTest::qWait(50);
        QVERIFY(step2.isNull());
        QVERIFY(nav.mainMenu()->isVisible());

        // srtProblems returns an empty list for a well-formed file whose entries are in order.
        QCOMPARE(srtProblems(readAll(out), SrtOrder::InOrder), QStringList());
        const std::optional<QStringList> lines = readTextLines(out);
        QVERIFY(lines);
        qInfo().noquote() << lines->join(QStringLiteral(" | "));
        // Three entries of four lines each (number, times, text, blank) make 12 lines.
        QCOMPARE(lines->size(), 12);
        qint64 previousEnd = 0;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(lines->at(4 * i), QString::number(i + 1));
            const QStringList codes = lines->at(4 * i + 1).split(QStringLiteral(" --> "));
            QCOMPARE(codes.size(), 2);
            const qint64 start = srtTimeMs(codes[0]);
            const qint64 end = srtTimeMs(codes[1]);
            // No entry starts before the previous one ended, each has a positive length, and each
            // ends within the 10-second tone.
            QVERIFY2(start >= previousEnd && end > start && end <= 10000,
                     qPrintable(QStringLiteral("entry %1: %2").arg(i + 1).arg(lines->at(4 * i + 1))));
            // F10 came at least 400 ms after the F9 was let go.
            QVERIFY(end - start >= 300);
            previousEnd = end;
            QCOMPARE(lines->at(4 * i + 2), texts[i]);
            QVERIFY(lines->at(4 * i + 3).isEmpty());
        }
        // None of the work files remain after a successful save.
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("makesrt.tmp"))));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("makesrt2.tmp"))));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("makesrt.sav"))));
        // Every scripted answer was used, and no dialog appeared that the script did not expect.
        QVERIFY(dialogs.allAnswersUsed());
        QVERIFY(!dialogs.unexpected);
    }

private:
    // Counts the recorded dialog calls of kind "message". Each comparison adds 1 when true and 0
    // when false.
    static int messageCount(const ScriptedDialogs& d)
    {
        int n = 0;
        for (const DialogCall& c : d.calls)
            n += c.kind == QLatin1String("message");
        return n;
    }
};

QTEST_MAIN(TestTimingReal)
#include "test_timing_real.moc"
