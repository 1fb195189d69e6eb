// The whole program in real windows: a dictation started, marked with F9/F10
// from xdotool, saved to a progress file, the program killed, resumed after a
// restart, finished and saved as an SRT file. The player is the real libmpv
// one, on a generated tone, without a sound device.
#include "formats/textfile.h"
#include "tests/support/driver.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"
#include "tests/support/srtcheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// One entry read back from an SRT file; start and end are in milliseconds as srtTimeMs returns
// them, and the -1 defaults only hold before a block is filled in.
struct Entry {
    QString number;
    qint64 start = -1;
    qint64 end = -1;
    QString text;
};

// Entries of four lines: number, time line, one text line, empty line.
std::optional<std::vector<Entry>> parseEntries(const QString& path)
{
    // A file that cannot be read gives nullopt; otherwise the lines must split into whole
    // four-line blocks, so 12 lines give three entries while 11 lines reject the whole file.
    const std::optional<QStringList> lines = readTextLines(path);
    if (!lines || lines->size() % 4 != 0)
        return std::nullopt;
    std::vector<Entry> out;
    for (qsizetype i = 0; i < lines->size(); i += 4) {
        // The time line must split on " --> " into exactly two parts, and the fourth line of the
        // block must be empty; a text of two lines shifts every later block and fails the parse.
        const QStringList times = lines->at(i + 1).split(QStringLiteral(" --> "));
        if (times.size() != 2 || !lines->at(i + 3).isEmpty())
            return std::nullopt;
        // The number stays text so it can be compared with QString::number(i + 1) as written in
        // the file.
        out.push_back({lines->at(i), srtTimeMs(times[0]), srtTimeMs(times[1]), lines->at(i + 2)});
    }
    return out;
}

} // namespace

// Starts the built program as its own process and drives it from outside by window titles, clicks
// at layout points and typed keys, then reads the files it leaves behind.
class TestDictationReal : public QObject {
    Q_OBJECT

    std::unique_ptr<RealProgram> prog;

    // The program's working subtitle file, which the tests poll after each confirmed entry and
    // which must be gone once step 3 has saved.
    QString srtTmp() const { return prog->file(QStringLiteral("srt.tmp")); }

private slots:
    // Each test gets a fresh RealProgram on the executable path fixed at build time, so no window
    // or file state carries over between tests.
    void init()
    {
        prog = std::make_unique<RealProgram>(QStringLiteral(VELMORA_EXE));
        QVERIFY(prog->isValid());
    }

    // Dropped after each test so the next one starts from its own instance.
    void cleanup() { prog.reset(); }

