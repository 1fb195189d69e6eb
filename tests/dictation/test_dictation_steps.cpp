// The first and last steps of the dictation workflow: choosing the media and
// saving the SRT file.
#include "dictation/frmlrcmake1.h"
#include "dictation/frmlrcmake3.h"
#include "platform/qtdialogs.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "window/mediafiletypes.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace velmora;
using namespace velmora::test;

// Registers both enums with Qt's meta-type system so they can be data-table columns through
// QTest::addColumn and be read back with QFETCH. Without this, the encoding and overwrite-answer
// tables would not compile.
Q_DECLARE_METATYPE(velmora::SrtEncoding)
Q_DECLARE_METATYPE(velmora::MsgResult)

namespace {

// Gives one text column to a table of mixed controls. A push button, line edit or label yields its
// own text, and any other widget yields an empty string, so MediaPlayer1 matches the QString() in
// its row.
QString textOf(QWidget* w)
{
    // Checked in this order. A widget that is none of the three kinds falls through to the empty
    // string.
    if (auto* b = qobject_cast<QPushButton*>(w))
        return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    return QString();
}

// Two entries as "本句完成" leaves them, one with an ASCII comma.
const QByteArray kWork = QByteArray("1\r\n00:00:01.500 --> 00:00:03.250\r\n") + QByteArray::fromHex("D4E7C9CFBAC3") +
                         "\r\n\r\n2\r\n00:01:01.250 --> 00:01:04.000\r\n  Good morning, everyone\r\n\r\n";
// The SRT file made of them: the times in the SRT form.
const QByteArray kWorkSrt = QByteArray("1\r\n00:00:01,500 --> 00:00:03,250\r\n") + QByteArray::fromHex("D4E7C9CFBAC3") +
                            "\r\n\r\n2\r\n00:01:01,250 --> 00:01:04,000\r\n  Good morning, everyone\r\n\r\n";

// One entry holding 早上好, as srt.tmp has it (GBK), and as a UTF-8 SRT file
// has it.
const QByteArray kEntryGbk =
    QByteArray("1\r\n00:00:01.500 --> 00:00:03.250\r\n") + QByteArray::fromHex("D4E7C9CFBAC3") + "\r\n\r\n";
// The GBK SRT file made of kEntryGbk.
const QByteArray kEntryGbkSrt =
    QByteArray("1\r\n00:00:01,500 --> 00:00:03,250\r\n") + QByteArray::fromHex("D4E7C9CFBAC3") + "\r\n\r\n";
// Unlike kEntryGbk, this is only ever an expected output, so its times already use the SRT comma
// form.
const QByteArray kEntryUtf8 =
    QByteArray("1\r\n00:00:01,500 --> 00:00:03,250\r\n") + QByteArray::fromHex("E697A9E4B88AE5A5BD") + "\r\n\r\n";
// Pairs of description and pattern, separated by '|'. Type index 0 is SRT in GBK and index 1 is
// SRT in UTF-8. The fileType numbers in the encoding tests rely on this order: 0 means GBK and 1
// means UTF-8.
const QString kSrtTypes = QStringLiteral("SRT字幕文件 GBK (*.srt)|*.srt|SRT字幕文件 UTF-8 (*.srt)|*.srt|"
                                         "WebVTT字幕文件 (*.vtt)|*.vtt|LRC歌词文件 (*.lrc)|*.lrc|"
                                         "ASS字幕文件 (*.ass)|*.ass");

} // namespace

// Each test builds one form and keeps it only in a QPointer. After flushDeletes, a null pointer
// shows that the form deleted itself by moving on or going back. A non-null pointer shows that it
// stayed open.
class TestDictationSteps : public FormTest {
    Q_OBJECT

    QPointer<Form> form;

    // The work file in the test folder. Step 3 tests seed it first, then check whether it was
    // copied, kept or removed.
    QString srtTmp() const { return env->folder.file(QStringLiteral("srt.tmp")); }

    // Builds a form of type F on the fake services and records it in form. F must take the
    // services in its constructor and convert to Form*.
    template <typename F>
    F* make()
    {
        // Created without a parent. Its lifetime is followed only through the QPointer.
        auto* f = new F(env->services);
        form = f;
        return f;
    }

private slots:
    // Runs before each test function and each data row, so no row sees another row's dialogs,
    // files or settings.
    void init() { startFormTest(); }
    // Pairs with startFormTest after every row, including rows that fail early.
    void cleanup() { endFormTest(); }

    // ---- step 1 ---------------------------------------------------------------

    void step1Controls()
    {
        // The step 1 form is built with the fake services only.
        auto* f = make<FrmLrcMake_1>();
        QCOMPARE(f->windowTitle(), QStringLiteral("SRT字幕边听边做 - Step 1"));
        // The designed size is in twips; px converts it to pixels.
        QCOMPARE(f->size(), QSize(px(4455), px(3240)));
        // A minimum equal to the maximum means the user cannot resize the form.
        QCOMPARE(f->minimumSize(), f->maximumSize());
        // No maximize button.
        QVERIFY(!(f->windowFlags() & Qt::WindowMaximizeButtonHint));
        // No minimize button.
        QVERIFY(!(f->windowFlags() & Qt::WindowMinimizeButtonHint));
        // One row per designed control: its object name, the text it must show and its designed
        // rectangle in twips.
        const struct {
            const char* name;
            QString text;
            QRect rect;
        } rows[] = {
            {"LblTip", QStringLiteral("请您选择一个视频或音频文件打开"), twipsRect(360, 240, 3735, 375)},
            {"TxtFile", QString(), twipsRect(360, 600, 3015, 375)},
            {"CmdBrowse", QStringLiteral("浏览"), twipsRect(3480, 600, 735, 375)},
            {"LblTip2",
             QStringLiteral("操作说明：该文件是您制作字幕文件时所用的原始视频。稍后，您将一边看此文件，一边制作SRT字幕"
                            "文件。请您试听"
                            "该文件后，单击“下一步”，开始制作。"),
             twipsRect(360, 1080, 3855, 975)},
            {"MediaPlayer1", QString(), twipsRect(360, 2340, 1575, 615)},
            {"CmdNext", QStringLiteral("下一步"), twipsRect(2040, 2460, 975, 375)},
            {"CmdExit", QStringLiteral("返回"), twipsRect(3120, 2460, 975, 375)},
        };
        // Every named control must exist, sit where it was drawn and show its text. QVERIFY2
        // reports the name of a missing control.
        for (const auto& row : rows) {
            auto* w = f->findChild<QWidget*>(QString::fromLatin1(row.name));
            QVERIFY2(w, row.name);
            QVERIFY2(atDrawnPlace(w, row.rect), qPrintable(placeMismatch(w, row.rect)));
            QCOMPARE(textOf(w), row.text);
        }
        // The instructions are drawn in dark blue, RGB (0, 0, 192).
        QCOMPARE(f->LblTip2->palette().color(QPalette::WindowText), QColor(0, 0, 192));
        // The path box can be edited, so the user can type a path instead of browsing.
        QVERIFY(!f->TxtFile->isReadOnly());
        // A fresh form has not been told to move forward.
        QVERIFY(!f->ForwardExit);
    }

