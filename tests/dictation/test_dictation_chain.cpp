// The dictation workflow through the navigator, and the resume of a saved
// dictation from the main menu.
#include "app/frmmain.h"
#include "app/navigator.h"
#include "dictation/frmlrcmake1.h"
#include "dictation/frmlrcmake2.h"
#include "dictation/frmlrcmake3.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "tests/support/srtcheck.h"
#include "tests/support/testtexts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Counts top-level capture forms that are still alive, shown or hidden. The dialog hooks below
// call it while the message is up, to prove that a half-built form was deleted first.
int captureFormsAlive()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<FrmLrcMake_2*>(w))
            ++n;
    return n;
}

const QByteArray kGbkMorning = QByteArray::fromHex("D4E7C9CFBAC3"); // 早上好

// An empty text still gives its own CRLF line, so "last text empty" below ends with the time line
// followed by an empty line.
QByteArray entryBytes(int number, const char* timeLine, const QByteArray& text)
{
    return QByteArray::number(number) + "\r\n" + timeLine + "\r\n" + text + "\r\n\r\n";
}

// The two entries of the worked example, as srt.tmp holds them.
const QByteArray kTwoEntries = entryBytes(1, "00:00:01.500 --> 00:00:03.250", kGbkMorning) +
                               entryBytes(2, "00:01:01.250 --> 00:01:04.000", "Good morning, everyone");
// The SRT file made of them: the times in the SRT form.
const QByteArray kTwoEntriesSrt = entryBytes(1, "00:00:01,500 --> 00:00:03,250", kGbkMorning) +
                                  entryBytes(2, "00:01:01,250 --> 00:01:04,000", "Good morning, everyone");

// Builds the progress file's head: the kind line " 2", the media path, a " 0 " line, the entry
// count, the position, an empty line and the "# Subtitle Info" marker. The entries follow the
// marker. Blanks around the numbers are part of the compared bytes, for example progressHeader(m,
// " 2 ", " 75.5 ").
QByteArray progressHeader(const QByteArray& media, const QByteArray& count, const QByteArray& position)
{
    return " 2\r\n" + media + "\r\n 0 \r\n" + count + "\r\n" + position + "\r\n\r\n# Subtitle Info\r\n";
}

// QChar(13) is a bare carriage return between the two sentences. Each test appends the last line
// of the restored entries to this text.
const QString kResumedTwo = QStringLiteral("进度读取完成！") + QChar(13) + QStringLiteral("读入的最后一行字幕是：");

} // namespace

// Drives the dictation chain through a real Navigator over fake players and dialogs. Every test
// starts at the main menu that init shows. Dialog answers are queued before the click that asks
// for them.
class TestDictationChain : public FormTest {
    Q_OBJECT

    std::unique_ptr<Navigator> nav;
    // Holds the files made by mediaFile. It is new in each init and is reset after the navigator
    // and the environment in cleanup.
    std::unique_ptr<QTemporaryDir> mediaDir;
    // Every text the main menu's status box takes, in order. For example, a good resume leaves
    // {"2", "none"}.
    QStringList statusSeen;

    QString srtTmp() const { return env->folder.file(QStringLiteral("srt.tmp")); }
    FrmMain* menu() const { return nav->mainMenu(); }

    // Returns the navigator's current form as F, or null when the current form is of another type.
    template <typename F>
    F* current() const
    {
        return qobject_cast<F*>(nav->current());
    }

    // An existing file named `name`, as step 1 takes only media that is there.
    QString mediaFile(const QString& name)
    {
        const QString path = mediaDir->filePath(name);
        writeAll(path, "media");
        return path;
    }

    // Main menu -> step 1 -> step 2 with `media` in the path box.
    FrmLrcMake_2* startDictation(const QString& media)
    {
        // Returns null if the menu button did not lead to step 1. The deletes are flushed before
        // step 2 is looked up, as after every change of form here.
        menu()->CmdLrcMakeB->click();
        auto* f1 = current<FrmLrcMake_1>();
        if (!f1)
            return nullptr;
        f1->TxtFile->setText(media);
        f1->CmdNext->click();
        flushDeletes();
        return current<FrmLrcMake_2>();
    }

