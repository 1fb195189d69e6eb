// The review form for real: an entry re-marked by ear with libmpv's player
// and F9/F10 from xdotool, and the whole program killed between changes,
// then started again: the changes come back from the journal.
#include "platform/fonts.h"
#include "platform/x11keystate.h"
#include "review/frmreview.h"
#include "review/reviewtablemodel.h"
#include "tests/support/driver.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"
#include "tests/support/srtcheck.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

bool key(const char* action, const char* name)
{
    return xdotool({QString::fromLatin1(action), QString::fromLatin1(name)});
}

const QByteArray kThree = "1\r\n00:00:01,000 --> 00:00:02,000\r\none\r\n\r\n"
                          "2\r\n00:00:03,000 --> 00:00:05,000\r\ntwo\r\n\r\n"
                          "3\r\n00:00:06,000 --> 00:00:07,000\r\nthree\r\n\r\n";

} // namespace

class TestReviewReal : public QObject {
    Q_OBJECT

    QTemporaryDir config;

private slots:
    void initTestCase()
    {
        useCNumericLocale();
        installFontSubstitutions();
        // The program started here keeps its choices away from the user's.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }

    void cleanup()
    {
        key("keyup", "F9");
        key("keyup", "F10");
    }

    // An entry played from a second before its start; F9 and F10 pressed
    // while it plays give it the times the player was at.
    void remarkByEarWithRealKeys()
    {
        MediaFolder media;
        const QString tone = media.tone(10, QStringLiteral("talk.wav"));
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));
        const QString srt = media.file(QStringLiteral("talk.srt"), kThree);

        RealPlayers players;
        ScriptedDialogs dialogs;
        X11KeyState keys;
        QVERIFY(keys.usesX11());
        TempAppFolder folder;
        LastFolders lastFolders;
        FakeSettings settings;
        Services services{players, dialogs, keys, folder, lastFolders, settings};
        QPointer<FrmReview> f = new FrmReview(services);
        QVERIFY(f->openFile(srt));
        f->chooseMedia();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->selectRow(1);
        f->CmdPlay->click();
        QVERIFY(QTest::qWaitFor([&] { return f->MediaPlayer1->currentPosition() >= 2.0; }, 5000));

        // F9 a little into the lead-in's second after the old start.
        QVERIFY(QTest::qWaitFor([&] { return f->MediaPlayer1->currentPosition() >= 3.3; }, 5000));
        double before = f->MediaPlayer1->currentPosition();
        QVERIFY(key("keydown", "F9"));
        QVERIFY(QTest::qWaitFor([&] { return f->document.undoStack()->count() == 1; }, 5000));
        double after = f->MediaPlayer1->currentPosition();
        QVERIFY(key("keyup", "F9"));
        const qint64 start = f->document.entry(1).startMs;
        QVERIFY2(start >= qint64(before * 1000) - 2 && start <= qint64(after * 1000) + 2,
                 qPrintable(QStringLiteral("%1 not within %2..%3").arg(start).arg(before).arg(after)));

        QVERIFY(QTest::qWaitFor([&] { return f->MediaPlayer1->currentPosition() >= 4.4; }, 5000));
        before = f->MediaPlayer1->currentPosition();
        QVERIFY(key("keydown", "F10"));
        QVERIFY(QTest::qWaitFor([&] { return f->document.undoStack()->count() == 2; }, 5000));
        after = f->MediaPlayer1->currentPosition();
        QVERIFY(key("keyup", "F10"));
        const qint64 end = f->document.entry(1).endMs;
        QVERIFY2(end >= qint64(before * 1000) - 2 && end <= qint64(after * 1000) + 2,
                 qPrintable(QStringLiteral("%1 not within %2..%3").arg(end).arg(before).arg(after)));
        // F10 went on to the next entry, which now plays on.
        QCOMPARE(f->selectedRow(), qsizetype(2));
        QCOMPARE(f->playedRow(), qsizetype(2));