    // Each choice restarts the preview from the beginning of the new file. A cancel leaves it
    // stopped.
    void browsePreviewsFromStart()
    {
        auto* f = make<FrmLrcMake_1>();
        // The fake player the form created. It is fetched before the first click so that all of
        // its calls are recorded.
        FakePlayer* player = env->lastPlayer();
        // Queues the reply for the next open dialog. The fake records each dialog in
        // env->dialogs.calls.
        env->dialogs.answerOpen(QStringLiteral("/m/first.mp3"));
        f->CmdBrowse->click();
        // The first recorded dialog is the one this click opened.
        const DialogCall& dlg = env->dialogs.calls.at(0);
        QCOMPARE(dlg.kind, QStringLiteral("open"));
        QCOMPARE(dlg.title, QStringLiteral("打开"));
        QCOMPARE(dlg.filter, kDictationMediaFileTypes);
        // A cancel is reported by an empty answer, not as an error.
        QVERIFY(!dlg.cancelError);
        QCOMPARE(f->TxtFile->text(), QStringLiteral("/m/first.mp3"));
        // The preview was set to normal speed when the form loaded.
        QCOMPARE(player->calls, (QStringList{"speed:1", "stop", "url:/m/first.mp3", "play"}));
        // After play, the fake reports that it is playing.
        QVERIFY(player->playing);

        // A second file while the first plays: stop, then the second from its start.
        player->position = 42;
        // Cleared so the comparison below sees only this click's calls.
        player->calls.clear();
        env->dialogs.answerOpen(QStringLiteral("/m/second.mkv"));
        f->CmdBrowse->click();
        // No speed call this time. Speed is set only once, when the form loads.
        QCOMPARE(player->calls, (QStringList{"stop", "url:/m/second.mkv", "play"}));
        // The position resets to 0 rather than carrying the 42 s over to the new file.
        QCOMPARE(player->position, 0.0);
        QCOMPARE(f->TxtFile->text(), QStringLiteral("/m/second.mkv"));

        // Cancel: the box keeps the earlier choice, the preview stays stopped.
        player->calls.clear();
        // An empty answer stands for the user cancelling the dialog.
        env->dialogs.answerOpen(QString());
        f->CmdBrowse->click();
        // The preview is stopped before the dialog opens, so a cancel still leaves only that stop.
        QCOMPARE(player->calls, QStringList{"stop"});
        // The stop is not undone after the cancel.
        QVERIFY(!player->playing);
        // The earlier choice stays in the box.
        QCOMPARE(f->TxtFile->text(), QStringLiteral("/m/second.mkv"));
    }

    // The media dialog opens where media was last chosen (by either
    // workflow); a choice moves that folder, a cancel does not.
    void browseStartsInLastMediaFolder_data()
    {
        // The media folder remembered before the form opens. An empty value means nothing was
        // chosen yet.
        QTest::addColumn<QString>("before");
        QTest::newRow("nothing chosen yet") << QString();
        QTest::newRow("chosen earlier") << QStringLiteral("/films");
    }

    // Opens the dialog three times: cancel, choose, cancel.
    void browseStartsInLastMediaFolder()
    {
        QFETCH(QString, before);
        // Seeded before the form is built, as either workflow would leave it.
        env->lastFolders.media = before;
        auto* f = make<FrmLrcMake_1>();
        // The first dialog is cancelled, which must not move the folder.
        env->dialogs.answerOpen(QString());
        f->CmdBrowse->click();
        // The cancel left the remembered folder as it was.
        QCOMPARE(env->lastFolders.media, before);
        // The chosen file sits in a folder with a non-ASCII name, which becomes the new start
        // folder.
        env->dialogs.answerOpen(QStringLiteral("/m/影片/first.mp3"));
        // The second dialog returns this file.
        f->CmdBrowse->click();
        env->dialogs.answerOpen(QString());
        // The third dialog is cancelled again.
        f->CmdBrowse->click();
        // One recorded call per click.
        QCOMPARE(env->dialogs.calls.size(), size_t(3));
        // The first dialog opens in the folder that was seeded.
        QCOMPARE(env->dialogs.calls[0].startFolder, before);
        // The second dialog still opens at before, because the folder moves only once a file comes
        // back.
        QCOMPARE(env->dialogs.calls[1].startFolder, before);
        // The third dialog opens in the chosen file's folder, /m/影片.
        QCOMPARE(env->dialogs.calls[2].startFolder, QStringLiteral("/m/影片"));
        // The final cancel did not undo that move.
        QCOMPARE(env->lastFolders.media, QStringLiteral("/m/影片"));
    }

