// The whole program in real windows: a dictation started, marked with F9/F10
// from xdotool, saved to a progress file, the program killed, resumed after a
// restart, finished and saved as an SRT file. The player is the real libmpv
// one, on a generated tone, without a sound device.
#include "formats/textfile.h"
#include "tests/support/fakes.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Twips to pixels as the forms place their controls.
int px(int twips) { return (twips * 2 + 15) / 30; }

// The centre of a control placed at left, top, width, height in twips.
QPoint centre(int l, int t, int w, int h) { return QPoint(px(l + w / 2), px(t + h / 2)); }

// "hh:mm:ss.mmm" in milliseconds, -1 when malformed.
qint64 millis(const QString& code)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{2,}):(\\d{2}):(\\d{2})\\.(\\d{3})$"));
    const QRegularExpressionMatch m = re.match(code);
    if (!m.hasMatch())
        return -1;
    return ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) * 1000 +
           m.captured(4).toLongLong();
}

struct Entry {
    QString number;
    qint64 start = -1;
    qint64 end = -1;
    QString text;
};

// Entries of four lines: number, time line, one text line, empty line.
std::optional<std::vector<Entry>> parseEntries(const QString& path)
{
    const std::optional<QStringList> lines = readTextLines(path);
    if (!lines || lines->size() % 4 != 0)
        return std::nullopt;
    std::vector<Entry> out;
    for (qsizetype i = 0; i < lines->size(); i += 4) {
        const QStringList times = lines->at(i + 1).split(QStringLiteral(" --> "));
        if (times.size() != 2 || !lines->at(i + 3).isEmpty())
            return std::nullopt;
        out.push_back({lines->at(i), millis(times[0]), millis(times[1]), lines->at(i + 2)});
    }
    return out;
}

bool key(const char* action, const char* name)
{
    return xdotool({QString::fromLatin1(action), QString::fromLatin1(name)});
}

} // namespace

class TestDictationReal : public QObject {
    Q_OBJECT

    QTemporaryDir appDir;
    QString exe;
    QProcess prog;

    // The visible window whose whole title is `title`, 0 when none appears.
    QString findWindow(const QString& title, int timeoutMs = 15000)
    {
        QString id;
        (void)QTest::qWaitFor(
            [&] {
                QString out;
                xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                         QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')},
                        &out);
                id = out.section(QLatin1Char('\n'), 0, 0);
                return !id.isEmpty();
            },
            timeoutMs);
        return id;
    }

    bool focus(const QString& window)
    {
        xdotool({QStringLiteral("windowraise"), window});
        return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    }

    bool click(const QString& window, QPoint at)
    {
        return focus(window) &&
               xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                        QString::number(at.y())}) &&
               xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    bool type(const QString& text)
    {
        return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }

    // Waits for a window with this title, focuses it and presses Return
    // (the default button of a message box, the accept of a file dialog).
    bool answer(const QString& title, const QString& typed = QString())
    {
        const QString id = findWindow(title);
        if (id.isEmpty() || !focus(id))
            return false;
        QTest::qWait(300);  // let the dialog settle its own focus
        if (!typed.isEmpty() && !type(typed))
            return false;
        if (!key("key", "Return"))
            return false;
        return QTest::qWaitFor([&] { return findWindow(title, 200).isEmpty(); }, 10000);
    }

    // A key held for four polling periods.
    bool press(const char* name)
    {
        if (!key("keydown", name))
            return false;
        QTest::qWait(200);
        return key("keyup", name);
    }

    void startProgram()
    {
        prog.setWorkingDirectory(QDir::tempPath());
        prog.setProcessChannelMode(QProcess::ForwardedChannels);
        prog.start(exe, {});
        QVERIFY(prog.waitForStarted());
    }

    QString srtTmp() const { return appDir.filePath(QStringLiteral("srt.tmp")); }