    void sentence(FrmLrcMake_2* f, double start, double end, const QString& text)
    {
        FakePlayer* p = fakeOf(f->MediaPlayer1);
        p->position = start;
        f->clockTick();
        f->CmdStart->click();
        p->position = end;
        f->clockTick();
        f->CmdEnd->click();
        f->TxtLyric->setPlainText(text);
        f->CmdLyricOK->click();
    }

    // An empty answer acts as a cancelled dialog. Returns null when no capture form became
    // current, as after a format error.
    FrmLrcMake_2* resumeFrom(const QString& file)
    {
        env->dialogs.answerOpen(file);
        menu()->CmdLoad->click();
        return current<FrmLrcMake_2>();
    }

    QString writeProgress(const QByteArray& bytes)
    {
        // Always the same path, so each call replaces the file written before.
        const QString file = env->folder.file(QStringLiteral("saved.wz"));
        writeAll(file, bytes);
        return file;
    }

private slots:
    void init()
    {
        startFormTest();
        mediaDir = std::make_unique<QTemporaryDir>();
        nav = std::make_unique<Navigator>(env->services);
        // An empty onQuit means the menu's quit runs no quit action while tests run.
        nav->onQuit = [] {};
        nav->start();
        statusSeen.clear();
        // Connected after start, so every status change from the first menu onward is recorded.
        connect(menu()->TxtStatus, &QLineEdit::textChanged, this, [this](const QString& t) { statusSeen << t; });
    }

    void cleanup()
    {
        // The navigator and its forms go first, before endFormTest ends the environment whose
        // services they use.
        nav.reset();
        endFormTest();
        mediaDir.reset();
    }

    // ---- the chain ------------------------------------------------------------

