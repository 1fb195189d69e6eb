// Files opened from outside the menu's buttons: named on the command line,
// dropped on the main menu, and media dropped on the forms that open media.
#include "app/frmmain.h"
#include "app/navigator.h"
#include "dictation/frmlrcmake1.h"
#include "dictation/frmlrcmake2.h"
#include "formats/textfile.h"
#include "review/frmreview.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/formtest.h"
#include "timing/frmsrt2.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

const QByteArray kTwo = "1\r\n00:00:01,000 --> 00:00:02,500\r\none\r\n\r\n"
                        "2\r\n00:00:03,000 --> 00:00:04,000\r\ntwo\r\n\r\n";

// A dictation progress file by the format's rules: kind 2, media, a zero,
// the entry count, the position, then the entries as srt.tmp holds them.
QByteArray progressFile(const QByteArray& media)
{
    return " 2\r\n" + media + "\r\n 0 \r\n 1 \r\n 12.5 \r\n\r\n# Subtitle Info\r\n" +
           "1\r\n00:00:01.500 --> 00:00:03.250\r\nhello there\r\n\r\n";
}

const QString kResumed =
    QStringLiteral("进度读取完成！") + QChar(13) + QStringLiteral("读入的最后一行字幕是：hello there");
const QString kNotSrt = QStringLiteral("不是SRT字幕文件！");

} // namespace

class TestOpenFile : public FormTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<Navigator> nav;

    QString file(const QString& name) const { return files->filePath(name); }

    // Makes the fixture the row names: an SRT with its media beside it, a
    // progress file, a file of another kind, a folder; "gone.*" stays missing.
    QString fixture(const QString& name)
    {
        const QString path = file(name);
        if (name == QLatin1String("talk.srt")) {
            writeAll(path, kTwo);
            writeAll(file(QStringLiteral("talk.wav")), "sound");
        } else if (name == QLatin1String("work.wz")) {
            writeAll(path, progressFile(file(QStringLiteral("lesson.mp3")).toUtf8()));
        } else if (name == QLatin1String("timing.wz")) {
            writeAll(path, " 1\r\nwhatever follows\r\n");
        } else if (name == QLatin1String("notes.txt")) {
            writeAll(path, "a line of plain text\r\nand another\r\n");
        } else if (name == QLatin1String("folder.srt")) {
            QDir().mkpath(path);
        }
        return path;
    }

    Navigator& navigator()
    {
        nav = std::make_unique<Navigator>(env->services);
        nav->onQuit = [] {};
        return *nav;
    }

    // The main menu's centre lies over "读入未完成的进度", a control that takes no drops.
    static QPoint menuCentre(FrmMain* m) { return m->rect().center(); }

    // Where the rows below expect to land.
    void opensTable()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("form"); // the form on screen afterwards; empty: the main menu
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("SRT file") << "talk.srt"
                                  << "FrmReview" << QStringLiteral("校对字幕 - talk.srt") << QStringList();
        QTest::newRow("progress file") << "work.wz"
                                       << "FrmLrcMake_2" << QStringLiteral("SRT字幕边听边做 - Step 2")
                                       << QStringList{kResumed};
        QTest::newRow("plain text") << "notes.txt" << QString() << QString() << QStringList{kNotSrt};
        QTest::newRow("timing progress file resumes nothing") << "timing.wz" << QString() << QString() << QStringList();
    }

    void checkLanding(const QString& form, const QString& title)
    {
        if (form.isEmpty()) {
            QVERIFY(!nav->current());
            QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});
            return;
        }
        QVERIFY(nav->current());
        QCOMPARE(nav->current()->objectName(), form);
        QCOMPARE(nav->current()->windowTitle(), title);
        QCOMPARE(visibleWindows(), QStringList{form});
    }