private slots:
    void initTestCase()
    {
        QVERIFY(appDir.isValid());
        exe = appDir.filePath(QStringLiteral("velmora"));
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_EXE), exe));
        QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
    }

    void cleanup()
    {
        key("keyup", "F9");
        key("keyup", "F10");
        if (prog.state() != QProcess::NotRunning) {
            prog.kill();
            prog.waitForFinished(5000);
        }
    }

    void dictateKillResumeFinish()
    {
        MediaFolder media;
        const QString tone = media.tone(120);
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));
        const QString progress = media.filePath(QStringLiteral("lesson.wz"));
        const QString result = media.filePath(QStringLiteral("lesson.srt"));

        const QPoint play(px(120) + 12, px(840) + px(4095) - 12);  // the player's own play button
        const QPoint lyric = centre(4440, 2040, 5175, 2415);
        const QPoint lyricOk = centre(8160, 4560, 1455, 615);
        const QString step2Title = QStringLiteral("SRT字幕边听边做 - Step 2");

        // ---- first run: a new dictation, two sentences, progress saved ----
        startProgram();
        QString menu = findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY2(!menu.isEmpty(), "the main menu appears");
        QVERIFY(click(menu, centre(480, 2640, 5055, 615)));  // 我没有字幕文本…

        const QString step1 = findWindow(QStringLiteral("SRT字幕边听边做 - Step 1"));
        QVERIFY2(!step1.isEmpty(), "step 1 appears");
        QVERIFY(click(step1, centre(360, 600, 3015, 375)));  // TxtFile
        QVERIFY(type(tone));
        QVERIFY(click(step1, centre(2040, 2280, 975, 375)));  // 下一步

        QString step2 = findWindow(step2Title);
        QVERIFY2(!step2.isEmpty(), "step 2 appears");
        QVERIFY(findWindow(QStringLiteral("SRT字幕边听边做 - Step 1"), 300).isEmpty());
        QVERIFY(QFile::exists(srtTmp()));
        QVERIFY(click(step2, play));
        QTest::qWait(1000);

        QVERIFY(press("F9"));
        QTest::qWait(1000);
        QVERIFY(press("F10"));
        QVERIFY(click(step2, lyric));
        QVERIFY(type(QStringLiteral("Hello, world")));
        QVERIFY(click(step2, lyricOk));
        QTRY_VERIFY_WITH_TIMEOUT(readAll(srtTmp()).startsWith("1\r\n"), 5000);

        QTest::qWait(800);
        QVERIFY(press("F10"));
        QVERIFY(click(step2, lyric));
        QVERIFY(type(QStringLiteral("second sentence")));
        QVERIFY(click(step2, lyricOk));
        QTRY_VERIFY_WITH_TIMEOUT(readAll(srtTmp()).contains("second sentence\r\n\r\n"), 5000);
        QTest::qWait(500);

        QVERIFY(click(step2, centre(120, 200, 1455, 495)));  // 保存进度
        QVERIFY2(answer(QStringLiteral("请选择进度文件保存位置"), progress), "the progress dialog takes the path");
        QVERIFY2(answer(QStringLiteral("Velmora")), "进度文件保存成功！ is confirmed");
        const std::optional<QStringList> saved = readTextLines(progress);
        QVERIFY(saved);
        QCOMPARE(saved->value(0), QStringLiteral(" 2"));
        QCOMPARE(saved->value(1), tone);
        QCOMPARE(saved->value(3), QStringLiteral(" 2 "));
        QCOMPARE(saved->value(6), QStringLiteral("# Subtitle Info"));
        const double savedPosition = leadingNumber(saved->value(4));
        QVERIFY2(savedPosition > 2, qPrintable(saved->value(4)));

        // The program dies without any chance to tidy up.
        prog.kill();
        QVERIFY(prog.waitForFinished(5000));
        QCOMPARE(prog.exitStatus(), QProcess::CrashExit);
        QVERIFY(readAll(srtTmp()).contains("second sentence\r\n\r\n"));

        // ---- second run: resume, a third sentence, finish ----
        startProgram();
        menu = findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY(!menu.isEmpty());
        QVERIFY(click(menu, centre(480, 3480, 5055, 615)));  // 读入未完成的进度
        QVERIFY2(answer(QStringLiteral("打开进度文件"), progress), "the open dialog takes the path");
        QVERIFY2(answer(QStringLiteral("Velmora")), "进度读取完成！ is confirmed");
        step2 = findWindow(step2Title);
        QVERIFY2(!step2.isEmpty(), "the resumed step 2 appears");
        QVERIFY(findWindow(QStringLiteral("Velmora 1.4"), 300).isEmpty());

        QVERIFY(click(step2, play));
        QTest::qWait(1000);
        QVERIFY(press("F10"));
        QVERIFY(click(step2, lyric));
        QVERIFY(type(QStringLiteral("third")));
        QVERIFY(click(step2, lyricOk));
        QTRY_VERIFY_WITH_TIMEOUT(readAll(srtTmp()).contains("third\r\n\r\n"), 5000);

        QVERIFY(click(step2, centre(8040, 5400, 1575, 735)));  // 全部制作完成 进入下一步
        QVERIFY2(answer(QStringLiteral("Velmora")), "the question is answered Yes");
        const QString step3 = findWindow(QStringLiteral("SRT字幕边听边做 - Step 3"));
        QVERIFY2(!step3.isEmpty(), "step 3 appears");
        QVERIFY(click(step3, centre(240, 1080, 3855, 375)));  // TxtFile
        QVERIFY(type(result));
        QVERIFY(click(step3, centre(3360, 2280, 735, 375)));  // 完成
        QVERIFY2(answer(QStringLiteral("Velmora")), "保存成功！ is confirmed");
        menu = findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY2(!menu.isEmpty(), "the main menu comes back");

        // ---- the result ----
        QVERIFY(!QFile::exists(srtTmp()));
        const auto entries = parseEntries(result);
        QVERIFY2(entries, qPrintable(QString::fromLatin1(readAll(result))));
        QCOMPARE(entries->size(), size_t(3));
        const QStringList texts{QStringLiteral("Hello, world"), QStringLiteral("second sentence"),
                                QStringLiteral("third")};
        for (int i = 0; i < 3; ++i) {
            const Entry& e = (*entries)[size_t(i)];
            QCOMPARE(e.number, QString::number(i + 1));
            QCOMPARE(e.text, texts[i]);
            QVERIFY2(e.start >= 0 && e.end > e.start, qPrintable(QStringLiteral("entry %1: %2 -> %3")
                                                                   .arg(i + 1).arg(e.start).arg(e.end)));
        }
        // Each sentence starts where the one before ended; the resumed one
        // where the dictation was saved.
        QCOMPARE((*entries)[1].start, (*entries)[0].end);
        QVERIFY(qAbs((*entries)[2].start - qint64(savedPosition * 1000)) <= 1);
        qInfo().noquote() << QString::fromLatin1(readAll(result)).replace(QStringLiteral("\r\n"), QStringLiteral(" | "));

        QVERIFY(click(menu, centre(1920, 5280, 1095, 615)));  // 退出
        QVERIFY(prog.waitForFinished(10000));
        QCOMPARE(prog.exitStatus(), QProcess::NormalExit);
    }
};

QTEST_GUILESS_MAIN(TestDictationReal)
#include "test_dictation_real.moc"