    void newDictationEndToEnd()
    {
        menu()->CmdLrcMakeB->click();
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmLrcMake_1")});
        auto* f1 = current<FrmLrcMake_1>();
        f1->CmdNext->click(); // empty path: a warning, the form stays
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("请您选择一个音频文件！")});
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmLrcMake_1")});

        // A leftover srt.tmp: loading step 2 must empty it, as checked below.
        writeAll(srtTmp(), "left over from an earlier dictation");
        const QString typed = mediaFile(QStringLiteral("typed by hand.avi"));
        f1->TxtFile->setText(typed);
        f1->CmdNext->click();
        flushDeletes();
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmLrcMake_2")});
        auto* f2 = current<FrmLrcMake_2>();
        QVERIFY(f2);
        auto* player = fakeOf(f2->MediaPlayer1);
        // Before the first sentence, step 2 makes exactly these player calls in this order: load
        // the typed path, stop, set speed 1.
        QCOMPARE(player->calls,
                 (QStringList{QStringLiteral("url:") + typed, QStringLiteral("stop"), QStringLiteral("speed:1")}));
        QCOMPARE(readAll(srtTmp()), QByteArray());

        sentence(f2, 1.5, 3.25, QStringLiteral("早上好"));
        sentence(f2, 61.25, 64, QStringLiteral("Good morning, everyone"));
        // Entries are numbered 1 and 2 and use dot times; 61.25 s becomes 00:01:01.250.
        QCOMPARE(readAll(srtTmp()), kTwoEntries);

        env->dialogs.answerMessage(MsgResult::Yes);
        f2->CmdNext->click();
        flushDeletes();
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmLrcMake_3")});

        auto* f3 = current<FrmLrcMake_3>();
        const QString out = env->folder.file(QStringLiteral("lesson.srt"));
        // CmdBrowse puts the queued save name into step 3. CmdFinish then writes the SRT, removes
        // srt.tmp and goes back to the menu.
        env->dialogs.answerSave(out);
        f3->CmdBrowse->click();
        f3->CmdFinish->click();
        flushDeletes();
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});
        // The SRT file has the SRT form of the times; srt.tmp had the dot.
        QCOMPARE(readAll(out), kTwoEntriesSrt);
        QCOMPARE(srtProblems(readAll(out), SrtOrder::InOrder), QStringList());
        QVERIFY(!QFile::exists(srtTmp()));
        QCOMPARE(env->dialogs.messageTexts().last(), QStringLiteral("保存成功！"));
    }

    void leavingBackAndComingAgain()
    {
        // Step 1 goes back without a question, by its button or its close box.
        for (bool button : {true, false}) {
            menu()->CmdLrcMakeB->click();
            auto* f1 = current<FrmLrcMake_1>();
            f1->TxtFile->setText(QStringLiteral("/m/chosen.mp4"));
            if (button)
                f1->CmdExit->click();
            else
                QVERIFY(f1->close());
            flushDeletes();
            QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});
        }
        QVERIFY(env->dialogs.calls.empty());
        QVERIFY(!QFile::exists(srtTmp()));

        FrmLrcMake_2* f2 = startDictation(mediaFile(QStringLiteral("a.mp4")));
        sentence(f2, 1, 2, QStringLiteral("kept on disk"));
        f2->CmdForward2->click();
        // No to the leave question keeps step 2 open; the Yes queued next lets the same close go
        // through.
        env->dialogs.answerMessage(MsgResult::No);
        QVERIFY(!f2->close());
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmLrcMake_2")});
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(f2->close());
        flushDeletes();
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});
        // Leaving step 2 keeps the written sentence in srt.tmp.
        QCOMPARE(readAll(srtTmp()), entryBytes(1, "00:00:01.000 --> 00:00:02.000", "kept on disk"));

        // A second visit starts from a fresh form and an empty srt.tmp.
        f2 = startDictation(mediaFile(QStringLiteral("b.mp4")));
        // Nothing carries over from the form that was left: the count starts again, so the next
        // entry is numbered 1.
        QCOMPARE(f2->StartMark, 0.0f);
        QCOMPARE(f2->EntryCount, qint64(0));
        QCOMPARE(f2->TxtStart->text(), QStringLiteral("00:00:00.000"));
        QVERIFY(f2->CmdStart->isEnabled());
        QCOMPARE(readAll(srtTmp()), QByteArray());
        sentence(f2, 3, 4, QStringLiteral("new"));
        QVERIFY(readAll(srtTmp()).startsWith("1\r\n"));

        // Step 3 asks before leaving; No keeps it.
        env->dialogs.answerMessage(MsgResult::Yes);
        f2->CmdNext->click();
        flushDeletes();
        auto* f3 = current<FrmLrcMake_3>();
        env->dialogs.answerMessage(MsgResult::No);
        QVERIFY(!f3->close());
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmLrcMake_3")});
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(f3->close());
        flushDeletes();
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});
        // Leaving step 3 by closing it keeps srt.tmp; only CmdFinish removes it, as in the first
        // test.
        QVERIFY(QFile::exists(srtTmp()));
    }

    // Each dialog of the dictation starts where the work is: the media
    // dialog where media was last chosen, the two save dialogs beside the
    // media with its name, the resume where a progress file was last opened.
    void dialogsStartWhereTheWorkIs()
    {
        // Searches from the back, so it finds the most recent dialog call of that kind.
        auto lastCall = [&](const QString& kind) {
            for (auto it = env->dialogs.calls.rbegin(); it != env->dialogs.calls.rend(); ++it)
                if (it->kind == kind)
                    return *it;
            return DialogCall{};
        };
        const QString lesson = mediaFile(QStringLiteral("lesson.avi"));
        const QString mediaFolder = mediaDir->path();

        menu()->CmdLrcMakeB->click();
        auto* f1 = current<FrmLrcMake_1>();
        env->dialogs.answerOpen(lesson);
        f1->CmdBrowse->click();
        // The first media dialog has no start folder.
        QCOMPARE(lastCall(QStringLiteral("open")).startFolder, QString());
        f1->CmdNext->click();
        flushDeletes();
        auto* f2 = current<FrmLrcMake_2>();
        sentence(f2, 1.5, 3.25, QStringLiteral("早上好"));

        // The progress save; a typed name without extension becomes a .wz file.
        env->dialogs.answerSave(env->folder.file(QStringLiteral("saved")));
        f2->CmdSave->click();
        DialogCall save = lastCall(QStringLiteral("save"));
        QCOMPARE(save.startFolder, mediaFolder);
        QCOMPARE(save.proposedName, QStringLiteral("lesson.wz"));
        const QString progress = env->folder.file(QStringLiteral("saved.wz"));
        // The progress file starts with the kind line and the chosen media path.
        QVERIFY(readAll(progress).startsWith(" 2\r\n" + lesson.toUtf8() + "\r\n"));
        QVERIFY(!QFile::exists(env->folder.file(QStringLiteral("saved"))));

        // Step 3 learns the media from step 2.
        env->dialogs.answerMessage(MsgResult::Yes);
        f2->CmdNext->click();
        flushDeletes();
        auto* f3 = current<FrmLrcMake_3>();
        // A name given without an extension gets .srt, and step 3's path box shows the full name.
        env->dialogs.answerSave(env->folder.file(QStringLiteral("lesson")));
        f3->CmdBrowse->click();
        save = lastCall(QStringLiteral("save"));
        QCOMPARE(save.startFolder, mediaFolder);
        QCOMPARE(save.proposedName, QStringLiteral("lesson.srt"));
        QCOMPARE(f3->TxtFile->text(), env->folder.file(QStringLiteral("lesson.srt")));
        f3->CmdFinish->click();
        flushDeletes();
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});

        // The resume: nothing opened yet, then the folder of the file opened.
        f2 = resumeFrom(progress);
        QVERIFY(f2);
        // The first open of a progress file also has no start folder, even after media was chosen.
        // So the resume keeps a folder of its own.
        QCOMPARE(lastCall(QStringLiteral("open")).startFolder, QString());
        env->dialogs.answerMessage(MsgResult::Yes);
        f2->CmdNext->click();
        flushDeletes();
        // A resumed dictation's media comes from the progress file.
        f3 = current<FrmLrcMake_3>();
        // Cancelled; only the dialog's start folder and proposed name are checked.
        env->dialogs.answerSave(QString());
        f3->CmdBrowse->click();
        QCOMPARE(lastCall(QStringLiteral("save")).startFolder, mediaFolder);
        QCOMPARE(lastCall(QStringLiteral("save")).proposedName, QStringLiteral("lesson.srt"));
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(f3->close());
        flushDeletes();
        env->dialogs.answerOpen(QString());
        menu()->CmdLoad->click();
        // The second open starts in the folder of saved.wz, the file opened above.
        QCOMPARE(lastCall(QStringLiteral("open")).startFolder, env->folder.path());

        // Step 1 again: where the media was chosen.
        menu()->CmdLrcMakeB->click();
        env->dialogs.answerOpen(QString());
        current<FrmLrcMake_1>()->CmdBrowse->click();
        QCOMPARE(lastCall(QStringLiteral("open")).startFolder, mediaFolder);
    }

    // ---- resume ---------------------------------------------------------------

    // Save, leave, resume: the dictation comes back where it was.
    void saveCloseResume()
    {
        const QString lesson = mediaFile(QStringLiteral("lesson.avi"));
        FrmLrcMake_2* f2 = startDictation(lesson);
        sentence(f2, 1.5, 3.25, QStringLiteral("早上好"));
        sentence(f2, 61.25, 64, QStringLiteral("Good morning, everyone"));
        // The position when saving, 75.5 s, becomes the saved position and, on resume, the start
        // mark.
        fakeOf(f2->MediaPlayer1)->position = 75.5;
        const QString file = env->folder.file(QStringLiteral("lesson.wz"));
        env->dialogs.answerSave(file);
        f2->CmdSave->click();
        // The count " 2 " and the position " 75.5 " keep their blanks. The entries are copied from
        // srt.tmp unchanged.
        QCOMPARE(readAll(file), progressHeader(lesson.toLatin1(), " 2 ", " 75.5 ") + kTwoEntries);
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(f2->close());
        flushDeletes();
        // Whatever srt.tmp holds now is replaced by the saved entries.
        writeAll(srtTmp(), "something else");
        env->dialogs.calls.clear();

        QStringList windowsDuringMessage;
        QString statusDuringMessage;
        // Runs while each dialog is up. It records the windows and the status box at the moment
        // the resume message shows, so step 2 must already be shown and the status already at "2".
        env->dialogs.during = [&](const DialogCall& c) {
            if (c.kind == QLatin1String("message")) {
                windowsDuringMessage = visibleWindows();
                statusDuringMessage = menu()->TxtStatus->text();
            }
        };
        f2 = resumeFrom(file);
        env->dialogs.during = nullptr;

        QVERIFY(f2);
        const DialogCall& open = env->dialogs.calls.at(0);
        QCOMPARE(open.kind, QStringLiteral("open"));
        QCOMPARE(open.title, QStringLiteral("打开进度文件"));
        QCOMPARE(open.filter, QStringLiteral("Velmora 进度文件 (*.wz)|*.wz"));
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kResumedTwo + QStringLiteral("Good morning, everyone")});
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Information);
        QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::Ok);
        QCOMPARE(windowsDuringMessage, QStringList{QStringLiteral("FrmLrcMake_2")});
        QCOMPARE(statusDuringMessage, QStringLiteral("2"));
        // The status passes through "2" while resuming and returns to "none" once the resume is
        // done.
        QCOMPARE(statusSeen, (QStringList{"2", "none"}));

        QCOMPARE(readAll(srtTmp()), kTwoEntries);
        auto* player = fakeOf(f2->MediaPlayer1);
        QCOMPARE(player->url(), lesson);
        QCOMPARE(player->position, 75.5);
        QVERIFY(!player->playing);
        // The dictation is resumed paused, at the saved position.
        QCOMPARE(player->calls.last(), QStringLiteral("pause"));
        QCOMPARE(f2->EntryCount, qint64(2));
        QCOMPARE(f2->StartMark, 75.5f);
        QCOMPARE(f2->TxtStart->text(), QStringLiteral("00:01:15.500"));
        QVERIFY(f2->CmdStart->isEnabled() && !f2->CmdLyricOK->isEnabled());
        QVERIFY(f2->workFileOpen());

        // The next sentence is entry 3, and the dictation leaves as a new one does.
        player->position = 80;
        f2->clockTick();
        f2->CmdEnd->click();
        f2->TxtLyric->setPlainText(QStringLiteral("third"));
        f2->CmdLyricOK->click();
        QCOMPARE(readAll(srtTmp()), kTwoEntries + entryBytes(3, "00:01:15.500 --> 00:01:20.000", "third"));
        env->dialogs.answerMessage(MsgResult::No);
        QVERIFY(!f2->close());
        env->dialogs.answerMessage(MsgResult::Yes);
        f2->CmdNext->click();
        flushDeletes();
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmLrcMake_3")});
    }

    // A file written by hand from the format's rules.
    void resumeHandWrittenFile_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<qint64>("nextNumber");
        // nextNumber is the count plus one, so the count line sets it, not the entries present.
        // Count 12 with two entries gives 13, and a count that is not a number gives 1.
        QTest::newRow("worked example") << QByteArray(" 2 ") << kTwoEntries << QStringLiteral("Good morning, everyone")
                                        << qint64(3);
        QTest::newRow("count 12") << QByteArray(" 12 ") << kTwoEntries << QStringLiteral("Good morning, everyone")
                                  << qint64(13);
        QTest::newRow("no entries") << QByteArray(" 0 ") << QByteArray() << QString() << qint64(1);
        QTest::newRow("last text empty") << QByteArray(" 1 ") << entryBytes(1, "00:00:01.000 --> 00:00:02.000", "")
                                         << QStringLiteral("00:00:01.000 --> 00:00:02.000") << qint64(2);
        QTest::newRow("count not a number")
            << QByteArray("many") << kTwoEntries << QStringLiteral("Good morning, everyone") << qint64(1);
    }

    void resumeHandWrittenFile()
    {
        QFETCH(QByteArray, count);
        QFETCH(QByteArray, entries);
        QFETCH(QString, lastLine);
        QFETCH(qint64, nextNumber);
        // The file holds the path as raw bytes; the player gets the decoded text compared below,
        // with the backslashes kept.
        const QByteArray media = "D:\\video\\" + QByteArray::fromHex("BFCEB3CC") + ".avi"; // 课程
        FrmLrcMake_2* f2 = resumeFrom(writeProgress(progressHeader(media, count, " 75.5 ") + entries));
        QVERIFY(f2);
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kResumedTwo + lastLine});
        QCOMPARE(readAll(srtTmp()), entries);
        QCOMPARE(f2->MediaPlayer1->url(), QStringLiteral("D:\\video\\课程.avi"));
        QCOMPARE(f2->EntryCount, nextNumber - 1);
        // Only the new entry's number is checked: it must follow straight after the restored
        // bytes.
        fakeOf(f2->MediaPlayer1)->position = 77;
        f2->CmdEnd->click();
        f2->TxtLyric->setPlainText(QStringLiteral("next"));
        f2->CmdLyricOK->click();
        QVERIFY(readAll(srtTmp()).mid(entries.size()).startsWith(QByteArray::number(nextNumber) + "\r\n"));
        // The status is back at "none" after every successful resume.
        QCOMPARE(menu()->TxtStatus->text(), QStringLiteral("none"));
    }

    void positionNotANumberGivesZero()
    {
        // A position that is not a number gives a start mark of 0.
        FrmLrcMake_2* f2 = resumeFrom(writeProgress(progressHeader("/m.mp4", " 1 ", "later")));
        QVERIFY(f2);
        QCOMPARE(f2->StartMark, 0.0f);
        QCOMPARE(f2->TxtStart->text(), QStringLiteral("00:00:00.000"));
    }

    void timingKindRestoresNothing()
    {
        writeAll(srtTmp(), "untouched");
        // Kind 1 is not a dictation. The status passes through "1" and back, with no message, no
        // player and no form, and srt.tmp is left alone.
        resumeFrom(writeProgress(" 1\r\nwhatever follows\r\n"));
        QCOMPARE(statusSeen, (QStringList{"1", "none"}));
        QCOMPARE(env->dialogs.messageTexts(), QStringList{});
        QVERIFY(env->players.created.empty());
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});
        QCOMPARE(readAll(srtTmp()), "untouched");
    }

    void cancelledDialogDoesNothing()
    {
        // An empty answer acts as a cancelled dialog: that one call only, and no status change.
        resumeFrom(QString());
        QVERIFY(statusSeen.isEmpty());
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});
    }

    void formatErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // late marks rows that get past the kind line. In those, the status shows "2" and a player
        // is made before the error; early rows fail before either.
        QTest::addColumn<bool>("late");
        const QByteArray good = progressHeader("/m.mp4", " 2 ", " 75.5 ");
        QTest::newRow("kind 3") << QByteArray(" 3\r\n/m.mp4\r\n 0 \r\n 2 \r\n 1 \r\n\r\n# Subtitle Info\r\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("a word") << QByteArray("progress\r\n") << false;
        QTest::newRow("no separator line")
            << QByteArray(" 2\r\n/m.mp4\r\n 0 \r\n 2 \r\n 1 \r\n# Subtitle Info\r\n1\r\n") << true;
        QTest::newRow("other marker") << QByteArray(good).replace("Subtitle Info", "subtitle info") << true;
        QTest::newRow("marker with a blank") << QByteArray(good).replace("Info", "Info ") << true;
        QTest::newRow("ends before the marker") << QByteArray(" 2\r\n/m.mp4\r\n 0 \r\n 2 \r\n") << true;
        QTest::newRow("count below 0") << progressHeader("/m.mp4", "-1 ", " 75.5 ") << true;
        // Counts must lie between 0 and 10^9, so -1, 1000000001 and 1E+30 are all rejected.
        QTest::newRow("count above 10^9") << progressHeader("/m.mp4", " 1000000001 ", " 75.5 ") << true;
        QTest::newRow("count 1E+30") << progressHeader("/m.mp4", " 1E+30 ", " 75.5 ") << true;
        // A media path of 4097 bytes is one over the 4096 the row name gives.
        QTest::newRow("media line past 4096 bytes") << progressHeader(QByteArray(4097, 'm'), " 2 ", " 1 ") << true;
        // 100000 bytes with no line end, so reading fails at the kind line.
        QTest::newRow("zeros without a line end") << QByteArray(100000, '\0') << false;
    }

    void formatErrors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, late);
        writeAll(srtTmp(), "untouched");
        int formsDuringMessage = -1;
        // 0 here means any form built for a late error was already deleted when the message
        // showed.
        env->dialogs.during = [&](const DialogCall& c) {
            if (c.kind == QLatin1String("message"))
                formsDuringMessage = captureFormsAlive();
        };
        resumeFrom(writeProgress(bytes));
        env->dialogs.during = nullptr;

        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("进度文件格式错误！")});
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::Ok);
        QCOMPARE(menu()->TxtStatus->text(), QStringLiteral("none"));
        QCOMPARE(statusSeen, late ? QStringList({"2", "none"}) : QStringList());
        // A half-prepared capture form is gone before the message shows.
        QCOMPARE(env->players.created.size(), size_t(late ? 1 : 0));
        QCOMPARE(formsDuringMessage, 0);
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});
        QCOMPARE(readAll(srtTmp()), "untouched");

        // The next new dictation loads a fresh form, which empties srt.tmp.
        FrmLrcMake_2* f2 = startDictation(mediaFile(QStringLiteral("next.mp4")));
        QVERIFY(f2);
        QCOMPARE(captureFormsAlive(), 1);
        // A failed resume leaves srt.tmp as it was. The next fresh form empties it and holds it
        // open as its work file.
        QCOMPARE(readAll(srtTmp()), QByteArray());
        QVERIFY(f2->workFileOpen());
    }

    void unreadableFileIsFormatError_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("no such file") << QStringLiteral("missing.wz");
        QTest::newRow("a folder") << QStringLiteral("folder.wz");
        // Neither is opened: one waits for a writer, the other never ends.
        QTest::newRow("a FIFO nobody writes to") << QStringLiteral("pipe.wz");
        QTest::newRow("a device without end") << QStringLiteral("/dev/zero");
    }

    void unreadableFileIsFormatError()
    {
        QFETCH(QString, name);
        // Both odd entries are made for every row, so each row runs against the same folder.
        QDir(env->folder.path()).mkdir(QStringLiteral("folder.wz"));
        QVERIFY(makeFifo(env->folder.file(QStringLiteral("pipe.wz"))));
        // A path starting with '/' is used as it is; the others lie in the test folder.
        resumeFrom(name.startsWith(QLatin1Char('/')) ? name : env->folder.file(name));
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("进度文件格式错误！")});
        QCOMPARE(menu()->TxtStatus->text(), QStringLiteral("none"));
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});
    }

    void failedRebuildIsFormatError()
    {
        // A folder named srt.tmp makes writing the entries back fail after the form was built.
        QVERIFY(QDir(env->folder.path()).mkdir(QStringLiteral("srt.tmp")));
        int formsDuringMessage = -1;
        env->dialogs.during = [&](const DialogCall& c) {
            if (c.kind == QLatin1String("message"))
                formsDuringMessage = captureFormsAlive();
        };
        resumeFrom(writeProgress(progressHeader("/m.mp4", " 2 ", " 1 ") + kTwoEntries));
        env->dialogs.during = nullptr;
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("进度文件格式错误！")});
        QCOMPARE(formsDuringMessage, 0);
        // The status shows the kind was read, so this failure comes late, in the rebuild.
        QCOMPARE(statusSeen, (QStringList{"2", "none"}));
        QVERIFY(QFileInfo(srtTmp()).isDir());
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});
    }

    // Bytes no decoder keeps come back into srt.tmp as they were saved.
    void resumeRebuildsSrtTmpByteForByte()
    {
        // An empty text, then bytes such as 0xFF that are never valid UTF-8. They must come back
        // unchanged.
        const QByteArray entries = entryBytes(1, "00:00:01.000 --> 00:00:02.000", "") + "x\xFF\x80y\xC4\r\n\r\n";
        FrmLrcMake_2* f2 = resumeFrom(writeProgress(progressHeader("/m.mp4", " 1 ", " 1 ") + entries));
        QVERIFY(f2);
        QCOMPARE(readAll(srtTmp()), entries);
    }

    // A media file that moved does not spoil the resume.
    void movedMediaStillResumes()
    {
        // Every fake player made from here on fails to open its media, as if the file had moved.
        env->players.configure = [](FakePlayer& p) { p.failOpen = true; };
        const QByteArray saved = progressHeader("/gone/lesson.avi", " 2 ", " 75.5 ") + kTwoEntries;
        FrmLrcMake_2* f2 = resumeFrom(writeProgress(saved));
        QVERIFY(f2);
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kResumedTwo + QStringLiteral("Good morning, everyone")});
        QCOMPARE(f2->MediaPlayer1->url(), QStringLiteral("/gone/lesson.avi"));
        QCOMPARE(f2->TxtStart->text(), QStringLiteral("00:01:15.500"));
        QCOMPARE(f2->EntryCount, qint64(2));
        QCOMPARE(readAll(srtTmp()), kTwoEntries);

        // Saved again, the progress keeps the media and the position.
        const QString again = env->folder.file(QStringLiteral("again.wz"));
        env->dialogs.answerSave(again);
        f2->CmdSave->click();
        QCOMPARE(env->dialogs.messageTexts().last(), QStringLiteral("进度文件保存成功！"));
        // The saved file matches the file read byte for byte: the media path and the position
        // survive a player that never opened the media.
        QCOMPARE(readAll(again), saved);
    }
};

// QTEST_MAIN gives a full QApplication, because the forms are widgets.
QTEST_MAIN(TestDictationChain)
#include "test_dictation_chain.moc"
