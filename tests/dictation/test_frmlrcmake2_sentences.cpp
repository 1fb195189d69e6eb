// The capture form's sentences: completing and cancelling them, the work
// file, the progress save and the close questions. Ticks run directly; the
// player is a fake whose position the test sets.
#include "formats/textfile.h"
#include "platform/modal.h"
#include "platform/portalkeys.h"
#include "platform/settings.h"
#include "tests/dictation/frmlrcmake2test.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace velmora;
using namespace velmora::test;

// Each slot drives a fresh capture form through the fixture's load and mark helpers, then checks
// three things: the form's public fields, the calls the fake player recorded, and the bytes in
// srt.tmp.
class TestFrmLrcMake2Sentences : public FrmLrcMake2Test {
    Q_OBJECT

private slots:
    // init and cleanup bracket every slot, so no dialog answers, settings or files carry over from
    // one slot to the next.
    void init() { startFormTest(); }
    void cleanup() { endFormTest(); }

    // ---- completing and cancelling a sentence ---------------------------------

    void completeWritesEntryAndStartsNext()
    {
        load();
        markStartAt(1.5);
        markEndAt(3.25);
        form->TxtLyric->setPlainText(QStringLiteral("早上好"));
        // The loop has just jumped back to the start.
        player()->position = 1.5;
        player()->playing = true;
        // Calls from the marking steps are cleared, so the comparison below sees only what
        // completing the sentence asked of the player.
        player()->calls.clear();

        // Completing writes entry 1 with the marks 1.5 and 3.25, then starts the next sentence at
        // the old end. The player seeks to 3.25, both marks become 3.25, the end box goes back to
        // zeros and the lyric is emptied.
        form->completeSentence();

        // In the file at once, while the form is still open.
        QCOMPARE(readAll(srtTmp()), entryBytes(1, "00:00:01.500 --> 00:00:03.250", kGbkMorning));
        QCOMPARE(form->EntryCount, qint64(1));
        // A single seek and no pause or play: the player keeps playing straight on from the
        // finished sentence's end.
        QCOMPARE(player()->calls, QStringList{QStringLiteral("seek:3.25")});
        QVERIFY(player()->playing);
        QCOMPARE(form->LblTime->text(), QStringLiteral("00:00:03.250"));
        QCOMPARE(form->TxtStart->text(), QStringLiteral("00:00:03.250"));
        QCOMPARE(form->StartMark, 3.25f);
        // EndMark keeps the start's value while its box shows zeros, so the box is no copy of the
        // field here.
        QCOMPARE(form->EndMark, 3.25f);
        QCOMPARE(form->TxtEnd->text(), QStringLiteral("00:00:00.000"));
        QVERIFY(form->TxtLyric->toPlainText().isEmpty());
        QVERIFY(marking());

        // The second sentence starts at the first one's end.
        markEndAt(5.0);
        form->TxtLyric->setPlainText(QStringLiteral("Good morning, everyone"));
        form->completeSentence();
        // The second entry is appended after the first, and its time line starts at 00:00:03.250
        // because completion moved StartMark there.
        QCOMPARE(readAll(srtTmp()), entryBytes(1, "00:00:01.500 --> 00:00:03.250", kGbkMorning) +
                                        entryBytes(2, "00:00:03.250 --> 00:00:05.000", "Good morning, everyone"));
        QCOMPARE(form->EntryCount, qint64(2));
    }