    // An empty path stops the form at step 1 with a warning.
    void nextWithEmptyPathWarns()
    {
        // No path is typed before Next is pressed.
        auto* f = make<FrmLrcMake_1>();
        // Counts requests to move on. It must stay at 0.
        QSignalSpy next(f, &FrmLrcMake_1::nextRequested);
        f->CmdNext->click();
        // Exactly one message is shown.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("请您选择一个音频文件！")});
        // back() is the last recorded dialog, here the only one.
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Exclamation);
        // The warning offers only an OK button.
        QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::Ok);
        // The refused Next does not set ForwardExit.
        QVERIFY(!f->ForwardExit);
        // No request to move on was sent.
        QCOMPARE(next.count(), 0);
        // Runs the deferred deletes so that a form which had closed itself would show up as a null
        // pointer.
        flushDeletes();
        // The form is still open for another try.
        QVERIFY(form);
    }

    // A path that names no existing regular file is refused on the spot: the
    // capture step would open with a dead player.
    void nextWithMissingMediaWarns_data()
    {
        // The placeholders are replaced in the test body, because the temporary folder's path is
        // known only there.
        QTest::addColumn<QString>("path");
        QTest::newRow("typed, missing") << QStringLiteral("/nowhere/clip.avi");
        // A path of blanks only is treated like a missing file.
        QTest::newRow("blanks") << QStringLiteral("   ");
        // A folder is not a regular file, so it is refused.
        QTest::newRow("a folder") << QStringLiteral("<folder>");
        // Refused even though the name resolves against the current directory to a file that
        // exists.
        QTest::newRow("relative name of a file that is there") << QStringLiteral("<relative>");
        // The trailing blank is not trimmed, so the name matches no file.
        QTest::newRow("file name with a blank after it") << QStringLiteral("<file> ");
    }

    // Each row types one bad path and presses Next.
    void nextWithMissingMediaWarns()
    {
        // The row's path, still holding its placeholder.
        QFETCH(QString, path);
        // A real file, so the relative and trailing-blank rows are refused for their form, not
        // because the file is absent.
        const QString media = env->folder.file(QStringLiteral("clip.avi"));
        // The file is given some content.
        writeAll(media, "media");
        // The working directory is saved here and restored after the click.
        const QString cwd = QDir::currentPath();
        // Makes "clip.avi" resolve to the file just written, which is what the relative row needs.
        QDir::setCurrent(env->folder.path());
        // Fills in the placeholder the row holds. Rows without one pass through unchanged.
        path.replace(QStringLiteral("<folder>"), env->folder.path())
            .replace(QStringLiteral("<relative>"), QStringLiteral("clip.avi"))
            .replace(QStringLiteral("<file>"), media);

        // The form is built after the file exists.
        auto* f = make<FrmLrcMake_1>();
        // Counts requests to move on.
        QSignalSpy next(f, &FrmLrcMake_1::nextRequested);
        // Counts requests to go back to the main menu.
        QSignalSpy back(f, &FrmLrcMake_1::mainMenuRequested);
        // Typed straight into the box, as the user would.
        f->TxtFile->setText(path);
        // Next is pressed with the bad path.
        f->CmdNext->click();
        // Restored before any QCOMPARE below. A failed QCOMPARE returns at once and would
        // otherwise leave the directory changed for later tests.
        QDir::setCurrent(cwd);
        // The missing-file message differs from the empty-path one.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("找不到该视频或音频文件！")});
        // The warning uses the exclamation icon.
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Exclamation);
        // The warning offers only an OK button.
        QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::Ok);
        // The form is not told to move forward.
        QVERIFY(!f->ForwardExit);
        // No request to move on was sent.
        QCOMPARE(next.count(), 0);
        // Going back is not requested either.
        QCOMPARE(back.count(), 0);
        // The box keeps the text as typed, untrimmed.
        QCOMPARE(f->TxtFile->text(), path);
        // Runs the deferred deletes.
        flushDeletes();
        // The form stays open.
        QVERIFY(form);
    }

    // An existing file goes on exactly as typed, also through a link.
    void nextHandsOnExistingFile_data()
    {
        // The file name inside the test folder.
        QTest::addColumn<QString>("name");
        // When true, the path names a link to the file rather than the file itself.
        QTest::addColumn<bool>("link");
        // A plain ASCII file name.
        QTest::newRow("plain") << QStringLiteral("clip.avi") << false;
        // A Chinese name with a blank inside it.
        QTest::newRow("Chinese name with blanks") << QStringLiteral("第一 课.mp3") << false;
        // A link to another file.
        QTest::newRow("link to a file") << QStringLiteral("shortcut.avi") << true;
    }

    // Each row presses Next on a file that exists.
    void nextHandsOnExistingFile()
    {
        // The row's file name.
        QFETCH(QString, name);
        // Whether the row uses a link.
        QFETCH(bool, link);
        // An absolute path, so nothing depends on the working directory.
        const QString path = env->folder.file(name);
        // Only the link row takes this branch.
        if (link) {
            // The file the link points to.
            const QString target = env->folder.file(QStringLiteral("target.avi"));
            // The target is written before the link is made.
            writeAll(target, "media");
            // QFile::link makes a symbolic link on Unix and a .lnk shortcut on Windows. A row
            // whose link cannot be made fails here.
            QVERIFY(QFile::link(target, path));
        } else {
            // The plain rows write the file at the typed path itself.
            writeAll(path, "media");
        }
        // The form is built after the file exists.
        auto* f = make<FrmLrcMake_1>();
        // Counts requests to move on.
        QSignalSpy next(f, &FrmLrcMake_1::nextRequested);
        // Counts requests to go back.
        QSignalSpy back(f, &FrmLrcMake_1::mainMenuRequested);
        // The path is typed into the box.
        f->TxtFile->setText(path);
        // Next is pressed on the existing file.
        f->CmdNext->click();
        // An existing file raises no dialog at all.
        QVERIFY(env->dialogs.calls.empty());
        // Exactly one request to move on.
        QCOMPARE(next.count(), 1);
        // The signal carries the path as typed, not the link's target.
        QCOMPARE(next.at(0).at(0).toString(), path);
        // Going back is not requested.
        QCOMPARE(back.count(), 0);
        // Runs the deferred deletes.
        flushDeletes();
        // The form deleted itself after handing the path on.
        QVERIFY(!form);
    }

    void backNeverAsks_data()
    {
        // True presses the 返回 button; false closes the window directly.
        QTest::addColumn<bool>("button");
        QTest::newRow("返回") << true;
        QTest::newRow("close box") << false;
    }

    // Leaving step 1 never asks the user anything.
    void backNeverAsks()
    {
        // The row picks the way of leaving.
        QFETCH(bool, button);
        // A fresh step 1 form.
        auto* f = make<FrmLrcMake_1>();
        // A typed path does not make leaving ask for confirmation.
        f->TxtFile->setText(QStringLiteral("/m/a.mp3"));
        QSignalSpy next(f, &FrmLrcMake_1::nextRequested);
        // Counts requests to go back.
        QSignalSpy back(f, &FrmLrcMake_1::mainMenuRequested);
        // Either press the button or close the window.
        if (button)
            f->CmdExit->click();
        else
            QVERIFY(f->close());
        // Neither way of leaving opens a dialog.
        QVERIFY(env->dialogs.calls.empty());
        // Exactly one request to go back.
        QCOMPARE(back.count(), 1);
        // Moving on is not requested.
        QCOMPARE(next.count(), 0);
        // Runs the deferred deletes.
        flushDeletes();
        // The form deleted itself.
        QVERIFY(!form);
    }

    // ---- step 3 ---------------------------------------------------------------

    void step3Controls()
    {
        // A step 3 form with no media path given.
        auto* f = make<FrmLrcMake_3>();
        QCOMPARE(f->windowTitle(), QStringLiteral("SRT字幕边听边做 - Step 3"));
        // The designed size converted from twips.
        QCOMPARE(f->size(), QSize(px(4425), px(2910)));
        // Fixed size.
        QCOMPARE(f->minimumSize(), f->maximumSize());
        // One row per designed control: name, text and rectangle.
        const struct {
            const char* name;
            QString text;
            QRect rect;
        } rows[] = {
            {"LblTip", QStringLiteral("请选择SRT字幕文件存放位置"), twipsRect(240, 600, 3375, 375)},
            {"TxtFile", QString(), twipsRect(240, 1080, 3855, 375)},
            {"CmdBrowse", QStringLiteral("浏览"), twipsRect(3360, 1560, 735, 375)},
            {"CmdFinish", QStringLiteral("完成"), twipsRect(3360, 2280, 735, 375)},
        };
        // Every named control must exist, sit where it was drawn and show its text.
        for (const auto& row : rows) {
            auto* w = f->findChild<QWidget*>(QString::fromLatin1(row.name));
            QVERIFY2(w, row.name);
            QVERIFY2(atDrawnPlace(w, row.rect), qPrintable(placeMismatch(w, row.rect)));
            QCOMPARE(textOf(w), row.text);
        }
        // A fresh form has not been told to move forward.
        QVERIFY(!f->ForwardExit);
    }

    // A chosen name fills the box. A cancel leaves the previous name.
    void browseDestination()
    {
        // A fresh step 3 form.
        auto* f = make<FrmLrcMake_3>();
        // Queues the answer for the next save dialog.
        env->dialogs.answerSave(QStringLiteral("/out/film"));
        // Opens the save dialog.
        f->CmdBrowse->click();
        // A save dialog, not an open dialog.
        QCOMPARE(env->dialogs.calls.at(0).kind, QStringLiteral("save"));
        // Its title.
        QCOMPARE(env->dialogs.calls.at(0).title, QStringLiteral("保存"));
        // The dialog is offered the five subtitle types.
        QCOMPARE(env->dialogs.calls.at(0).filter, kSrtTypes);
        // A cancel is reported by an empty answer, not as an error.
        QVERIFY(!env->dialogs.calls.at(0).cancelError);
        // A name typed without an extension is an SRT file.
        QCOMPARE(f->TxtFile->text(), QStringLiteral("/out/film.srt"));
        // Cancel: the box keeps /out/film.srt.
        env->dialogs.answerSave(QString());
        // The dialog is opened and cancelled.
        f->CmdBrowse->click();
        // Still the earlier name.
        QCOMPARE(f->TxtFile->text(), QStringLiteral("/out/film.srt"));
        // A name that already has an extension is kept as is, so .srt is added only when there is
        // none.
        env->dialogs.answerSave(QStringLiteral("/out/film.txt"));
        // The dialog returns the .txt name.
        f->CmdBrowse->click();
        // The box shows the .txt name unchanged.
        QCOMPARE(f->TxtFile->text(), QStringLiteral("/out/film.txt"));
    }

    // The SRT dialog opens in the dictated media's folder and proposes its
    // name as an SRT file.
    void browseStartsBesideMedia_data()
    {
        // The media path given to the form.
        QTest::addColumn<QString>("media");
        // The folder the dialog should open in.
        QTest::addColumn<QString>("folder");
        // The name the dialog should propose.
        QTest::addColumn<QString>("proposed");
        // Only the last extension is swapped: lesson.final.avi becomes lesson.final.srt.
        QTest::newRow("video") << "/films/影片/lesson.final.avi"
                               << "/films/影片"
                               << "lesson.final.srt";
        // A media name without an extension gets .srt appended.
        QTest::newRow("no extension") << "/films/lesson"
                                      << "/films"
                                      << "lesson.srt";
        // With no media path, both the start folder and the proposed name are empty.
        QTest::newRow("no media known") << ""
                                        << ""
                                        << "";
    }

    // Each row opens the save dialog once and cancels it.
    void browseStartsBesideMedia()
    {
        // The row's media path.
        QFETCH(QString, media);
        // The expected start folder.
        QFETCH(QString, folder);
        // The expected proposed name.
        QFETCH(QString, proposed);
        // The second constructor argument is the dictated media's path.
        auto* f = new FrmLrcMake_3(env->services, media);
        // Recorded like make() does.
        form = f;
        // An empty answer cancels the dialog.
        env->dialogs.answerSave(QString());
        // The dialog is opened.
        f->CmdBrowse->click();
        // One dialog was recorded.
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        // It opened in the media's folder.
        QCOMPARE(env->dialogs.calls[0].startFolder, folder);
        // It proposed the media's name as an SRT file.
        QCOMPARE(env->dialogs.calls[0].proposedName, proposed);
        // The cancel leaves the box empty, even though a name was proposed.
        QVERIFY(f->TxtFile->text().isEmpty());
    }

    // Finishing without a destination only warns.
    void finishWithEmptyPathWarns()
    {
        // A work file exists, so only the empty path can cause the refusal.
        writeAll(srtTmp(), kWork);
        // A fresh step 3 form.
        auto* f = make<FrmLrcMake_3>();
        // No path was typed before Finish is pressed.
        f->CmdFinish->click();
        // Exactly one message is shown.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("请选择SRT文件保存位置！")});
        // The warning uses the exclamation icon.
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Exclamation);
        // The work file is unchanged.
        QCOMPARE(readAll(srtTmp()), kWork);
        // No other file was created in the folder.
        QCOMPARE(QDir(env->folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("srt.tmp")});
        // The form stays open.
        QVERIFY(form);
    }

    // The destination gets srt.tmp's entries with SRT times; a file already
    // there is replaced only when the user says so, however its path came.
    void finishCopiesAndDeletes_data()
    {
        // The destination's content before the finish. Empty means no such file.
        QTest::addColumn<QByteArray>("existing");
        // The destination's name in the test folder.
        QTest::addColumn<QString>("name");
        // Ok means no question is expected, because no file exists at the destination.
        QTest::addColumn<MsgResult>("answer"); // to the overwrite question
        // A new file: no question is asked.
        QTest::newRow("new file") << QByteArray() << QStringLiteral("out.srt") << MsgResult::Ok;
        // 3000 bytes of 'z', so any leftover of the old content after the write would be caught.
        QTest::newRow("replaces when told") << QByteArray(3000, 'z') << QStringLiteral("out.srt") << MsgResult::Yes;
        // The same existing file, answered No.
        QTest::newRow("keeps when told") << QByteArray(3000, 'z') << QStringLiteral("out.srt") << MsgResult::No;
        // A typed name gets no .srt added, unlike a name coming from the dialog.
        QTest::newRow("no extension added") << QByteArray() << QStringLiteral("film") << MsgResult::Ok;
    }

    // Each row finishes once and checks the destination, srt.tmp and the form.
    void finishCopiesAndDeletes()
    {
        // The row's existing content, if any.
        QFETCH(QByteArray, existing);
        // The row's destination name.
        QFETCH(QString, name);
        // The row's answer to the overwrite question.
        QFETCH(MsgResult, answer);
        // A fresh work file for each row.
        writeAll(srtTmp(), kWork);
        // The destination path in the test folder.
        const QString destination = env->folder.file(name);
        // Only rows with existing content write the file.
        if (!existing.isEmpty())
            writeAll(destination, existing);
        // A fresh step 3 form.
        auto* f = make<FrmLrcMake_3>();
        // Counts requests to go back.
        QSignalSpy back(f, &FrmLrcMake_3::mainMenuRequested);
        // Typed key by key, like a user, rather than set, to show that the path's source does not
        // change the question.
        QTest::keyClicks(f->TxtFile, destination);
        // An answer is queued only when a question is expected.
        if (answer != MsgResult::Ok)
            env->dialogs.answerMessage(answer);

        // Finish is pressed.
        f->CmdFinish->click();

        // Only rows with an existing file get here.
        if (answer != MsgResult::Ok) {
            // The question is the first dialog of the finish.
            const DialogCall& question = env->dialogs.calls.front();
            // The overwrite question's text.
            QCOMPARE(question.text, QStringLiteral("文件已存在，是否覆盖？"));
            // It uses the exclamation icon.
            QCOMPARE(question.icon, MsgIcon::Exclamation);
            // It offers Yes and No.
            QCOMPARE(question.buttons, MsgButtons::YesNo);
            // No is the default button, so pressing Enter keeps the file.
            QCOMPARE(question.defaultButton, MsgDefault::No);
        }
        // No keeps everything, and the form stays for another name.
        if (answer == MsgResult::No) {
            // The old content is untouched.
            QCOMPARE(readAll(destination), existing);
            // The work file is kept.
            QCOMPARE(readAll(srtTmp()), kWork);
            // No success message follows the question.
            QCOMPARE(env->dialogs.calls.size(), size_t(1));
            // Going back is not requested.
            QCOMPARE(back.count(), 0);
            // Runs the deferred deletes.
            flushDeletes();
            // The form stays open.
            QVERIFY(form);
            // This row ends here.
            return;
        }
        // Only the dots in the time lines become commas. The subtitle text, with its leading
        // blanks and its own comma, is copied unchanged.
        QCOMPARE(readAll(destination), kWorkSrt);
        // A successful save removes the work file.
        QVERIFY(!QFile::exists(srtTmp()));
        // Success is the last message, after the question when one was asked.
        QCOMPARE(env->dialogs.messageTexts().last(), QStringLiteral("保存成功！"));
        // It uses the information icon.
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Information);
        // It offers only an OK button.
        QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::Ok);
        // The form asks once to go back.
        QCOMPARE(back.count(), 1);
        // Runs the deferred deletes.
        flushDeletes();
        // The form deleted itself.
        QVERIFY(!form);
    }

    void finishRefusesWorkFile_data()
    {
        // The destination's name in the test folder.
        QTest::addColumn<QString>("name");
        // The work file itself.
        QTest::newRow("srt.tmp itself") << QStringLiteral("srt.tmp");
        // The path is normalized first, so sub/../srt.tmp names the work file too.
        QTest::newRow("srt.tmp with dot segments") << QStringLiteral("sub/../srt.tmp");
        // Refused by its name even though no such file is on disk.
        QTest::newRow("makesrt2.tmp, not on disk") << QStringLiteral("makesrt2.tmp");
    }

    // Nothing is written or deleted and the form stays for another name.
    void finishRefusesWorkFile()
    {
        // The row's name.
        QFETCH(QString, name);
        // A fresh work file.
        writeAll(srtTmp(), kWork);
        // The folder sub must exist for the dot segments to resolve.
        QVERIFY(QDir(env->folder.path()).mkdir(QStringLiteral("sub")));
        // A fresh step 3 form.
        auto* f = make<FrmLrcMake_3>();
        // Counts requests to go back.
        QSignalSpy back(f, &FrmLrcMake_3::mainMenuRequested);
        // The full path is set in the box.
        f->TxtFile->setText(env->folder.file(name));

        // Finish is pressed.
        f->CmdFinish->click();

        // Exactly one message, the refusal.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("不能覆盖程序的工作文件，请另选文件名！")});
        // It uses the exclamation icon.
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Exclamation);
        // It offers only an OK button.
        QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::Ok);
        // The work file is unchanged.
        QCOMPARE(readAll(srtTmp()), kWork);
        // Only regular files are listed, so sub does not appear and nothing new was written.
        QCOMPARE(QDir(env->folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("srt.tmp")});
        // Going back is not requested.
        QCOMPARE(back.count(), 0);
        // Runs the deferred deletes.
        flushDeletes();
        // The form stays open.
        QVERIFY(form);
    }

    // The real message box, offscreen: it shows the refusal as it is.
    void finishRefusalShownByRealDialogs()
    {
        // A work file exists for the form to refuse to overwrite.
        writeAll(srtTmp(), kWork);
        // The real Qt dialogs replace the fakes for this one test.
        QtDialogs dialogs;
        // Everything except the dialogs comes from the test environment.
        Services real{env->players, dialogs, env->keys, env->folder, env->lastFolders, env->settings};
        // The form is built on these services.
        auto* f = new FrmLrcMake_3(real);
        // Recorded like make() does.
        form = f;
        // Shown, so that a real modal box can open over it.
        f->show();
        // The work file's own path is chosen as the destination.
        f->TxtFile->setText(srtTmp());
        // What the box showed, filled in by the timer.
        QString shownText, shownTitle;
        // Starts as NoIcon, so the comparison also fails if no box ever appeared.
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        // The box's buttons, filled in by the timer.
        QMessageBox::StandardButtons shownButtons;
        // The box runs its own event loop, and click() does not return until it closes. This timer
        // fires inside that loop, reads the box and presses OK.
        QTimer poll;
        // Polled every 10 ms.
        poll.setInterval(10);
        // Runs inside the box's event loop.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Any window that is not a message box is ignored.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Nothing to read yet.
            if (!box)
                return;
            // The box's text.
            shownText = box->text();
            // The box's title.
            shownTitle = box->windowTitle();
            // The box's icon.
            shownIcon = box->icon();
            // The box's buttons.
            shownButtons = box->standardButtons();
            // Pressing OK ends the modal loop, so CmdFinish->click() below returns.
            box->button(QMessageBox::Ok)->click();
        });
        // Polling starts before the click.
        poll.start();
        // A fallback: any box still open after 5 s is closed so the test cannot hang.
        QTimer::singleShot(5000, [] {
            // Whatever modal window is still active.
            if (auto* w = QApplication::activeModalWidget())
                w->close();
        });

        // Blocks until the box is closed.
        f->CmdFinish->click();
        // Polling stops once the click has returned.
        poll.stop();

        // The real box shows the refusal text.
        QCOMPARE(shownText, QStringLiteral("不能覆盖程序的工作文件，请另选文件名！"));
        // Its title.
        QCOMPARE(shownTitle, QStringLiteral("Velmora"));
        // The fakes' exclamation icon appears as QMessageBox::Warning.
        QCOMPARE(shownIcon, QMessageBox::Warning);
        // Only an OK button.
        QCOMPARE(shownButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The work file is unchanged.
        QCOMPARE(readAll(srtTmp()), kWork);
        // The form stayed open.
        QVERIFY(form);
        f->discard();
        flushDeletes();
    }

    // An empty work file still gives a destination file, and the work file is removed.
    void finishWithNoEntriesGivesEmptyFile()
    {
        // srt.tmp with no entries.
        writeAll(srtTmp(), QByteArray());
        // A fresh step 3 form.
        auto* f = make<FrmLrcMake_3>();
        // The destination path.
        const QString destination = env->folder.file(QStringLiteral("empty.srt"));
        // Set directly in the box.
        f->TxtFile->setText(destination);
        // Finish is pressed.
        f->CmdFinish->click();
        // The destination is created.
        QVERIFY(QFile::exists(destination));
        // It is empty.
        QCOMPARE(readAll(destination), QByteArray());
        // The work file is removed.
        QVERIFY(!QFile::exists(srtTmp()));
    }

    // No failure is reported as success, and srt.tmp is kept.
    void finishFails_data()
    {
        // Whether srt.tmp exists before the finish.
        QTest::addColumn<bool>("haveSource");
        // The destination's name in the test folder.
        QTest::addColumn<QString>("name");
        // The folder "missing" is never created.
        QTest::newRow("destination folder missing") << true << QStringLiteral("missing/out.srt");
        // Names the folder made below.
        QTest::newRow("destination is a folder") << true << QStringLiteral("folder");
        // The work file is absent.
        QTest::newRow("srt.tmp missing") << false << QStringLiteral("out.srt");
    }

    // Each row finishes once and expects the write-error message.
    void finishFails()
    {
        // Whether the row has a work file.
        QFETCH(bool, haveSource);
        // The row's destination name.
        QFETCH(QString, name);
        // Only rows with a source write srt.tmp.
        if (haveSource)
            writeAll(srtTmp(), kWork);
        // Made for every row, although only the folder row names it. Its result is not checked.
        QDir(env->folder.path()).mkdir(QStringLiteral("folder"));
        // The destination path.
        const QString destination = env->folder.file(name);
        // A fresh step 3 form.
        auto* f = make<FrmLrcMake_3>();
        // Counts requests to go back.
        QSignalSpy back(f, &FrmLrcMake_3::mainMenuRequested);
        // Set directly in the box.
        f->TxtFile->setText(destination);

        // Finish is pressed.
        f->CmdFinish->click();

        // Every failure gives the same single message.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("磁盘写入错误!")});
        // It uses the exclamation icon.
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Exclamation);
        // It offers only an OK button.
        QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::Ok);
        // Checks for a regular file, so the folder row passes with its folder still there.
        QVERIFY(!QFileInfo(destination).isFile());
        // srt.tmp exists afterwards exactly when it existed before.
        QCOMPARE(QFile::exists(srtTmp()), haveSource);
        // Only rows with a source check its content.
        if (haveSource)
            QCOMPARE(readAll(srtTmp()), kWork);
        // Going back is not requested.
        QCOMPARE(back.count(), 0);
        // The form is not told to move forward.
        QVERIFY(!f->ForwardExit);
        // Runs the deferred deletes.
        flushDeletes();
        // The form stays open.
        QVERIFY(form);
    }

    // "编码：" and its choice sit left of 浏览, under the path box, covering
    // none of the designed controls; the form keeps its designed size.
    void encodingChoiceControls()
    {
        // A fresh step 3 form.
        auto* f = make<FrmLrcMake_3>();
        // The size is the same as in step3Controls, so the two added controls did not enlarge the
        // form.
        QCOMPARE(f->size(), QSize(px(4425), px(2910)));
        // The label's text.
        QCOMPARE(f->LblEncoding->text(), QStringLiteral("编码："));
        // The label's place in twips.
        QCOMPARE(f->LblEncoding->geometry(), twipsRect(240, 1620, 615, 255));
        // The choice's place in twips.
        QCOMPARE(f->CboEncoding->geometry(), twipsRect(840, 1560, 1095, 375));
        // A name that screen readers can announce.
        QCOMPARE(f->CboEncoding->accessibleName(), QStringLiteral("编码"));
        // The choice's items, collected in order.
        QStringList items;
        // Item by item.
        for (int i = 0; i < f->CboEncoding->count(); ++i)
            items << f->CboEncoding->itemText(i);
        // Index 0 is GBK and index 1 is UTF-8, the same order as the first two dialog types.
        QCOMPARE(items, (QStringList{QStringLiteral("GBK"), QStringLiteral("UTF-8")}));
        // Each of the four designed controls must overlap neither the new label nor the new
        // choice.
        for (QWidget* designed : {static_cast<QWidget*>(f->LblTip), static_cast<QWidget*>(f->TxtFile),
                                  static_cast<QWidget*>(f->CmdBrowse), static_cast<QWidget*>(f->CmdFinish)}) {
            // Reports the control that overlaps the label.
            QVERIFY2(!designed->geometry().intersects(f->LblEncoding->geometry()), qPrintable(designed->objectName()));
            // Reports the control that overlaps the choice.
            QVERIFY2(!designed->geometry().intersects(f->CboEncoding->geometry()), qPrintable(designed->objectName()));
        }
    }

    // The dialog offers the SRT file in both code pages, starting on the
    // remembered one; the type chosen there is shown, remembered and written.
    void encodingFromSaveDialog_data()
    {
        // The encoding stored before the form opens.
        QTest::addColumn<SrtEncoding>("remembered");
        QTest::addColumn<int>("answered"); // -1: the type the dialog started on
        // The dialog's starting type index, and the choice's starting index.
        QTest::addColumn<int>("offered");
        // The encoding stored after the dialog.
        QTest::addColumn<SrtEncoding>("stored");
        // The file expected at the destination.
        QTest::addColumn<QByteArray>("written");
        // The work file is always GBK. A UTF-8 result means it was converted, not copied byte for
        // byte.
        QTest::newRow("GBK remembered and kept") << SrtEncoding::Gbk << -1 << 0 << SrtEncoding::Gbk << kEntryGbkSrt;
        // UTF-8 is remembered: the dialog starts on type 1 and is kept.
        QTest::newRow("UTF-8 remembered and kept") << SrtEncoding::Utf8 << -1 << 1 << SrtEncoding::Utf8 << kEntryUtf8;
        // Type 1 is picked in a dialog that started on 0: the result is UTF-8.
        QTest::newRow("GBK remembered, UTF-8 chosen") << SrtEncoding::Gbk << 1 << 0 << SrtEncoding::Utf8 << kEntryUtf8;
        // Type 0 is picked in a dialog that started on 1: the result is GBK.
        QTest::newRow("UTF-8 remembered, GBK chosen")
            << SrtEncoding::Utf8 << 0 << 1 << SrtEncoding::Gbk << kEntryGbkSrt;
    }

    // Picks a type in the dialog, then finishes.
    void encodingFromSaveDialog()
    {
        // The row's remembered encoding.
        QFETCH(SrtEncoding, remembered);
        // The type picked in the dialog.
        QFETCH(int, answered);
        // The expected starting index.
        QFETCH(int, offered);
        // The expected stored encoding.
        QFETCH(SrtEncoding, stored);
        // The expected file.
        QFETCH(QByteArray, written);
        // Set before the form is built, because the choice already shows it on construction.
        env->settings.encoding = remembered;
        // One GBK entry as the work file.
        writeAll(srtTmp(), kEntryGbk);
        // A fresh step 3 form.
        auto* f = make<FrmLrcMake_3>();
        // The choice starts on the remembered encoding.
        QCOMPARE(f->CboEncoding->currentIndex(), offered);

        // The destination path.
        const QString destination = env->folder.file(QStringLiteral("out.srt"));
        // The second argument is the type index the dialog returns with.
        env->dialogs.answerSave(destination, answered);
        // The dialog is opened.
        f->CmdBrowse->click();
        // It is offered the five types.
        QCOMPARE(env->dialogs.calls.at(0).filter, kSrtTypes);
        // The dialog started on the remembered type.
        QCOMPARE(env->dialogs.calls.at(0).fileType, offered);
        // The chosen path fills the box.
        QCOMPARE(f->TxtFile->text(), destination);
        // The choice shows the type picked in the dialog.
        QCOMPARE(f->CboEncoding->currentText(), stored == SrtEncoding::Utf8 ? "UTF-8" : "GBK");
        // Stored as soon as the dialog returns, before Finish is pressed.
        QCOMPARE(env->settings.encoding, stored);

        // Finish is pressed.
        f->CmdFinish->click();
        // The file is written in the stored encoding.
        QCOMPARE(readAll(destination), written);
        // The work file is removed.
        QVERIFY(!QFile::exists(srtTmp()));
        // The stored encoding is unchanged after the finish.
        QCOMPARE(env->settings.encoding, stored);
    }

    // A typed path is written in the code page the choice shows when "完成"
    // is pressed; a change is remembered at once, the next dialog starts on
    // it, and a cancelled dialog changes nothing.
    void encodingOfTypedPath_data()
    {
        // The encoding stored before the form opens.
        QTest::addColumn<SrtEncoding>("remembered");
        QTest::addColumn<int>("key"); // pressed in the choice, 0: none
        // The encoding the choice should show after the key.
        QTest::addColumn<SrtEncoding>("shown");
        // The file expected at the destination.
        QTest::addColumn<QByteArray>("written");
        // No key: the choice stays on GBK.
        QTest::newRow("GBK remembered, untouched") << SrtEncoding::Gbk << 0 << SrtEncoding::Gbk << kEntryGbkSrt;
        // Down moves the choice from GBK (index 0) to UTF-8 (index 1).
        QTest::newRow("GBK remembered, UTF-8 chosen")
            << SrtEncoding::Gbk << int(Qt::Key_Down) << SrtEncoding::Utf8 << kEntryUtf8;
        // No key: the choice stays on UTF-8.
        QTest::newRow("UTF-8 remembered, untouched") << SrtEncoding::Utf8 << 0 << SrtEncoding::Utf8 << kEntryUtf8;
        // Up moves it back from UTF-8 to GBK.
        QTest::newRow("UTF-8 remembered, GBK chosen")
            << SrtEncoding::Utf8 << int(Qt::Key_Up) << SrtEncoding::Gbk << kEntryGbkSrt;
    }

    // Types a path, perhaps moves the choice, cancels a dialog, then finishes.
    void encodingOfTypedPath()
    {
        // The row's remembered encoding.
        QFETCH(SrtEncoding, remembered);
        // The row's key.
        QFETCH(int, key);
        // The expected shown encoding.
        QFETCH(SrtEncoding, shown);
        // The expected file.
        QFETCH(QByteArray, written);
        // Set before the form is built.
        env->settings.encoding = remembered;
        // One GBK entry as the work file.
        writeAll(srtTmp(), kEntryGbk);
        // A fresh step 3 form.
        auto* f = make<FrmLrcMake_3>();
        // A new file, so no overwrite question comes up.
        const QString destination = env->folder.file(QStringLiteral("typed.srt"));
        // Typed key by key into the box.
        QTest::keyClicks(f->TxtFile, destination);
        // 0 means no key is pressed.
        if (key)
            QTest::keyClick(f->CboEncoding, Qt::Key(key));
        // A key in the choice updates the setting at once, before any Finish.
        QCOMPARE(env->settings.encoding, shown);

        // Cancelled with the other type left chosen: the choice stays.
        const int other = shown == SrtEncoding::Utf8 ? 0 : 1;
        // Cancels the dialog with the type that is not shown left selected.
        env->dialogs.answerSave(QString(), other);
        // The dialog is opened and cancelled.
        f->CmdBrowse->click();
        // The dialog started on the choice's current type.
        QCOMPARE(env->dialogs.calls.at(0).fileType, shown == SrtEncoding::Utf8 ? 1 : 0);
        // 1 - other is the shown index. For example, UTF-8 shown gives other = 0, and the index is
        // still 1.
        QCOMPARE(f->CboEncoding->currentIndex(), 1 - other);
        // The setting is unchanged by the cancel.
        QCOMPARE(env->settings.encoding, shown);
        // The typed path is kept.
        QCOMPARE(f->TxtFile->text(), destination);

        // Finish is pressed.
        f->CmdFinish->click();
        // The file is written in the shown encoding.
        QCOMPARE(readAll(destination), written);
        // The only message is the success message, so no question was asked.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("保存成功！")});
    }

    // Through the real file dialog (offscreen): the UTF-8 type picked in its
    // type box reaches the choice, the setting and the file.
    void encodingFromRealDialog()
    {
        // One GBK entry as the work file.
        writeAll(srtTmp(), kEntryGbk);
        // The real Qt dialogs replace the fakes.
        QtDialogs dialogs;
        // Everything except the dialogs comes from the test environment.
        Services real{env->players, dialogs, env->keys, env->folder, env->lastFolders, env->settings};
        // The dialog opens beside the media, where the name is typed.
        QVERIFY(QDir(env->folder.path()).mkdir(QStringLiteral("out")));
        // The second argument is the media path, so the dialog starts in out.
        auto* f = new FrmLrcMake_3(real, env->folder.file(QStringLiteral("out/talk.mp4")));
        // Recorded like make() does.
        form = f;
        // Shown, so that a real modal dialog can open over it.
        f->show();
        // The file the dialog should return.
        const QString destination = env->folder.file(QStringLiteral("out/real.srt"));
        // The dialog's type descriptions, collected by the timer.
        QStringList types;
        // The text of the message box that follows the finish.
        QString messageShown;
        // The nested loop fires the timer many times. This flag makes sure the file dialog is
        // worked only once.
        bool fileDialogDone = false;
        // Works the file dialog, and later the message box, from inside their modal loops.
        QTimer poll;
        // Polled every 10 ms.
        poll.setInterval(10);
        // Runs inside the modal loops.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Whatever modal window is active.
            QWidget* modal = QApplication::activeModalWidget();
            // Waits until a modal window is showing.
            if (!modal || !modal->isVisible())
                return;
            // Only the first file dialog is worked.
            if (auto* dlg = qobject_cast<QFileDialog*>(modal); dlg && !fileDialogDone) {
                // Found by object name in Qt's own file dialog.
                auto* typeBox = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                // The name box, also found by object name.
                auto* nameBox = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                // Until both controls exist, the tick returns and tries again.
                if (!typeBox || !nameBox)
                    return;
                // Set before the keys are sent, so later ticks skip the file dialog.
                fileDialogDone = true;
                // The type box's items, in order.
                for (int i = 0; i < typeBox->count(); ++i)
                    types << typeBox->itemText(i);
                // Focus moves to the type box before the key.
                typeBox->setFocus();
                // Down from the starting type. The test expects this to select UTF-8.
                QTest::keyClick(typeBox, Qt::Key_Down);
                // Typing replaces the proposed name, which starts selected.
                nameBox->setFocus();
                // Selects the proposed name.
                nameBox->selectAll();
                // The typed name replaces the selection.
                QTest::keyClicks(nameBox, QStringLiteral("real.srt"));
                // Return accepts the dialog.
                QTest::keyClick(nameBox, Qt::Key_Return);
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // Its text.
                messageShown = box->text();
                // OK closes it.
                box->button(QMessageBox::Ok)->click();
            }
        });
        // Polling starts before the click.
        poll.start();
        // A fallback: any modal window still open after 10 s is closed so the test cannot hang.
        QTimer::singleShot(10000, [] {
            // Whatever modal window is still active.
            if (auto* w = QApplication::activeModalWidget())
                w->close();
        });

        // Blocks until the file dialog closes.
        f->CmdBrowse->click();
        // The dialog shows the descriptions of kSrtTypes in order.
        QCOMPARE(types,
                 (QStringList{QStringLiteral("SRT字幕文件 GBK (*.srt)"), QStringLiteral("SRT字幕文件 UTF-8 (*.srt)"),
                              QStringLiteral("WebVTT字幕文件 (*.vtt)"), QStringLiteral("LRC歌词文件 (*.lrc)"),
                              QStringLiteral("ASS字幕文件 (*.ass)")}));
        // The form shows the path with native separators.
        QCOMPARE(f->TxtFile->text(), QDir::toNativeSeparators(destination));
        // The picked type reaches the choice.
        QCOMPARE(f->CboEncoding->currentText(), QStringLiteral("UTF-8"));
        // It also reaches the setting.
        QCOMPARE(env->settings.encoding, SrtEncoding::Utf8);

        // Finish is pressed; the timer answers the message box.
        f->CmdFinish->click();
        // Polling stops once the click has returned.
        poll.stop();
        // Success was shown.
        QCOMPARE(messageShown, QStringLiteral("保存成功！"));
        // The file is written in UTF-8.
        QCOMPARE(readAll(destination), kEntryUtf8);
        // Runs the deferred deletes.
        flushDeletes();
        // The form deleted itself.
        QVERIFY(!form);
    }

    // Closing step 3 asks first, and only Yes lets it close.
    void closeAsks()
    {
        // A work file exists.
        writeAll(srtTmp(), kWork);
        // A fresh step 3 form.
        auto* f = make<FrmLrcMake_3>();
        // Counts requests to go back.
        QSignalSpy back(f, &FrmLrcMake_3::mainMenuRequested);
        // The first close is answered No.
        env->dialogs.answerMessage(MsgResult::No);
        // close() returns false because the close was refused.
        QVERIFY(!f->close());
        // The two lines of the warning are joined by a carriage return, QChar(13).
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("如果您此时退出，所有同步信息将会丢失！") +
                                                          QChar(13) + QStringLiteral("您确认要退出么？")});
        // It uses the exclamation icon.
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Exclamation);
        // It offers Yes and No.
        QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::YesNo);
        // Going back is not requested.
        QCOMPARE(back.count(), 0);
        // The second close is answered Yes.
        env->dialogs.answerMessage(MsgResult::Yes);
        // This time the close is accepted.
        QVERIFY(f->close());
        // Exactly one request to go back.
        QCOMPARE(back.count(), 1);
        // Runs the deferred deletes.
        flushDeletes();
        // The form deleted itself.
        QVERIFY(!form);
        // Nothing written, srt.tmp left in place.
        QCOMPARE(readAll(srtTmp()), kWork);
    }
};

// Creates the application object and runs every private slot. The .moc include below is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestDictationSteps)
#include "test_dictation_steps.moc"
