// Files opened from outside the menu's buttons, in real windows: the whole
// program started with a file on its command line, and an SRT file dropped
// on the main menu with the real player behind the review form.
#include "app/frmmain.h"
#include "app/navigator.h"
#include "platform/fonts.h"
#include "review/frmreview.h"
#include "tests/support/driver.h"
#include "tests/support/files.h"
#include "tests/support/formtest.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

const QByteArray kTwo = "1\r\n00:00:01,000 --> 00:00:02,500\r\none\r\n\r\n"
                        "2\r\n00:00:03,000 --> 00:00:04,000\r\ntwo\r\n\r\n";

const QByteArray kSavedEntry = "1\r\n00:00:01.500 --> 00:00:03.250\r\nhello there\r\n\r\n";

// A dictation progress file by the format's rules: kind 2, media, a zero,
// the entry count, the position, then the entries as srt.tmp holds them.
QByteArray progressFile(const QString& media)
{
    return " 2\r\n" + media.toUtf8() + "\r\n 0 \r\n 1 \r\n 2.5 \r\n\r\n# Subtitle Info\r\n" + kSavedEntry;
}

const QString kMenu = QStringLiteral("Velmora 1.4");

} // namespace

class TestOpenFileReal : public RealPlayerFormTest {
    Q_OBJECT

    QTemporaryDir config;

private slots:
    void initTestCase()
    {
        installFontSubstitutions();
        // The programs started here keep their choices away from the user's.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }

    // `velmora talk.srt`: the review form titled for the file, playing the
    // media beside it, and no main menu.
    void srtOnCommandLineOpensReview()
    {
        MediaFolder media;
        QVERIFY2(!media.tone(10, QStringLiteral("talk.wav")).isEmpty(), qPrintable(media.lastError()));
        const QString srt = media.file(QStringLiteral("talk.srt"), kTwo);
        RealProgram prog(QStringLiteral(VELMORA_EXE));
        QVERIFY(prog.isValid());
        QVERIFY(prog.start({srt}));
        QVERIFY2(!prog.findWindow(QStringLiteral("校对字幕 - talk.srt")).isEmpty(), "the review form appears");
        QVERIFY2(prog.findWindow(kMenu, 500).isEmpty(), "the main menu stays hidden");
        // No dialog asked for the media: the one beside the file plays.
        QVERIFY(prog.findWindow(QStringLiteral("打开音、视频文件"), 500).isEmpty());
        QCOMPARE(prog.process().state(), QProcess::Running);
    }

    // `velmora work.wz`: the dictation resumes as "读入未完成的进度" resumes
    // it: its message, its step 2, srt.tmp rebuilt beside the program.
    void progressFileOnCommandLineResumes()
    {
        MediaFolder media;
        const QString tone = media.tone(10, QStringLiteral("lesson.wav"));
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));
        const QString wz = media.file(QStringLiteral("work.wz"), progressFile(tone));
        RealProgram prog(QStringLiteral(VELMORA_EXE));
        QVERIFY(prog.isValid());
        QVERIFY(prog.start({wz}));
        QVERIFY2(prog.answer(QStringLiteral("Velmora")), "进度读取完成！ is shown and confirmed");
        QVERIFY2(!prog.findWindow(QStringLiteral("SRT字幕边听边做 - Step 2")).isEmpty(), "step 2 appears");
        QVERIFY(prog.findWindow(kMenu, 500).isEmpty());
        QCOMPARE(readAll(prog.file(QStringLiteral("srt.tmp"))), kSavedEntry);
    }

    void unreadableFileSaysSoThenMenu_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing SRT file") << "gone.srt";
        QTest::newRow("missing progress file") << "gone.wz";
    }

    // A file that leads nowhere: its form's message, alone on the screen,
    // then the main menu, and the program goes on until 退出.
    void unreadableFileSaysSoThenMenu()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        RealProgram prog(QStringLiteral(VELMORA_EXE));
        QVERIFY(prog.isValid());
        QVERIFY(prog.start({dir.filePath(name)}));
        QVERIFY2(!prog.findWindow(QStringLiteral("Velmora")).isEmpty(), "the message box appears");
        QVERIFY2(prog.findWindow(kMenu, 300).isEmpty(), "before the main menu");
        QVERIFY(prog.answer(QStringLiteral("Velmora")));
        const QString menu = prog.findWindow(kMenu);
        QVERIFY2(!menu.isEmpty(), "the main menu follows");
        QCOMPARE(prog.process().state(), QProcess::Running);
        QVERIFY(prog.click(menu, centreOf(1920, 5280, 1095, 615))); // 退出
        QVERIFY2(prog.process().waitForFinished(10000), "退出 ends the program");
        QCOMPARE(prog.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(prog.process().exitCode(), 0);
    }

    // An SRT file dropped on the main menu on the X server (the drop's own
    // events; xdotool cannot drive a drag between programs): the review form
    // is mapped with its title, the real player on the media beside it.
    void srtDroppedOnMainMenuOpensReview()
    {
        MediaFolder media;
        const QString tone = media.tone(10, QStringLiteral("talk.wav"));
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));
        const QString srt = media.file(QStringLiteral("talk.srt"), kTwo);
        startRealPlayerTest();
        {
            Navigator nav(*services);
            nav.onQuit = [] {};
            nav.start();
            FrmMain* menu = nav.mainMenu();
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            // Let go over "校对已有的SRT字幕文件", which takes no drops itself.
            QVERIFY(dropFiles(menu, srt, menu->CmdReview->geometry().center()));
            auto* review = qobject_cast<FrmReview*>(nav.current());
            QVERIFY(review);
            QVERIFY(QTest::qWaitForWindowExposed(review));
            QString mapped;
            QVERIFY(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QStringLiteral("^校对字幕 - talk\\.srt$")},
                            &mapped));
            QVERIFY2(!mapped.trimmed().isEmpty(), "the X server shows the review form with its title");
            QVERIFY(!menu->isVisible());
            QCOMPARE(review->MediaPlayer1->url(), tone);
            QTRY_VERIFY_WITH_TIMEOUT(review->MediaPlayer1->duration() > 9.5, 5000);
            QVERIFY(review->CmdPlay->isEnabled());
            review->discard();
        }
        endRealPlayerTest();
    }
};

QTEST_MAIN(TestOpenFileReal)
#include "test_open_file_real.moc"