private slots:
    void init()
    {
        startFormTest();
        files = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        nav.reset();
        endFormTest();
        files.reset();
    }

    void commandLineFile_data()
    {
        opensTable();
        QTest::newRow("missing SRT file") << "gone.srt" << QString() << QString() << QStringList{kNotSrt};
        QTest::newRow("folder") << "folder.srt" << QString() << QString() << QStringList{kNotSrt};
        QTest::newRow("missing progress file")
            << "gone.wz" << QString() << QString() << QStringList{QStringLiteral("进度文件格式错误！")};
    }

    // `velmora FILE`: the file's form instead of the main menu; a file that
    // leads nowhere gets its form's message first, and the menu after it.
    void commandLineFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, form);
        QFETCH(QString, title);
        QFETCH(QStringList, messages);
        const QString path = fixture(name);
        QStringList onScreenDuringMessage;
        env->dialogs.during = [&](const DialogCall&) { onScreenDuringMessage = visibleWindows(); };
        for (int i = 0; i < messages.size(); ++i)
            env->dialogs.answerMessage(MsgResult::Ok);

        navigator().start(path);
        // Nothing shows before the event loop runs: no menu flashes up.
        QCOMPARE(visibleWindows(), QStringList());
        QTRY_VERIFY(nav->current() || nav->mainMenu()->isVisible());

        QCOMPARE(env->dialogs.messageTexts(), messages);
        checkLanding(form, title);
        if (form.isEmpty() && !messages.isEmpty())
            QVERIFY2(!onScreenDuringMessage.contains(QStringLiteral("FrmMain")), "the message comes before the menu");
        if (form == QLatin1String("FrmReview")) // the media beside it, as the review finds it
            QCOMPARE(env->lastPlayer()->url(), file(QStringLiteral("talk.wav")));
        if (form == QLatin1String("FrmLrcMake_2"))
            QCOMPARE(env->lastPlayer()->url(), file(QStringLiteral("lesson.mp3")));
    }

    // A review the program could not save is asked about before the file
    // opens: the file's review would start the journal afresh.
    void commandLineFileAfterRecoveryQuestion()
    {
        const QString path = fixture(QStringLiteral("talk.srt"));
        writeAll(env->folder.file(QStringLiteral("review.journal")), "not a journal");
        QStringList onScreenDuringQuestion;
        env->dialogs.during = [&](const DialogCall& c) {
            if (c.text == QStringLiteral("上次的校对尚未保存，是否恢复？"))
                onScreenDuringQuestion = visibleWindows();
        };
        env->dialogs.answerMessage(MsgResult::No); // not restored
        env->dialogs.answerMessage(MsgResult::No); // nor given up
        navigator().start(path);
        QTRY_VERIFY(nav->current());
        QCOMPARE(env->dialogs.messageTexts(), (QStringList{QStringLiteral("上次的校对尚未保存，是否恢复？"),
                                                           QStringLiteral("确定要放弃这些修改吗？")}));
        QCOMPARE(onScreenDuringQuestion, QStringList{QStringLiteral("FrmMain")});
        checkLanding(QStringLiteral("FrmReview"), QStringLiteral("校对字幕 - talk.srt"));
    }

    void dropOnMainMenu_data() { opensTable(); }

    // A file dropped on the main menu opens as on the command line; after a
    // file that leads nowhere the menu stays.
    void dropOnMainMenu()
    {
        QFETCH(QString, name);
        QFETCH(QString, form);
        QFETCH(QString, title);
        QFETCH(QStringList, messages);
        const QString path = fixture(name);
        for (int i = 0; i < messages.size(); ++i)
            env->dialogs.answerMessage(MsgResult::Ok);
        navigator().start();
        FrmMain* menu = nav->mainMenu();

        QVERIFY(dropFiles(menu, path, menuCentre(menu)));
        QCOMPARE(env->dialogs.messageTexts(), messages);
        checkLanding(form, title);
    }

    void dropsTheMenuRefuses_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("two SRT files") << QStringList{"talk.srt", "other.srt"};
        QTest::newRow("a folder") << QStringList{"."};
        QTest::newRow("a web address") << QStringList{"http://127.0.0.1/talk.srt"};
    }

    // What names no single local file is refused at once: nothing opens,
    // nothing is said.
    void dropsTheMenuRefuses()
    {
        QFETCH(QStringList, names);
        QStringList paths;
        for (const QString& name : names)
            paths << (name.contains(QLatin1String("://")) ? name : QDir::cleanPath(fixture(name)));
        writeAll(file(QStringLiteral("other.srt")), kTwo);
        navigator().start();
        FrmMain* menu = nav->mainMenu();
        QVERIFY(!dropFiles(menu, paths, menuCentre(menu)));
        QVERIFY(env->dialogs.calls.empty());
        checkLanding(QString(), QString());
        // The menu takes the next drag as if nothing had happened.
        QVERIFY(dropFiles(menu, fixture(QStringLiteral("talk.srt")), menuCentre(menu)));
        checkLanding(QStringLiteral("FrmReview"), QStringLiteral("校对字幕 - talk.srt"));
    }

    // The review form: a dropped media file replaces the one found beside
    // the SRT file, as "打开音、视频文件" would, also dropped on the table.
    void mediaDroppedOnReview()
    {
        const QString srt = fixture(QStringLiteral("talk.srt"));
        QDir().mkpath(file(QStringLiteral("m")));
        const QString media = file(QStringLiteral("m/other.mp4"));
        writeAll(media, "video");
        navigator().start();
        QVERIFY(nav->openFile(srt));
        auto* review = qobject_cast<FrmReview*>(nav->current());
        QVERIFY(review);
        QCOMPARE(env->lastPlayer()->url(), file(QStringLiteral("talk.wav")));

        QTableView* table = review->TblEntries;
        const QPoint overTable = table->viewport()->mapTo(review, table->viewport()->rect().center());
        QVERIFY(dropFiles(review, media, overTable));
        QCOMPARE(env->lastPlayer()->url(), media);
        QCOMPARE(env->lastFolders.media, file(QStringLiteral("m")));
        QVERIFY(review->CmdPlay->isEnabled());
        // The entries stay as they were.
        QCOMPARE(review->document.count(), qsizetype(2));
        QVERIFY(env->dialogs.calls.empty());
    }

    void mediaDroppedOnTimingStep_data()
    {
        QTest::addColumn<bool>("plays");
        QTest::newRow("media that plays") << true;
        QTest::newRow("media that does not") << false;
    }

    // FrmSrt_2 takes a dropped media file as its button takes the chosen
    // one, and only while that button is there.
    void mediaDroppedOnTimingStep()
    {
        QFETCH(bool, plays);
        const QString media = file(QStringLiteral("song.mp3"));
        writeAll(media, "sound");
        writeAll(env->folder.file(QStringLiteral("makesrt.tmp")), joinLines({QStringLiteral("first line")}));
        env->players.configure = [plays](FakePlayer& p) { p.failOpen = !plays; };
        auto* f = new FrmSrt_2(env->services);
        f->show();
        if (!plays)
            env->dialogs.answerMessage(MsgResult::Ok);

        QVERIFY(dropFiles(f, media, f->rect().center()));
        if (!plays) {
            QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("非法视频/音频文件!")});
            // Not asked again: the user drops another file or uses the button.
            QCOMPARE(env->dialogs.calls.size(), size_t(1));
            QVERIFY(f->CmdOpenMedia->isVisibleTo(f));
            QVERIFY(!f->CmdStart->isEnabled());
            QVERIFY(f->MediaPath.isEmpty());
            return;
        }
        QCOMPARE(f->MediaPath, media);
        QCOMPARE(env->lastPlayer()->calls, (QStringList{QStringLiteral("url:") + media, QStringLiteral("stop")}));
        QCOMPARE(env->lastFolders.media, files->path());
        QVERIFY(f->CmdOpenMedia->isHidden());
        QVERIFY(f->CmdAdd->isVisibleTo(f));
        QVERIFY(f->CmdStart->isEnabled());

        // With the media open there is no media button: a second drop is refused.
        const QString other = file(QStringLiteral("other.mp3"));
        writeAll(other, "sound");
        QVERIFY(!dropFiles(f, other, f->rect().center()));
        QCOMPARE(f->MediaPath, media);
        QVERIFY(env->dialogs.calls.empty());
    }

    // The dictation's step 1: a media file dropped on the path box goes in
    // as a path, not as text, and plays as "浏览" would have it.
    void mediaDroppedOnDictationStep()
    {
        const QString media = file(QStringLiteral("song.mp3"));
        writeAll(media, "sound");
        auto* f = new FrmLrcMake_1(env->services);
        f->show();
        env->lastPlayer()->calls.clear();
        const QPoint overPathBox = f->TxtFile->mapTo(f, f->TxtFile->rect().center());
        QVERIFY(dropFiles(f, media, overPathBox));
        QCOMPARE(f->TxtFile->text(), media);
        const QStringList played{QStringLiteral("stop"), QStringLiteral("url:") + media, QStringLiteral("play")};
        QCOMPARE(env->lastPlayer()->calls, played);
        QCOMPARE(env->lastFolders.media, files->path());

        // The same as the button's way with the same file.
        env->lastPlayer()->calls.clear();
        env->dialogs.answerOpen(media);
        f->CmdBrowse->click();
        QCOMPARE(f->TxtFile->text(), media);
        QCOMPARE(env->lastPlayer()->calls, played);
    }
};

QTEST_MAIN(TestOpenFile)
#include "test_open_file.moc"