    // An entry a player would show for ever, for no time or with nothing to
    // read is refused with a word; nothing is written and the loop goes on.
    void completeRefusesWrongEntries_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString backwards = QStringLiteral("本句的结束时间必须晚于开始时间！");
        const QString empty = QStringLiteral("请先录入本句的字幕内容！");
        // Row values are start, end, the typed text and the one message expected. Here the end of
        // 0.419 s lies before the start of 2.19 s.
        QTest::newRow("end before start") << 2.19 << 0.419 << "text" << backwards;
        QTest::newRow("end at the start (F9, F10 while paused)") << 4.0 << 4.0 << "text" << backwards;
        // At millisecond precision 4.0004 prints as 00:00:04.000, the same as the start, so the
        // end is not later and the row is refused as backwards.
        QTest::newRow("end within the start's millisecond") << 4.0 << 4.0004 << "text" << backwards;
        QTest::newRow("no text") << 1.0 << 2.0 << "" << empty;
        // A space, an ideographic space (U+3000), a tab and line breaks still leave nothing to
        // read.
        QTest::newRow("blank lines only") << 1.0 << 2.0 << QStringLiteral(" \n\u3000\n\t") << empty;
    }

    void completeRefusesWrongEntries()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(QString, text);
        QFETCH(QString, message);
        load();
        markStartAt(start);
        markEndAt(end);
        form->TxtLyric->setPlainText(text);
        player()->calls.clear();

        form->completeSentence();

        QCOMPARE(env->dialogs.messageTexts(), QStringList{message});
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::Ok);
        // The refusal writes nothing, so srt.tmp stays empty and the count stays at zero.
        QCOMPARE(readAll(srtTmp()), QByteArray());
        QCOMPARE(form->EntryCount, qint64(0));
        QCOMPARE(form->TxtLyric->toPlainText(), text);
        QVERIFY(looping());
        // No seek either: the loop over the marked sentence simply continues.
        QVERIFY(player()->calls.isEmpty());
    }

    // An entry shorter than the least duration (0.3 s, or what Velmora.ini
    // says) flashes by unread: refused like a backwards one. Measured on the
    // times written, so exactly the least duration is taken.
    void completeRefusesTooShortEntries_data()
    {
        // An invalid QVariant means the row leaves the least duration unset, and the form falls
        // back to 0.3 s.
        QTest::addColumn<QVariant>("setting"); // invalid: not set
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        // An empty expected file means the row must be refused. Otherwise it holds the exact entry
        // bytes that should be written.
        QTest::addColumn<QByteArray>("written"); // empty: refused
        const QVariant unset;
        QTest::newRow("19 ms") << unset << 2.0 << 2.019 << QByteArray();
        // Written as 00:00:00.250 and 00:00:00.549, this entry lasts 299 ms, one below 300.
        QTest::newRow("one millisecond short") << unset << 0.25 << 0.549 << QByteArray();
        // 550 ms minus 250 ms is exactly 300 ms, so a length equal to the least duration is
        // accepted.
        QTest::newRow("exactly 0.3 s") << unset << 0.25 << 0.55
                                       << entryBytes(1, "00:00:00.250 --> 00:00:00.550", "text");
        QTest::newRow("set to 0.5 s: 0.49 s refused") << QVariant(0.5) << 0.25 << 0.74 << QByteArray();
        // The setting is read as a number whether it is stored as a double or as the string "0.5".
        QTest::newRow("set to 0.5 s: exactly 0.5 s") << QVariant(QStringLiteral("0.5")) << 0.25 << 0.75
                                                     << entryBytes(1, "00:00:00.250 --> 00:00:00.750", "text");
        // With 0, the 19 ms entry above is written: only the backwards check is left.
        QTest::newRow("set to 0: only backwards is refused")
            << QVariant(0) << 2.0 << 2.019 << entryBytes(1, "00:00:02.000 --> 00:00:02.019", "text");
        // A value that is not a number, or a negative one, falls back to 0.3 s, so the 19 ms entry
        // is refused again.
        QTest::newRow("not understood: 0.3 s") << QVariant(QStringLiteral("short")) << 2.0 << 2.019 << QByteArray();
        QTest::newRow("negative: 0.3 s") << QVariant(-1) << 2.0 << 2.019 << QByteArray();
    }

    void completeRefusesTooShortEntries()
    {
        QFETCH(QVariant, setting);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(QByteArray, written);
        // The key is written only for rows that set it, so unset rows really exercise the default.
        if (setting.isValid())
            env->settings.setValue(kDictationMinDurationKey, setting);
        load();
        markStartAt(start);
        markEndAt(end);
        form->TxtLyric->setPlainText(QStringLiteral("text"));
        player()->calls.clear();

        form->completeSentence();

        QCOMPARE(readAll(srtTmp()), written);
        if (!written.isEmpty()) {
            QVERIFY(env->dialogs.calls.empty());
            QCOMPARE(form->EntryCount, qint64(1));
            // An accepted entry leaves the form marking the next sentence, as in the first slot.
            QVERIFY(marking());
            return;
        }
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("本句的时长过短，请重新标记！")});
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::Ok);
        QCOMPARE(form->EntryCount, qint64(0));
        QCOMPARE(form->TxtLyric->toPlainText(), QStringLiteral("text"));
        // The loop goes on, so that the marks can be mended.
        QVERIFY(looping());
        QVERIFY(player()->calls.isEmpty());
        // Five clicks add 0.5 s to the end. For the 19 ms row, 2.019 becomes 2.519, giving 519 ms.
        // For the 0.5 s row, 0.74 becomes 1.24, giving 0.99 s. Every refused row is therefore long
        // enough to be accepted on the retry.
        form->CmdForward3->click(); // end mark +0.1 s
        form->CmdForward3->click();
        form->CmdForward3->click();
        form->CmdForward3->click();
        form->CmdForward3->click();
        form->completeSentence();
        QCOMPARE(form->EntryCount, qint64(1));
    }

    // Empty lines typed inside or after the text would end the entry early
    // in every SRT reader: they are left out.
    void completeDropsEmptyLines()
    {
        load();
        markStartAt(9.5);
        markEndAt(12.0);
        // Splitting this text gives "one", "", "three", "  " and a trailing empty line. The empty
        // and whitespace-only lines are dropped and the rest are joined with CRLF.
        form->TxtLyric->setPlainText(QStringLiteral("one\n\nthree\n  \n"));
        form->completeSentence();
        QCOMPARE(readAll(srtTmp()), entryBytes(1, "00:00:09.500 --> 00:00:12.000", "one\r\nthree"));
    }

    void completeMovesFocusToEnd()
    {
        load();
        // The form must be shown and active, or QApplication::focusWidget would not report the
        // control that has focus.
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        // After load the start mark is 0, so this gives a one-second sentence.
        markEndAt(1);
        form->TxtLyric->setPlainText(QStringLiteral("a"));
        form->TxtLyric->setFocus();
        form->completeSentence();
        QCOMPARE(QApplication::focusWidget(), form->CmdEnd);
        markEndAt(2);
        form->TxtLyric->setFocus();
        // Cancelling moves the focus to the end button just as completing does.
        form->cancelSentence();
        QCOMPARE(QApplication::focusWidget(), form->CmdEnd);
    }

    void cancel_data()
    {
        QTest::addColumn<bool>("whileLooping");
        QTest::newRow("looping") << true;
        QTest::newRow("marking") << false;
    }

    void cancel()
    {
        QFETCH(bool, whileLooping);
        load();
        markStartAt(5);
        // In the looping row the end mark is 8. In the marking row a single +1 s nudge from zero
        // sets it to 1, and the form stays marking.
        if (whileLooping)
            markEndAt(8);
        else
            form->CmdForward4->click(); // end mark 1, still Marking
        const float endBefore = form->EndMark;
        form->TxtLyric->setPlainText(QStringLiteral("half typed"));
        player()->position = 6.5;
        // A clock tick with the player at 6.5 puts that time in the label, so the label's later
        // return to 5 shows what cancelling did.
        form->clockTick();
        player()->calls.clear();

        form->cancelSentence();

        // Cancelling seeks back to the start mark of 5 s, so the sentence can be heard again from
        // its beginning.
        QCOMPARE(player()->calls, QStringList{QStringLiteral("seek:5")});
        QCOMPARE(form->LblTime->text(), QStringLiteral("00:00:05.000"));
        QCOMPARE(form->TxtStart->text(), QStringLiteral("00:00:05.000"));
        QCOMPARE(form->StartMark, 5.0f);
        // Only the end box is cleared; the EndMark field keeps its value of 8 or 1.
        QCOMPARE(form->EndMark, endBefore);
        QCOMPARE(form->TxtEnd->text(), QStringLiteral("00:00:00.000"));
        QVERIFY(form->TxtLyric->toPlainText().isEmpty());
        QVERIFY(marking());
        QCOMPARE(form->EntryCount, qint64(0));
        QCOMPARE(readAll(srtTmp()), QByteArray());
    }

    void cancelReadsStartAgainFromPlayer()
    {
        // A player that cannot move stays where it is; the start follows it.
        load();
        markStartAt(5);
        player()->position = 6.5;
        // Because the seek fails, the fake stays at 6.5 s. The start is taken from the player's
        // position afterwards, not from the old mark of 5.
        player()->failSeek = true;
        form->cancelSentence();
        QCOMPARE(form->StartMark, 6.5f);
        QCOMPARE(form->TxtStart->text(), QStringLiteral("00:00:06.500"));
    }

    // A sentence that cannot be written is never dropped.
    void completeWithoutWorkFile_data()
    {
        QTest::addColumn<bool>("fullDevice");
        QTest::newRow("srt.tmp not created") << false;
        QTest::newRow("write fails") << true;
    }

    void completeWithoutWorkFile()
    {
        QFETCH(bool, fullDevice);
        // A link to /dev/full opens but every write to it fails with no space left. A folder named
        // srt.tmp cannot be opened as a file at all. The two rows cover failing while writing and
        // failing while opening.
        if (fullDevice) {
            if (!QFile::exists(QStringLiteral("/dev/full")))
                QSKIP("no /dev/full here");
            // The link stands where srt.tmp would be, so the form opens the full device as its
            // work file.
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), srtTmp()));
        } else {
            QVERIFY(QDir(env->folder.path()).mkdir(QStringLiteral("srt.tmp")));
        }
        load();
        QCOMPARE(form->workFileOpen(), fullDevice);
        // 40000 is above 32767, the largest signed 16-bit value, so the check below would catch a
        // count stored in 16 bits.
        form->EntryCount = 40000; // no 16-bit limit either
        markStartAt(1);
        markEndAt(2);
        form->TxtLyric->setPlainText(QStringLiteral("keep me"));
        player()->calls.clear();

        form->completeSentence();

        // Whether srt.tmp never opened or the write failed, the same disk error is shown.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("磁盘写入错误!")});
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::Ok);
        QCOMPARE(form->TxtLyric->toPlainText(), QStringLiteral("keep me"));
        // The count is unchanged, so the failed sentence takes no number.
        QCOMPARE(form->EntryCount, qint64(40000));
        QVERIFY(looping());
        QVERIFY(player()->calls.isEmpty());
        // A failed write neither closes the stream nor opens one that was missing.
        QCOMPARE(form->workFileOpen(), fullDevice);
    }

    void entryCountIsWide()
    {
        load();
        // The count is taken from this box, as when a resumed dictation is handed over, so it
        // becomes 32767 before the sentence is completed.
        form->TxtLrclineIn->setText(QStringLiteral("32767"));
        markEndAt(1);
        form->TxtLyric->setPlainText(QStringLiteral("x"));
        form->completeSentence();
        // Completing adds one: 32768, a number that no longer fits in a signed 16-bit value, is
        // both counted and written as the entry number.
        QCOMPARE(form->EntryCount, qint64(32768));
        QVERIFY(readAll(srtTmp()).startsWith("32768\r\n"));
    }

    // ---- hand-over from a resume ----------------------------------------------

    void entryCountFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("count");
        // Surrounding spaces are ignored, so " 12 " gives 12.
        QTest::newRow("written by the line writer") << " 12 " << qint64(12);
        QTest::newRow("no number") << "abc" << qint64(0);
        // Halves are rounded to even: 2.5 gives 2 and 3.5 gives 4.
        QTest::newRow("half to even, down") << "2.5" << qint64(2);
        QTest::newRow("half to even, up") << "3.5" << qint64(4);
        QTest::newRow("leading number only") << "7 entries" << qint64(7);
        // "none" leaves the count at 5, unlike "abc", which sets it to 0.
        QTest::newRow("none keeps the count") << "none" << qint64(5);
    }

    void entryCountFromText()
    {
        QFETCH(QString, text);
        QFETCH(qint64, count);
        load();
        form->EntryCount = 5;
        // "x" has no number and, like "abc", sets the count to 0. The count is therefore put back
        // to 5 before the row's text is entered.
        form->TxtLrclineIn->setText(QStringLiteral("x")); // a change, whatever the text
        form->EntryCount = 5;
        form->TxtLrclineIn->setText(text);
        QCOMPARE(form->EntryCount, count);
    }

    void resumedCountNumbersOn()
    {
        load();
        form->TxtLrclineIn->setText(QStringLiteral(" 12 "));
        markEndAt(1);
        form->TxtLyric->setPlainText(QStringLiteral("x"));
        form->completeSentence();
        // A count of 12 taken from the box makes the next entry number 13.
        QVERIFY(readAll(srtTmp()).startsWith("13\r\n"));
        QCOMPARE(form->EntryCount, qint64(13));
    }

    void loadFinishOpensWorkFile()
    {
        const QByteArray restored = entryBytes(1, "00:00:01.000 --> 00:00:02.000", "restored");
        writeAll(srtTmp(), restored);
        // The form starts with an empty media path and the status "2". The file written just
        // before it is the restored work file.
        load(QString(), QStringLiteral("2"));
        // The work file stays closed until the load finish box reports the load as done.
        QVERIFY(!form->workFileOpen());
        QStringList seen;
        // Every change of the box is recorded, including the one the form makes inside its own
        // handler.
        connect(form->TxtLoadFinish, &QLineEdit::textChanged, this, [&](const QString& t) { seen << t; });
        player()->position = 75.5;
        player()->playing = true;
        player()->calls.clear();

        form->TxtLoadFinish->setText(QStringLiteral("true"));

        // Two changes: "true", and "false" written back from inside its handler.
        seen.sort();
        QCOMPARE(seen, (QStringList{QStringLiteral("false"), QStringLiteral("true")}));
        QCOMPARE(form->TxtLoadFinish->text(), QStringLiteral("false"));
        QVERIFY(form->workFileOpen());
        QCOMPARE(form->StartMark, 75.5f);
        // The start mark is the player's 75.5 s, shown as 00:01:15.500.
        QCOMPARE(form->TxtStart->text(), QStringLiteral("00:01:15.500"));
        // The inner run pauses, then the outer one.
        QCOMPARE(player()->calls, (QStringList{QStringLiteral("pause"), QStringLiteral("pause")}));
        // After the two pauses the player is paused, and the form waits in marking.
        QVERIFY(!player()->playing);
        QVERIFY(marking());

        // Appending, not emptying.
        form->TxtLrclineIn->setText(QStringLiteral("1"));
        markEndAt(80);
        form->TxtLyric->setPlainText(QStringLiteral("next"));
        form->completeSentence();
        QCOMPARE(readAll(srtTmp()), restored + entryBytes(2, "00:01:15.500 --> 00:01:20.000", "next"));
    }

    // ---- progress save ----------------------------------------------------------

    void saveProgress()
    {
        // A path in Windows form is written into the progress file as it stands.
        load(QStringLiteral("D:\\video\\lesson.avi"));
        markStartAt(1.5);
        markEndAt(3.25);
        form->TxtLyric->setPlainText(QStringLiteral("早上好"));
        form->completeSentence();
        markStartAt(61.25);
        markEndAt(64);
        form->TxtLyric->setPlainText(QStringLiteral("Good morning, everyone"));
        form->completeSentence();
        player()->position = 75.5;
        player()->playing = true;
        player()->calls.clear();
        const QString file = env->folder.file(QStringLiteral("lesson.wz"));
        // The fake save dialog will return this path.
        env->dialogs.answerSave(file);

        form->saveProgress();

        // Pausing comes before the dialog, so the player no longer runs while the user chooses a
        // file.
        QCOMPARE(player()->calls.value(0), QStringLiteral("pause"));
        QVERIFY(!player()->playing);
        // The call before last is the save dialog; the last one is the success message.
        const DialogCall& dlg = env->dialogs.calls[env->dialogs.calls.size() - 2];
        QCOMPARE(dlg.kind, QStringLiteral("save"));
        QCOMPARE(dlg.title, QStringLiteral("请选择进度文件保存位置"));
        QCOMPARE(dlg.filter, QStringLiteral("Velmora 进度文件 (*.wz)|*.wz"));
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("进度文件保存成功！")});
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Information);
        // After a first line of " 2" come the media path, " 0 ", the entry count " 2 " and the
        // position " 75.5 ". Then follow an empty line, the "# Subtitle Info" heading and the
        // entries copied from srt.tmp.
        const QByteArray expected = QByteArray(" 2\r\n") + "D:\\video\\lesson.avi\r\n" + " 0 \r\n" + " 2 \r\n" +
                                    " 75.5 \r\n" + "\r\n" + "# Subtitle Info\r\n" +
                                    entryBytes(1, "00:00:01.500 --> 00:00:03.250", kGbkMorning) +
                                    entryBytes(2, "00:01:01.250 --> 00:01:04.000", "Good morning, everyone");
        QCOMPARE(readAll(file), expected);

        // The dictation goes on where it was, appending to srt.tmp.
        QCOMPARE(form->EntryCount, qint64(2));
        QVERIFY(marking());
        QVERIFY(form->workFileOpen());
        markStartAt(80);
        markEndAt(81);
        form->TxtLyric->setPlainText(QStringLiteral("third"));
        form->completeSentence();
        QVERIFY(readAll(srtTmp()).endsWith(entryBytes(3, "00:01:20.000 --> 00:01:21.000", "third")));
    }

    // The progress dialog opens in the folder of the media the player holds
    // (a resumed dictation's too) and proposes its name as a progress file.
    void saveProgressDialogStartsBesideMedia_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("proposed");
        // Only the last extension is replaced: lesson.final.avi is proposed as lesson.final.wz, in
        // the folder with the non-ASCII name.
        QTest::newRow("video") << "/films/影片/lesson.final.avi"
                               << "/films/影片"
                               << "lesson.final.wz";
        QTest::newRow("no extension") << "/films/lesson"
                                      << "/films"
                                      << "lesson.wz";
    }

    void saveProgressDialogStartsBesideMedia()
    {
        QFETCH(QString, media);
        QFETCH(QString, folder);
        QFETCH(QString, proposed);
        load(QStringLiteral("/first/other.mp4"));
        // The form was built with another path. The dialog follows the media the player now holds,
        // not the path the form was built with.
        player()->setUrl(media);
        // An empty answer is a cancelled dialog, so the dialog is the one call recorded.
        env->dialogs.answerSave(QString());
        form->saveProgress();
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        QCOMPARE(env->dialogs.calls[0].startFolder, folder);
        QCOMPARE(env->dialogs.calls[0].proposedName, proposed);
    }

    // A typed name without an extension is saved as a .wz file; the work-file
    // refusal sees that name; any typed extension stays.
    void saveProgressTypedNameGetsExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("bare name") << "lesson"
                                   << "lesson.wz";
        QTest::newRow("own extension") << "lesson.wz"
                                       << "lesson.wz";
        QTest::newRow("other extension") << "lesson.txt"
                                         << "lesson.txt";
        // "srt" turns into srt.wz before the work-file check, so it is saved and not refused.
        QTest::newRow("work file stem") << "srt"
                                        << "srt.wz";
    }

    void saveProgressTypedNameGetsExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        load(QStringLiteral("/m.mp3"));
        player()->position = 0.5;
        env->dialogs.answerSave(env->folder.file(typed));
        form->saveProgress();
        QCOMPARE(readAll(env->folder.file(saved)),
                 QByteArray(" 2\r\n/m.mp3\r\n 0 \r\n 0 \r\n .5 \r\n\r\n# Subtitle Info\r\n"));
        if (typed != saved)
            QVERIFY(!QFile::exists(env->folder.file(typed)));
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("进度文件保存成功！")});
    }

    void saveProgressBeforeAnySentence()
    {
        load(QStringLiteral("/m.mp3"));
        player()->position = 0.5;
        const QString file = env->folder.file(QStringLiteral("p.wz"));
        env->dialogs.answerSave(file);
        form->saveProgress();
        // Before any sentence the count line is " 0 " and only the heading follows the empty line.
        QCOMPARE(readAll(file), QByteArray(" 2\r\n/m.mp3\r\n 0 \r\n 0 \r\n .5 \r\n\r\n# Subtitle Info\r\n"));
    }

    void saveProgressCancelled()
    {
        load();
        player()->playing = true;
        env->dialogs.answerSave(QString());
        // Cancelling still pauses the player but shows no message.
        form->saveProgress();
        QVERIFY(!player()->playing);
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        // The folder holds nothing beyond srt.tmp, which is still open.
        QCOMPARE(QDir(env->folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("srt.tmp")});
        QVERIFY(form->workFileOpen());
    }

    void saveProgressFails_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("progress file unwritable") << "target";
        QTest::newRow("srt.tmp unreadable") << "source";
    }

    void saveProgressFails()
    {
        QFETCH(QString, failure);
        load();
        markEndAt(1);
        form->TxtLyric->setPlainText(QStringLiteral("first"));
        form->completeSentence();
        // earlier.wz is written first so that the check below can show no other progress file is
        // touched when saving fails.
        QString target = env->folder.file(QStringLiteral("earlier.wz"));
        const QByteArray earlier = " 2\r\n/old.mp4\r\n 0 \r\n 0 \r\n 0 \r\n\r\n# Subtitle Info\r\n";
        writeAll(target, earlier);
        if (failure == QLatin1String("target")) {
            // A path inside a folder that does not exist cannot be created.
            target = env->folder.file(QStringLiteral("no such folder/p.wz"));
        } else {
            // srt.tmp is replaced by something that cannot be read as a file.
            QVERIFY(QFile::remove(srtTmp()));
            QVERIFY(QDir(env->folder.path()).mkdir(QStringLiteral("srt.tmp")));
        }
        env->dialogs.answerSave(target);

        form->saveProgress();

        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("磁盘写入错误!")});
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Exclamation);
        // Neither failure changes the earlier progress file or creates the new one.
        QCOMPARE(readAll(env->folder.file(QStringLiteral("earlier.wz"))), earlier);
        QVERIFY(!QFile::exists(env->folder.file(QStringLiteral("no such folder/p.wz"))));
        // Only the first row goes on to write, since in the second srt.tmp has become a folder.
        if (failure == QLatin1String("target")) {
            // The stream is open again and the dictation goes on.
            QVERIFY(form->workFileOpen());
            markEndAt(2);
            form->TxtLyric->setPlainText(QStringLiteral("second"));
            form->completeSentence();
            QCOMPARE(readAll(srtTmp()), entryBytes(1, "00:00:00.000 --> 00:00:01.000", "first") +
                                            entryBytes(2, "00:00:01.000 --> 00:00:02.000", "second"));
        }
    }

    void saveProgressRefusesWorkFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("srt.tmp") << "srt.tmp";
        // makesrt.sav is refused even though no such file exists, so the check goes by the name
        // alone.
        QTest::newRow("makesrt.sav, not on disk") << "makesrt.sav";
        QTest::newRow("makesrt2.tmp, on disk") << "makesrt2.tmp";
    }

    // As after a cancelled dialog: paused, nothing written, the dictation goes on.
    void saveProgressRefusesWorkFile()
    {
        QFETCH(QString, name);
        load();
        markEndAt(1);
        form->TxtLyric->setPlainText(QStringLiteral("first"));
        form->completeSentence();
        const QString dest = env->folder.file(name);
        // makesrt2.tmp is given content so that the check can show the refusal leaves it as it
        // was.
        if (name == QLatin1String("makesrt2.tmp"))
            writeAll(dest, " 0 \r\n");
        const bool existed = QFile::exists(dest);
        const QByteArray before = readAll(dest);
        const QByteArray srtBefore = readAll(srtTmp());
        player()->playing = true;
        env->dialogs.calls.clear();
        env->dialogs.answerSave(dest);

        form->saveProgress();

        QVERIFY(!player()->playing);
        // Exactly two calls: the save dialog, then the refusal instead of a success message.
        QCOMPARE(env->dialogs.calls.size(), size_t(2));
        QCOMPARE(env->dialogs.calls[0].kind, QStringLiteral("save"));
        QCOMPARE(env->dialogs.calls[1].text, QStringLiteral("不能覆盖程序的工作文件，请另选文件名！"));
        QCOMPARE(env->dialogs.calls[1].icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls[1].buttons, MsgButtons::Ok);
        // Whether the refused file existed and what it held are both unchanged.
        QCOMPARE(QFile::exists(dest), existed);
        QCOMPARE(readAll(dest), before);
        QCOMPARE(readAll(srtTmp()), srtBefore);
        QVERIFY(form->workFileOpen());
        QCOMPARE(form->EntryCount, qint64(1));
        markEndAt(2);
        form->TxtLyric->setPlainText(QStringLiteral("second"));
        form->completeSentence();
        // The dictation goes on: entry 2 is appended to the unchanged srt.tmp.
        QCOMPARE(readAll(srtTmp()), srtBefore + entryBytes(2, "00:00:01.000 --> 00:00:02.000", "second"));
    }

    void saveProgressRefusesUnreadableMediaPath_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("message");
        // A carriage return alone, or a CR LF pair, in the media path is refused with the same
        // message.
        QTest::newRow("CR in the path") << QStringLiteral("/media/a\rb.mp4")
                                        << QStringLiteral("音、视频文件的路径中含有换行符，无法保存进度！");
        QTest::newRow("CR LF in the path")
            << QStringLiteral("/media/a\r\nb.mp4") << QStringLiteral("音、视频文件的路径中含有换行符，无法保存进度！");
        // The path is made of 2100 copies of one non-ASCII character, which is refused as too
        // long.
        QTest::newRow("path longer than the reader takes")
            << (QStringLiteral("/media/") + QString(2100, QChar(0x8BFE)) + QStringLiteral(".mp4"))
            << QStringLiteral("音、视频文件的路径过长，无法保存进度！");
    }

    // After the pause and before the dialog; then as after a cancelled dialog.
    void saveProgressRefusesUnreadableMediaPath()
    {
        QFETCH(QString, media);
        QFETCH(QString, message);
        load(media);
        player()->playing = true;
        player()->calls.clear();
        env->dialogs.calls.clear();

        form->saveProgress();

        // Only the pause reaches the player; nothing is read or sought.
        QCOMPARE(player()->calls, QStringList{QStringLiteral("pause")});
        QVERIFY(!player()->playing);
        // The refusal is the one dialog, so the save dialog never opens.
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        QCOMPARE(env->dialogs.calls[0].text, message);
        QCOMPARE(env->dialogs.calls[0].icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls[0].buttons, MsgButtons::Ok);
        QCOMPARE(QDir(env->folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("srt.tmp")});
        QVERIFY(form->workFileOpen());
        QVERIFY(marking());
    }

    void saveIntoEarlierFileReplacesIt()
    {
        load(QStringLiteral("/a.mp4"));
        const QString file = env->folder.file(QStringLiteral("twice.wz"));
        // The earlier file is 5000 bytes, longer than the new progress. The comparison shows it is
        // replaced whole, with none of the old bytes left behind its end.
        writeAll(file, QByteArray(5000, 'x'));
        env->dialogs.answerSave(file);
        form->saveProgress();
        QCOMPARE(readAll(file), QByteArray(" 2\r\n/a.mp4\r\n 0 \r\n 0 \r\n 0 \r\n\r\n# Subtitle Info\r\n"));
    }

    // ---- leaving the form ----------------------------------------------------------

    void closeNoKeepsAppending()
    {
        load();
        QSignalSpy back(form.data(), &FrmLrcMake_2::mainMenuRequested);
        markEndAt(1);
        form->TxtLyric->setPlainText(QStringLiteral("first"));
        form->completeSentence();
        env->dialogs.answerMessage(MsgResult::No);

        // Answering No to the question makes close return false, and the form stays.
        QVERIFY(!form->close());

        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("您确认要放弃制作字幕么？")});
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::YesNo);
        QVERIFY(form);
        QCOMPARE(back.count(), 0);
        // After refusing, the work file is still open and the next sentence appends to it.
        QVERIFY(form->workFileOpen());
        markEndAt(2);
        form->TxtLyric->setPlainText(QStringLiteral("second"));
        form->completeSentence();
        QCOMPARE(readAll(srtTmp()), entryBytes(1, "00:00:00.000 --> 00:00:01.000", "first") +
                                        entryBytes(2, "00:00:01.000 --> 00:00:02.000", "second"));

        env->dialogs.answerMessage(MsgResult::Yes);
        // Answering Yes closes the form and asks for the main menu once.
        QVERIFY(form->close());
        QCOMPARE(back.count(), 1);
        // Running the deferred deletes destroys the form, which clears the QPointer.
        flushDeletes();
        QVERIFY(!form);
        // srt.tmp stays on disk.
        QCOMPARE(readAll(srtTmp()).count("\r\n"), qsizetype(8));
    }

    void nextQuestion()
    {
        load();
        QSignalSpy next(form.data(), &FrmLrcMake_2::nextRequested);
        QSignalSpy back(form.data(), &FrmLrcMake_2::mainMenuRequested);
        markEndAt(1);
        form->TxtLyric->setPlainText(QStringLiteral("done"));
        form->completeSentence();
        markEndAt(2);
        // This second sentence is marked and looping but is never completed.
        form->TxtLyric->setPlainText(QStringLiteral("looping, not completed"));

        env->dialogs.answerMessage(MsgResult::No);
        // Answering No leaves the form open and the sentence still looping.
        form->goForward();
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("您确定全部字幕已制作完成了吗？")});
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Question);
        QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::YesNo);
        QVERIFY(form);
        QVERIFY(looping());
        QCOMPARE(next.count(), 0);

        env->dialogs.answerMessage(MsgResult::Yes);
        form->goForward();
        // Only the one question: the forward close asks nothing.
        QCOMPARE(env->dialogs.messageTexts().size(), 2);
        QCOMPARE(next.count(), 1);
        // Step 3 starts its dialog beside the media.
        QCOMPARE(next.at(0).at(0).toString(), QStringLiteral("/media/talk.mp4"));
        QCOMPARE(back.count(), 0);
        flushDeletes();
        QVERIFY(!form);
        // The looped sentence was never completed, so it is not in the file.
        QCOMPARE(readAll(srtTmp()), entryBytes(1, "00:00:00.000 --> 00:00:01.000", "done"));
    }

    void loopHoldsWhileQuestionOpen()
    {
        load();
        form->show();
        markStartAt(5);
        markEndAt(8);
        // At 9 s the player is past the end mark of 8, so a running loop would seek back to 5 at
        // once.
        player()->position = 9;
        player()->calls.clear();
        int seeksDuring = -1;
        // The hook runs while the question is open. It waits through several timer periods and
        // then counts the player calls made so far.
        env->dialogs.during = [&](const DialogCall&) {
            QTest::qWait(200); // four timer periods
            seeksDuring = int(player()->calls.size());
        };
        env->dialogs.answerMessage(MsgResult::No);
        form->goForward();
        // No seek at all while the question was open.
        QCOMPARE(seeksDuring, 0);
        env->dialogs.during = nullptr;
        // Afterwards the loop runs again.
        QTRY_COMPARE(player()->position, 5.0);
    }
};

// QTEST_MAIN builds the test program's main, which runs every private slot of this class in turn.
QTEST_MAIN(TestFrmLrcMake2Sentences)
#include "test_frmlrcmake2_sentences.moc"
