// The program killed in the middle of timing: makesrt2.tmp must hold every
// line timed before the kill, whole.
#include "formats/textfile.h"
#include "tests/support/driver.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

// Drives the real program through the subtitle-text path and times two lines with F9/F10 while the
// focus is elsewhere. It then kills the program and reads makesrt2.tmp directly.
class TestCrashTiming : public QObject {
    Q_OBJECT
private slots:
    void killWhileTimingKeepsTimedLines()
    {
        MediaFolder media;
        // A 60-second tone outlasts both timed lines, so playback is still running when the kill
        // comes.
        const QString tone = media.tone(60);
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));
        RealProgram prog{QStringLiteral(VELMORA_EXE)};
        QVERIFY(prog.isValid());
        QVERIFY(prog.start());

        const QString menu = prog.findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY(!menu.isEmpty());
        QVERIFY(prog.click(menu, centreOf(480, 1800, 5055, 615))); // 我已有字幕文本…
        const QString step1 = prog.findWindow(QStringLiteral("SRT制作 - Step 1"));
        QVERIFY(!step1.isEmpty());
        // The lines carry a comma, quotes and leading spaces; only the first two are timed, and
        // each must come back unchanged.
        const QStringList lines{QStringLiteral("first, with a comma"), QStringLiteral("\"second\""),
                                QStringLiteral("  third")};
        QVERIFY(prog.click(step1, centreOf(360, 720, 5655, 375))); // TxtLrc
        for (const QString& line : lines) {
            QVERIFY(prog.type(line));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        }
        QVERIFY(prog.click(step1, centreOf(5160, 6120, 1215, 495))); // 下一步

        const QString step2 = prog.findWindow(QStringLiteral("SRT制作 - Step 2"));
        QVERIFY(!step2.isEmpty());
        QVERIFY(prog.click(step2, centreOf(120, 4440, 2055, 495))); // 打开音、视频文件
        QVERIFY2(prog.answer(QStringLiteral("打开"), tone), "the media dialog takes the path");
        QVERIFY(prog.click(step2, centreOf(5040, 4440, 975, 495))); // 开始
        QTest::qWait(800);

        // The keys go to another program's window; the form still sees them.
        FocusWindow other;
        QVERIFY(other.start());
        const QString work = prog.file(QStringLiteral("makesrt2.tmp"));
        // Each timed line adds nine lines to the work file, eight number lines and then its text,
        // so after the second line the file holds 18.
        for (int timed = 1; timed <= 2; ++timed) {
            QVERIFY(prog.press(QStringLiteral("F9")));
            QTest::qWait(400);
            QVERIFY(prog.press(QStringLiteral("F10")));
            // value_or counts a missing or unreadable file as empty, so the poll keeps waiting
            // instead of failing on a file not yet written.
            QTRY_VERIFY_WITH_TIMEOUT(readTextLines(work).value_or(QStringList()).size() == 9 * timed, 5000);
            QTest::qWait(300);
        }
        // The kill ends the process with no orderly exit, so only what was already written
        // survives.
        QVERIFY(prog.kill());

        const std::optional<QStringList> kept = readTextLines(work);
        QVERIFY(kept);
        QCOMPARE(kept->size(), 18);
        // A trailing CRLF shows that the last line was written whole rather than cut off by the
        // kill.
        QVERIFY(readAll(work).endsWith("\r\n"));
        // A number line is digits with one space on each side, such as " 12 ".
        static const QRegularExpression number(QStringLiteral("^ \\d+ $"));
        for (int line = 0; line < 2; ++line) {
            for (int i = 0; i < 8; ++i)
                QVERIFY2(number.match(kept->at(line * 9 + i)).hasMatch(), qPrintable(kept->at(line * 9 + i)));
            QCOMPARE(kept->at(line * 9 + 8), lines[line]);
        }
        QVERIFY2(!QFile::exists(prog.file(QStringLiteral("makesrt.tmp"))), "the hand-over file is gone once read");
    }
};

QTEST_MAIN(TestCrashTiming)
#include "test_crash_timing.moc"