        dialogs.answerMessage(MsgResult::Yes);
        f->CmdSave->click();
        QCOMPARE(srtProblems(readAll(srt), SrtOrder::InOrder), QStringList());
        f->discard();
    }

    // Two changes typed into the table, the program killed, started again:
    // the recovery question brings both back, and 保存 writes them.
    void journalSurvivesAKill()
    {
        MediaFolder media;
        QVERIFY(!media.tone(10, QStringLiteral("talk.wav")).isEmpty());
        const QString srt = media.file(QStringLiteral("talk.srt"), kThree);
        RealProgram prog{QStringLiteral(VELMORA_EXE)};
        QVERIFY(prog.isValid());
        QVERIFY(prog.start());
        QString menu = prog.findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY2(!menu.isEmpty(), "the main menu appears");
        QVERIFY(prog.click(menu, centreOf(480, 4320, 5055, 615))); // 校对已有的SRT字幕文件
        QVERIFY2(prog.answer(QStringLiteral("打开SRT字幕文件"), srt), "the open dialog takes the path");
        const QString title = QStringLiteral("校对字幕 - talk.srt");
        QString review = prog.findWindow(title);
        QVERIFY2(!review.isEmpty(), "the review form appears");
        QVERIFY(prog.focus(review));
        // The first entry's text cell has the keys: typing edits it.
        QVERIFY(prog.type(QStringLiteral("x")));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(readAll(prog.file(QStringLiteral("review.journal"))).contains(" x"), 5000);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Down")}));
        QVERIFY(prog.type(QStringLiteral("y")));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(readAll(prog.file(QStringLiteral("review.journal"))).contains(" y"), 5000);

        QVERIFY(prog.kill());
        QCOMPARE(readAll(srt), kThree);

        QVERIFY(prog.start());
        menu = prog.findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY(!menu.isEmpty());
        QVERIFY2(prog.answer(QStringLiteral("Velmora")), "上次的校对尚未保存，是否恢复？ is answered 是");
        review = prog.findWindow(title + QStringLiteral(" *"));
        QVERIFY2(!review.isEmpty(), "the review form comes back with its changes");
        QVERIFY(prog.focus(review));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
        QVERIFY2(prog.answer(QStringLiteral("Velmora")), "保存成功！ is confirmed");
        const QByteArray saved = readAll(srt);
        QCOMPARE(saved, QByteArray(kThree).replace("\r\none\r\n", "\r\nx\r\n").replace("\r\ntwo\r\n", "\r\ny\r\n"));
        QVERIFY(!QFile::exists(prog.file(QStringLiteral("review.journal"))));
    }

    // A tool's change (删除 by the Delete key: one record for the whole
    // change), the program killed, started again: the recovery brings it
    // back, and 保存 writes it.
    void toolChangeSurvivesAKill()
    {
        MediaFolder media;
        QVERIFY(!media.tone(10, QStringLiteral("talk.wav")).isEmpty());
        const QString srt = media.file(QStringLiteral("talk.srt"), kThree);
        RealProgram prog{QStringLiteral(VELMORA_EXE)};
        QVERIFY(prog.isValid());
        QVERIFY(prog.start());
        QString menu = prog.findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY2(!menu.isEmpty(), "the main menu appears");
        QVERIFY(prog.click(menu, centreOf(480, 4320, 5055, 615))); // 校对已有的SRT字幕文件
        QVERIFY2(prog.answer(QStringLiteral("打开SRT字幕文件"), srt), "the open dialog takes the path");
        const QString title = QStringLiteral("校对字幕 - talk.srt");
        QString review = prog.findWindow(title);
        QVERIFY2(!review.isEmpty(), "the review form appears");
        QVERIFY(prog.focus(review));
        // The first entry is selected: Delete removes it.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Delete")}));
        QTRY_VERIFY_WITH_TIMEOUT(readAll(prog.file(QStringLiteral("review.journal"))).contains(" B "), 5000);

        QVERIFY(prog.kill());
        QCOMPARE(readAll(srt), kThree);

        QVERIFY(prog.start());
        menu = prog.findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY(!menu.isEmpty());
        QVERIFY2(prog.answer(QStringLiteral("Velmora")), "上次的校对尚未保存，是否恢复？ is answered 是");
        review = prog.findWindow(title + QStringLiteral(" *"));
        QVERIFY2(!review.isEmpty(), "the review form comes back with its change");
        QVERIFY(prog.focus(review));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
        // The removal needs new numbers, and the save says so first. Its box
        // and the next have one title: the next is told apart by its window.
        const QString notice = prog.findWindow(QStringLiteral("Velmora"));
        QVERIFY2(!notice.isEmpty() && prog.focus(notice), "将重新编号为1..2 is shown");
        QTest::qWait(300);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(prog.findWindow(QStringLiteral("Velmora"), 200) != notice, 10000);
        QVERIFY2(prog.answer(QStringLiteral("Velmora")), "保存成功！ is confirmed");
        QCOMPARE(readAll(srt), QByteArray("1\r\n00:00:03,000 --> 00:00:05,000\r\ntwo\r\n\r\n"
                                          "2\r\n00:00:06,000 --> 00:00:07,000\r\nthree\r\n\r\n"));
        QVERIFY(!QFile::exists(prog.file(QStringLiteral("review.journal"))));
    }
};

QTEST_MAIN(TestReviewReal)
#include "test_review_real.moc"