    void dictateKillResumeFinish()
    {
        MediaFolder media;
        // A long tone, so playback does not run out while two runs, a kill and a restart take
        // place.
        const QString tone = media.tone(120);
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));
        const QString progress = media.filePath(QStringLiteral("lesson.wz"));
        const QString result = media.filePath(QStringLiteral("lesson.srt"));

        // The player's own play button, at the bottom left of the player.
        const QPoint play(centreOf(120, 840, 0, 0).x() + 12, centreOf(0, 840 + 4095, 0, 0).y() - 12);
        // Each point is the centre of a rectangle given as left, top, width and height; with width
        // and height zero, as for play, the centre is a corner and the ±12 moves the click inside
        // the player.
        const QPoint lyric = centreOf(4440, 2040, 5175, 2415);
        const QPoint lyricOk = centreOf(8160, 4560, 1455, 615);
        const QString step2Title = QStringLiteral("SRT字幕边听边做 - Step 2");

        // ---- first run: a new dictation, two sentences, progress saved ----
        QVERIFY(prog->start());
        // findWindow gives a window id as a string, empty when no window with that title turns up.
        QString menu = prog->findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY2(!menu.isEmpty(), "the main menu appears");
        QVERIFY(prog->click(menu, centreOf(480, 2640, 5055, 615))); // 我没有字幕文本…

        const QString step1 = prog->findWindow(QStringLiteral("SRT字幕边听边做 - Step 1"));
        QVERIFY2(!step1.isEmpty(), "step 1 appears");
        QVERIFY(prog->click(step1, centreOf(360, 600, 3015, 375))); // TxtFile
        QVERIFY(prog->type(tone));
        QVERIFY(prog->click(step1, centreOf(2040, 2460, 975, 375))); // 下一步

        QString step2 = prog->findWindow(step2Title);
        QVERIFY2(!step2.isEmpty(), "step 2 appears");
        // A short wait is enough here: step 1 must already be closed once step 2 is shown.
        QVERIFY(prog->findWindow(QStringLiteral("SRT字幕边听边做 - Step 1"), 300).isEmpty());
        // The working file exists as soon as step 2 opens, before any entry is confirmed.
        QVERIFY(QFile::exists(srtTmp()));
        QVERIFY(prog->click(step2, play));
        // About one second of playback, so F9 does not fall at time zero and the first entry lasts
        // about a second.
        QTest::qWait(1000);

        QVERIFY(prog->press(QStringLiteral("F9")));
        QTest::qWait(1000);
        QVERIFY(prog->press(QStringLiteral("F10")));
        QVERIFY(prog->click(step2, lyric));
        QVERIFY(prog->type(QStringLiteral("Hello, world")));
        QVERIFY(prog->click(step2, lyricOk));
        // The first entry appears with number 1 and CRLF endings once 本句完成 is pressed.
        QTRY_VERIFY_WITH_TIMEOUT(readAll(srtTmp()).startsWith("1\r\n"), 5000);

        QTest::qWait(800);
        // Only F10 this time: the second sentence gets its start from where the first ended, which
        // the check on the entries below confirms.
        QVERIFY(prog->press(QStringLiteral("F10")));
        QVERIFY(prog->click(step2, lyric));
        QVERIFY(prog->type(QStringLiteral("second sentence")));
        QVERIFY(prog->click(step2, lyricOk));
        QTRY_VERIFY_WITH_TIMEOUT(readAll(srtTmp()).contains("second sentence\r\n\r\n"), 5000);
        QTest::qWait(500);

        // 保存进度 opens a save dialog whose title answer() matches and fills with the progress path.
        QVERIFY(prog->click(step2, centreOf(120, 200, 1455, 495))); // 保存进度
        QVERIFY2(prog->answer(QStringLiteral("请选择进度文件保存位置"), progress),
                 "the progress dialog takes the path");
        QVERIFY2(prog->answer(QStringLiteral("Velmora")), "进度文件保存成功！ is confirmed");
        const std::optional<QStringList> saved = readTextLines(progress);
        QVERIFY(saved);
        // The progress file is checked line by line exactly as written, leading and trailing
        // spaces included.
        QCOMPARE(saved->value(0), QStringLiteral(" 2"));
        QCOMPARE(saved->value(1), tone);
        QCOMPARE(saved->value(3), QStringLiteral(" 2 "));
        QCOMPARE(saved->value(6), QStringLiteral("# Subtitle Info"));
        const double savedPosition = leadingNumber(saved->value(4));
        QVERIFY2(savedPosition > 2, qPrintable(saved->value(4)));

        // The program dies without any chance to tidy up.
        QVERIFY(prog->kill());
        // Both entries survive the kill because the working file is written at each confirm, not
        // at exit.
        QVERIFY(readAll(srtTmp()).contains("second sentence\r\n\r\n"));

        // ---- second run: resume, a third sentence, finish ----
        QVERIFY(prog->start());
        menu = prog->findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY(!menu.isEmpty());
        // 读入未完成的进度 asks for the progress file, then reports success in a box titled Velmora.
        QVERIFY(prog->click(menu, centreOf(480, 3480, 5055, 615))); // 读入未完成的进度
        QVERIFY2(prog->answer(QStringLiteral("打开进度文件"), progress), "the open dialog takes the path");
        QVERIFY2(prog->answer(QStringLiteral("Velmora")), "进度读取完成！ is confirmed");
        step2 = prog->findWindow(step2Title);
        QVERIFY2(!step2.isEmpty(), "the resumed step 2 appears");
        // The main menu is hidden while the resumed step 2 is shown.
        QVERIFY(prog->findWindow(QStringLiteral("Velmora 1.4"), 300).isEmpty());

        QVERIFY(prog->click(step2, play));
        QTest::qWait(1000);
        // Again only F10: the third entry starts at the position stored in the progress file.
        QVERIFY(prog->press(QStringLiteral("F10")));
        QVERIFY(prog->click(step2, lyric));
        QVERIFY(prog->type(QStringLiteral("third")));
        QVERIFY(prog->click(step2, lyricOk));
        QTRY_VERIFY_WITH_TIMEOUT(readAll(srtTmp()).contains("third\r\n\r\n"), 5000);

        QVERIFY(prog->click(step2, centreOf(8040, 5400, 1575, 735))); // 全部制作完成 进入下一步
        // Answering Yes to the finish question is what opens step 3.
        QVERIFY2(prog->answer(QStringLiteral("Velmora")), "the question is answered Yes");
        const QString step3 = prog->findWindow(QStringLiteral("SRT字幕边听边做 - Step 3"));
        QVERIFY2(!step3.isEmpty(), "step 3 appears");
        QVERIFY(prog->click(step3, centreOf(240, 1080, 3855, 375))); // TxtFile
        QVERIFY(prog->type(result));
        QVERIFY(prog->click(step3, centreOf(3360, 2280, 735, 375))); // 完成
        QVERIFY2(prog->answer(QStringLiteral("Velmora")), "保存成功！ is confirmed");
        menu = prog->findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY2(!menu.isEmpty(), "the main menu comes back");

        // ---- the result ----
        QVERIFY(!QFile::exists(srtTmp()));
        // An empty list from srtProblems means the file passed its checks with entries in time
        // order.
        QCOMPARE(srtProblems(readAll(result), SrtOrder::InOrder), QStringList());
        const auto entries = parseEntries(result);
        QVERIFY2(entries, qPrintable(QString::fromLatin1(readAll(result))));
        // Three entries in all: two from the first run and one from the resumed run.
        QCOMPARE(entries->size(), size_t(3));
        const QStringList texts{QStringLiteral("Hello, world"), QStringLiteral("second sentence"),
                                QStringLiteral("third")};
        for (int i = 0; i < 3; ++i) {
            const Entry& e = (*entries)[size_t(i)];
            QCOMPARE(e.number, QString::number(i + 1));
            QCOMPARE(e.text, texts[i]);
            QVERIFY2(e.start >= 0 && e.end > e.start,
                     qPrintable(QStringLiteral("entry %1: %2 -> %3").arg(i + 1).arg(e.start).arg(e.end)));
        }
        // Each sentence starts where the one before ended; the resumed one
        // where the dictation was saved.
        QCOMPARE((*entries)[1].start, (*entries)[0].end);
        // Seconds times 1000 against milliseconds, allowing 1 ms for rounding; for example 2.8456
        // s becomes 2845.6, and a stored 2846 still passes.
        QVERIFY(qAbs((*entries)[2].start - qint64(savedPosition * 1000)) <= 1);
        // Logs the whole SRT on one line, with " | " in place of each line break.
        qInfo().noquote()
            << QString::fromLatin1(readAll(result)).replace(QStringLiteral("\r\n"), QStringLiteral(" | "));

        // 退出 must end the process normally, not with a crash, within ten seconds.
        QVERIFY(prog->click(menu, centreOf(1920, 5280, 1095, 615))); // 退出
        QVERIFY(prog->process().waitForFinished(10000));
        QCOMPARE(prog->process().exitStatus(), QProcess::NormalExit);
    }

    // In the active step-2 window: F9, F10, and the sentence typed at once,
    // without a click, lands in TxtLyric and so in the entry.
    void typingRightAfterF10GoesIntoLyric()
    {
        MediaFolder media;
        const QString tone = media.tone(10);
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));

        QVERIFY(prog->start());
        const QString menu = prog->findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY2(!menu.isEmpty(), "the main menu appears");
        QVERIFY(prog->click(menu, centreOf(480, 2640, 5055, 615))); // 我没有字幕文本…
        const QString step1 = prog->findWindow(QStringLiteral("SRT字幕边听边做 - Step 1"));
        QVERIFY2(!step1.isEmpty(), "step 1 appears");
        QVERIFY(prog->click(step1, centreOf(360, 600, 3015, 375))); // TxtFile
        QVERIFY(prog->type(tone));
        QVERIFY(prog->click(step1, centreOf(2040, 2460, 975, 375))); // 下一步
        const QString step2 = prog->findWindow(QStringLiteral("SRT字幕边听边做 - Step 2"));
        QVERIFY2(!step2.isEmpty(), "step 2 appears");

        // Playing, so the sentence lasts: an entry of no length is refused.
        const QPoint play(centreOf(120, 840, 0, 0).x() + 12, centreOf(0, 840 + 4095, 0, 0).y() - 12);
        QVERIFY(prog->click(step2, play));
        QTest::qWait(500);
        // The focus check makes sure the keys go to step 2 itself; the text typed straight after
        // F10 must then reach TxtLyric with no click on it.
        QVERIFY(prog->focus(step2));
        QCOMPARE(focusedWindow(), step2.toULongLong());
        QVERIFY(prog->press(QStringLiteral("F9")));
        QTest::qWait(500);
        QVERIFY(prog->press(QStringLiteral("F10")));
        QVERIFY(prog->type(QStringLiteral("typed at once")));
        QVERIFY(prog->click(step2, centreOf(8160, 4560, 1455, 615))); // 本句完成
        // Waits for the entry's closing empty line, so the file is complete before it is parsed.
        QTRY_VERIFY_WITH_TIMEOUT(readAll(srtTmp()).endsWith("\r\n\r\n"), 5000);
        const auto entries = parseEntries(srtTmp());
        QVERIFY2(entries, qPrintable(QString::fromLatin1(readAll(srtTmp()))));
        QCOMPARE(entries->size(), size_t(1));
        QCOMPARE(entries->front().text, QStringLiteral("typed at once"));
    }
};

// The test process opens no windows of its own; every window it drives belongs to the started
// program.
QTEST_GUILESS_MAIN(TestDictationReal)
#include "test_dictation_real.moc"
