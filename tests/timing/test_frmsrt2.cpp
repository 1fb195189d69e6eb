// The timing form with fakes: a whole session, the finishing save and its
// dialogs, work files, and leaving the form.
#include "tests/timing/frmsrt2test.h"

using namespace velmora;
using namespace velmora::test;

// Declaring these enums as metatypes lets them be stored in QTest data columns and read back with
// QFETCH, as finishEncoding and leaving do.
Q_DECLARE_METATYPE(velmora::MsgResult)
Q_DECLARE_METATYPE(velmora::SrtEncoding)

class TestFrmSrt2 : public FrmSrt2Test {
    Q_OBJECT

private slots:
    // Runs once before the first test, so every form loaded later is laid out with this
    // application font.
    void initTestCase() { QApplication::setFont(formFont(kSong, 9)); }

    // QtTest calls init and cleanup around each test function and around each data row, so every
    // row starts with a fresh fake environment.
    void init() { startFormTest(); }
    void cleanup() { endFormTest(); }

    // A whole session: hand-written SRT bytes, record file, clean-up.
    void sessionWritesSrt()
    {
        // Five strings go in, but the saved file below holds four entries, and its third has empty
        // text; the empty strings do not each become a timed line.
        QPointer<FrmSrt_2> f = load({QStringLiteral("早上好"), QStringLiteral("Good morning, everyone"), QString(),
                                     QString(), QStringLiteral("\"q\", x")});
        // The spy counts requests to return to the main menu; a successful save must emit exactly
        // one.
        QSignalSpy menu(f.data(), &FrmSrt_2::mainMenuRequested);
        openMedia(f);
        f->CmdStart->click();
        // Each timeLine call marks one line's start and end at these clock seconds, in order; the
        // fourth call times the last line and finishes the timing.
        timeLine(f, 1.5, 3.25);
        timeLine(f, 61.25, 64.0);
        timeLine(f, 64.0625, 65.125);
        timeLine(f, 3725.5, 3726.75);
        // Only the finished message has been shown so far; no save dialog opens until CmdFinish is
        // clicked.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kFinishedMessage});

        // The record lacks the last line.
        QCOMPARE(readAll(record()), QByteArray(" 0 \r\n 0 \r\n 1 \r\n 500 \r\n 0 \r\n 0 \r\n 3 \r\n 250 \r\n"
                                               "\xD4\xE7\xC9\xCF\xBA\xC3\r\n"
                                               " 0 \r\n 1 \r\n 1 \r\n 250 \r\n 0 \r\n 1 \r\n 4 \r\n 0 \r\n"
                                               "Good morning, everyone\r\n"
                                               " 0 \r\n 1 \r\n 4 \r\n 62 \r\n 0 \r\n 1 \r\n 5 \r\n 125 \r\n"
                                               "\r\n"));

        const QString out = work(QStringLiteral("out.srt"));
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        // The loop keeps the last call of kind save, so the checks below look at the dialog that
        // actually chose the file.
        const DialogCall* save = nullptr;
        for (const DialogCall& c : env->dialogs.calls)
            if (c.kind == QLatin1String("save"))
                save = &c;
        QVERIFY(save);
        QCOMPARE(save->title, QStringLiteral("另存为"));
        // The filter lists five types in order, and the position of the chosen type is the
        // fileType index checked in finishEncoding: 0 is GBK SRT, 1 is UTF-8 SRT.
        QCOMPARE(save->filter, QStringLiteral("SRT字幕文件 GBK (*.srt)|*.srt|SRT字幕文件 UTF-8 (*.srt)|*.srt|"
                                              "WebVTT字幕文件 (*.vtt)|*.vtt|LRC歌词文件 (*.lrc)|*.lrc|"
                                              "ASS字幕文件 (*.ass)|*.ass"));
        // The save dialog is shown without cancelError, so a cancel comes back as an empty name
        // (as in saveCancelled), not as an error.
        QVERIFY(!save->cancelError);

        // The numbers are entry counters, not indexes. For example, 3725.5 s is 1 h, 2 min and 5.5
        // s, giving 01:02:05,500, and 64.0625 s gives 00:01:04,062. An empty line still gets its
        // entry, with a blank text line.
        QCOMPARE(readAll(out), QByteArray("1\r\n00:00:01,500 --> 00:00:03,250\r\n\xD4\xE7\xC9\xCF\xBA\xC3\r\n\r\n"
                                          "2\r\n00:01:01,250 --> 00:01:04,000\r\nGood morning, everyone\r\n\r\n"
                                          "3\r\n00:01:04,062 --> 00:01:05,125\r\n\r\n\r\n"
                                          "4\r\n01:02:05,500 --> 01:02:06,750\r\n\"q\", x\r\n\r\n"));
        // After a successful save the record file is removed, so the next visit does not find old
        // marks.
        QVERIFY(!QFile::exists(record()));
        QCOMPARE(env->dialogs.messageTexts().last(), QStringLiteral("保存成功！"));
        QCOMPARE(lastMessage()->icon, MsgIcon::Information);
        QCOMPARE(lastMessage()->buttons, MsgButtons::Ok);
        QCOMPARE(menu.count(), 1);
        // Deferred deletes run here; the guarded pointer becomes null only if the form scheduled
        // its own deletion.
        flushDeletes();
        QVERIFY(f.isNull());
    }

    // Entry numbers have no leading zeros.
    void tenEntries()
    {
        // numbered(10) gives lines whose texts are l1 to l10, as the expected output shows.
        FrmSrt_2* f = load(numbered(10));
        for (int i = 1; i <= 9; ++i) {
            // The clock is set to i seconds, and F9 then F10 mark the start and end at the same
            // moment, so each entry's start equals its end.
            clock(f, i);
            hotkeys(f, {kVkF9, kVkF10});
        }
        // The tenth line is marked by calling MarkStart and MarkEnd directly instead of through
        // the hotkeys; either path must finish the timing.
        clock(f, 9.5);
        f->MarkStart();
        f->MarkEnd();
        QVERIFY(f->timingFinished());
        const QString out = work(QStringLiteral("ten.srt"));
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        const QByteArray bytes = readAll(out);
        QVERIFY(bytes.startsWith("1\r\n00:00:01,000 --> 00:00:01,000\r\nl1\r\n\r\n2\r\n"));
        // The tenth entry is written as 10, with no padding to the width of any other counter.
        QVERIFY(bytes.endsWith("\r\n10\r\n00:00:09,500 --> 00:00:09,500\r\nl10\r\n\r\n"));
    }

    void overwriteQuestion()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        timeLine(f, 1.0, 2.0);
        const QString existing = work(QStringLiteral("old.srt"));
        const QString fresh = work(QStringLiteral("new.srt"));
        writeAll(existing, "old");
        // Clearing the recorded calls makes the indexes below count only the dialogs of this
        // finish.
        env->dialogs.calls.clear();

        // No: the dialog again; a cancel then writes nothing.
        env->dialogs.answerSave(existing);
        env->dialogs.answerMessage(MsgResult::No);
        env->dialogs.answerSave(QString());
        f->CmdFinish->click();
        // One click gives three dialogs: save, the overwrite question, then save again after No,
        // whose empty answer cancels.
        QCOMPARE(env->dialogs.calls.size(), size_t(3));
        QCOMPARE(env->dialogs.calls[1].text, QStringLiteral("文件已存在，是否覆盖？"));
        QCOMPARE(env->dialogs.calls[1].icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls[1].buttons, MsgButtons::YesNo);
        QCOMPARE(env->dialogs.calls[2].kind, QStringLiteral("save"));
        QCOMPARE(readAll(existing), QByteArray("old"));
        // A cancel after No leaves the form open, and the existing file keeps its old bytes.
        QVERIFY(f->isVisible());

        // No, then a new name: written there without a question.
        env->dialogs.answerSave(existing);
        env->dialogs.answerMessage(MsgResult::No);
        // The fresh name does not exist, so no question is asked and only two queued answers are
        // used.
        env->dialogs.answerSave(fresh);
        f->CmdFinish->click();
        QCOMPARE(readAll(existing), QByteArray("old"));
        QCOMPARE(readAll(fresh), QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"));
    }

    // The save dialog starts on the remembered code page; the type chosen
    // there is remembered and decides the bytes of the file.
    void finishEncoding_data()
    {
        const QByteArray head("1\r\n00:00:01,500 --> 00:00:03,250\r\n");
        const QByteArray gbk = head + QByteArray::fromHex("D4E7C9CFBAC3") + "\r\n\r\n"; // 早上好
        const QByteArray utf8 = head + QByteArray::fromHex("E697A9E4B88AE5A5BD") + "\r\n\r\n";
        QTest::addColumn<SrtEncoding>("remembered");
        // For example, with GBK remembered the dialog starts on index 0. Answering 1 picks UTF-8,
        // so the file gets the UTF-8 bytes and the setting becomes Utf8.
        QTest::addColumn<int>("answered"); // -1: the type the dialog started on
        QTest::addColumn<int>("offered");
        QTest::addColumn<SrtEncoding>("stored");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("GBK remembered and kept") << SrtEncoding::Gbk << -1 << 0 << SrtEncoding::Gbk << gbk;
        QTest::newRow("UTF-8 remembered and kept") << SrtEncoding::Utf8 << -1 << 1 << SrtEncoding::Utf8 << utf8;
        QTest::newRow("GBK remembered, UTF-8 chosen") << SrtEncoding::Gbk << 1 << 0 << SrtEncoding::Utf8 << utf8;
        QTest::newRow("UTF-8 remembered, GBK chosen") << SrtEncoding::Utf8 << 0 << 1 << SrtEncoding::Gbk << gbk;
    }

    void finishEncoding()
    {
        QFETCH(SrtEncoding, remembered);
        QFETCH(int, answered);
        QFETCH(int, offered);
        QFETCH(SrtEncoding, stored);
        QFETCH(QByteArray, written);
        // The remembered encoding is set before load, so the form reads it when the save dialog is
        // built.
        env->settings.encoding = remembered;
        FrmSrt_2* f = load({QStringLiteral("早上好")});
        timeLine(f, 1.5, 3.25);
        env->dialogs.calls.clear();
        const QString out = work(QStringLiteral("out.srt"));
        // The second argument is the file type index the fake dialog reports back; -1 leaves the
        // type the dialog started on.
        env->dialogs.answerSave(out, answered);
        f->CmdFinish->click();
        QCOMPARE(env->dialogs.calls.at(0).kind, QStringLiteral("save"));
        QCOMPARE(env->dialogs.calls.at(0).fileType, offered);
        QCOMPARE(readAll(out), written);
        // The chosen type is written back to the settings, so the next save dialog starts on it.
        QCOMPARE(env->settings.encoding, stored);
    }

    // Shown again after "No" to the overwrite question, the dialog starts on
    // the type chosen the first time; a cancel then keeps that choice.
    void finishAskedAgainKeepsType()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        timeLine(f, 1.0, 2.0);
        const QString existing = work(QStringLiteral("old.srt"));
        writeAll(existing, "old");
        env->dialogs.calls.clear();
        // The first dialog starts on index 0, the default code page here. The answer changes it to
        // 1 before the overwrite question is declined.
        env->dialogs.answerSave(existing, 1);
        env->dialogs.answerMessage(MsgResult::No);
        env->dialogs.answerSave(QString());
        f->CmdFinish->click();
        QCOMPARE(env->dialogs.calls.size(), size_t(3));
        QCOMPARE(env->dialogs.calls[0].fileType, 0);
        QCOMPARE(env->dialogs.calls[2].kind, QStringLiteral("save"));
        // The repeated dialog starts on index 1, the type taken from the first answer, not on the
        // remembered setting.
        QCOMPARE(env->dialogs.calls[2].fileType, 1);
        // The UTF-8 choice is stored even though the save was then cancelled and nothing was
        // written.
        QCOMPARE(env->settings.encoding, SrtEncoding::Utf8);
        QCOMPARE(readAll(existing), QByteArray("old"));
    }

    // Where the desktop put other keys in place of F9/F10 (a Wayland
    // portal), the form says which, under the mark buttons; it follows
    // what the key reader reports while the form is open.
    void desktopMarkKeys_data()
    {
        QTest::addColumn<QString>("f9");
        QTest::addColumn<QString>("f10");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("shown"); // empty: the note is hidden
        const QString none;
        // An empty report, a report of exactly F9 or F10, and a lowercase f9 all count as the
        // asked keys, so the note stays hidden.
        QTest::newRow("nothing reported") << none << none << none << none;
        QTest::newRow("F9 and F10 as asked") << "F9"
                                             << "F10" << none << none;
        QTest::newRow("f9 in small letters") << "f9" << none << none << none;
        QTest::newRow("start key replaced") << "Ctrl+M"
                                            << "F10" << none << QStringLiteral("本句开始键：Ctrl+M");
        QTest::newRow("end key replaced") << none << "Shift+F10" << none << QStringLiteral("本句结束键：Shift+F10");
        QTest::newRow("both replaced") << "Ctrl+M"
                                       << "Ctrl+N" << none << QStringLiteral("本句开始键：Ctrl+M　本句结束键：Ctrl+N");
        // A name such as <b>M</b> must appear literally; the test also checks that the label uses
        // plain text, so it is never read as rich text.
        QTest::newRow("a name that looks like markup")
            << "<b>M</b>" << none << none << QStringLiteral("本句开始键：<b>M</b>");
        // When the key reader gives a notice and no triggers, the notice text itself is shown
        // unchanged.
        QTest::newRow("desktop gives no global keys")
            << none << none << PortalKeyState::kOwnWindowsOnly << PortalKeyState::kOwnWindowsOnly;
    }

    void desktopMarkKeys()
    {
        QFETCH(QString, f9);
        QFETCH(QString, f10);
        QFETCH(QString, notice);
        QFETCH(QString, shown);
        FrmSrt_2* f = load({QStringLiteral("a")});
        // The note starts hidden after load, before any key report has been polled.
        QVERIFY(f->LblMarkKeys->isHidden());
        // triggers maps each virtual key to the name the desktop reports for it; an empty name
        // means nothing was reported.
        env->keys.triggers = {{kVkF9, f9}, {kVkF10, f10}};
        env->keys.noticeText = notice;
        // pollMarkKeys is called directly, so the test does not wait for whatever timer drives it
        // in use.
        f->pollMarkKeys();
        QCOMPARE(f->LblMarkKeys->isVisible(), !shown.isEmpty());
        if (!shown.isEmpty()) {
            QCOMPARE(f->LblMarkKeys->text(), shown);
            QCOMPARE(f->LblMarkKeys->textFormat(), Qt::PlainText);
        }
        // The desktop takes its keys back (the portal went away).
        env->keys.triggers.clear();
        env->keys.noticeText.clear();
        f->pollMarkKeys();
        QVERIFY(f->LblMarkKeys->isHidden());
    }

    // The note lies under the mark buttons and covers no control shown at
    // the designed size.
    void desktopMarkKeysPlace()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        openMedia(f);
        env->keys.triggers = {{kVkF9, QStringLiteral("Ctrl+M")}, {kVkF10, QStringLiteral("Ctrl+N")}};
        f->pollMarkKeys();
        const QRect note = f->LblMarkKeys->geometry();
        // The expected rectangle is given in twips and converted by twipsRect, so it is checked at
        // the designed size.
        QCOMPARE(note, twipsRect(2280, 4935, 4815, 195));
        // The note must start at or below the bottom of CmdAdd and begin no further right than
        // CmdAdd's left edge.
        QVERIFY(note.top() >= f->CmdAdd->geometry().bottom() && note.left() <= f->CmdAdd->geometry().left());
        for (QWidget* w : f->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // The note itself, Image1 and hidden widgets are skipped; every other direct child
            // must not overlap the note.
            if (w == f->LblMarkKeys || w == f->Image1 || w->isHidden())
                continue;
            QVERIFY2(!w->geometry().intersects(note), qPrintable(w->objectName()));
        }
    }

    void overwriteYes()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        timeLine(f, 1.0, 2.0);
        const QString existing = work(QStringLiteral("old.srt"));
        // The old content is longer than the new entry. The exact match below shows the file was
        // truncated, with no old tail left after the new bytes.
        writeAll(existing, "old content that is longer than the new one, much longer indeed");
        env->dialogs.answerSave(existing);
        env->dialogs.answerMessage(MsgResult::Yes);
        f->CmdFinish->click();
        QCOMPARE(readAll(existing), QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"));
        QCOMPARE(env->dialogs.messageTexts().last(), QStringLiteral("保存成功！"));
    }

    // The media dialog opens where media was last chosen (by either
    // workflow), both times it comes, and a choice moves that folder.
    void mediaDialogStartsInLastMediaFolder_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("nothing chosen yet") << QString();
        QTest::newRow("chosen earlier") << QStringLiteral("/films");
    }

    void mediaDialogStartsInLastMediaFolder()
    {
        QFETCH(QString, before);
        FrmSrt_2* f = load({QStringLiteral("a")});
        // The remembered media folder is set after load, so the form must read it each time the
        // dialog opens rather than once at start.
        env->lastFolders.media = before;
        // A nullopt answer gives no file, and the form shows the open dialog again; a single click
        // therefore makes two open calls.
        env->dialogs.answerOpen(std::nullopt);
        env->dialogs.answerOpen(QStringLiteral("/other/影片/clip.mp4"));
        f->CmdOpenMedia->click();
        QCOMPARE(env->dialogs.calls.size(), size_t(2));
        for (const DialogCall& c : env->dialogs.calls) {
            QCOMPARE(c.kind, QStringLiteral("open"));
            // Both dialogs start in the same folder, because the first answer chose nothing and
            // did not move it.
            QCOMPARE(c.startFolder, before);
            QVERIFY(c.proposedName.isEmpty());
        }
        // The folder of the chosen file becomes the remembered media folder, without the file
        // name.
        QCOMPARE(env->lastFolders.media, QStringLiteral("/other/影片"));
        QCOMPARE(f->MediaPath, QStringLiteral("/other/影片/clip.mp4"));
    }

    // The save dialog opens in the media's folder and proposes the media's
    // name as an SRT file.
    void finishDialogStartsBesideMedia_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("proposed");
        // Only the last extension is replaced, so clip.final.mp4 is proposed as clip.final.srt in
        // the media's folder.
        QTest::newRow("video") << "/films/影片/clip.final.mp4"
                               << "/films/影片"
                               << "clip.final.srt";
        QTest::newRow("no extension") << "/films/clip"
                                      << "/films"
                                      << "clip.srt";
        // With no media opened the dialog gets an empty start folder and name, not the remembered
        // media folder.
        QTest::newRow("no media opened") << ""
                                         << ""
                                         << "";
    }

    void finishDialogStartsBesideMedia()
    {
        QFETCH(QString, media);
        QFETCH(QString, folder);
        QFETCH(QString, proposed);
        FrmSrt_2* f = load({QStringLiteral("a")});
        // A different remembered folder proves the save dialog follows the opened media, not the
        // last media folder.
        env->lastFolders.media = QStringLiteral("/elsewhere");
        if (!media.isEmpty()) {
            openMedia(f, media);
            f->CmdStart->click();
        }
        timeLine(f, 1.0, 2.0);
        env->dialogs.calls.clear();
        // The empty answer cancels, so only the dialog's arguments are checked and nothing is
        // written.
        env->dialogs.answerSave(QString());
        f->CmdFinish->click();
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        QCOMPARE(env->dialogs.calls[0].kind, QStringLiteral("save"));
        QCOMPARE(env->dialogs.calls[0].startFolder, folder);
        QCOMPARE(env->dialogs.calls[0].proposedName, proposed);
    }

    // A typed name without an extension is saved as an SRT file, and the
    // overwrite question is about that file; any typed extension stays.
    void typedNameGetsSrtExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("existing");
        QTest::newRow("bare name") << "clip"
                                   << "clip.srt" << false;
        QTest::newRow("bare name of an existing SRT: asked") << "old"
                                                             << "old.srt" << true;
        QTest::newRow("own extension") << "clip.srt"
                                       << "clip.srt" << false;
        QTest::newRow("other extension") << "clip.txt"
                                         << "clip.txt" << false;
        // A bare srt gets the extension like any other name and is saved as srt.srt, not refused
        // as a work file.
        QTest::newRow("work file stem") << "srt"
                                        << "srt.srt" << false;
    }

    void typedNameGetsSrtExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(bool, existing);
        FrmSrt_2* f = load({QStringLiteral("a")});
        timeLine(f, 1.0, 2.0);
        // Only the existing row creates the .srt file first, so only that row's save asks the
        // overwrite question and needs a queued Yes.
        if (existing)
            writeAll(work(saved), "old");
        env->dialogs.calls.clear();
        env->dialogs.answerSave(work(typed));
        if (existing)
            env->dialogs.answerMessage(MsgResult::Yes);
        f->CmdFinish->click();
        QCOMPARE(readAll(work(saved)), QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"));
        // When the extension was added, no file under the typed name is created.
        if (typed != saved)
            QVERIFY(!QFile::exists(work(typed)));
        QStringList said;
        if (existing)
            said << QStringLiteral("文件已存在，是否覆盖？");
        said << QStringLiteral("保存成功！");
        QCOMPARE(env->dialogs.messageTexts(), said);
    }

    void workFileRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        // makesrt2.tmp is the record itself and already exists from the timing, so the test does
        // not write it again.
        QTest::newRow("makesrt2.tmp, the record") << "makesrt2.tmp" << true;
        QTest::newRow("srt.tmp") << "srt.tmp" << true;
        QTest::newRow("makesrt.sav") << "makesrt.sav" << true;
        // The absent rows show that a work file name is refused even when no such file is on disk.
        QTest::newRow("makesrt.tmp, not on disk") << "makesrt.tmp" << false;
        QTest::newRow("makesrt.sav, not on disk") << "makesrt.sav" << false;
    }

    // A work file is refused before the overwrite question; the save dialog
    // comes again as after 否, and every file stays as it was.
    void workFileRefused()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        FrmSrt_2* f = load({QStringLiteral("a"), QStringLiteral("b")});
        timeLine(f, 1.0, 2.0);
        timeLine(f, 3.0, 4.0);
        const QString dest = work(name);
        // Work files other than the record get known bytes, so the check after the refusal can
        // show they were not touched.
        if (name != QLatin1String("makesrt2.tmp") && exists)
            writeAll(dest, "work file\r\n");
        QCOMPARE(QFile::exists(dest), exists);
        const QByteArray before = readAll(dest);
        const QByteArray recordBefore = readAll(record());
        env->dialogs.calls.clear();
        env->dialogs.answerSave(dest);
        env->dialogs.answerSave(QString());
        f->CmdFinish->click();
        // One click gives three calls: save, the refusal box with only Ok, and save again, whose
        // empty answer cancels.
        QCOMPARE(env->dialogs.calls.size(), size_t(3));
        QCOMPARE(env->dialogs.calls[0].kind, QStringLiteral("save"));
        QCOMPARE(env->dialogs.calls[1].text, QStringLiteral("不能覆盖程序的工作文件，请另选文件名！"));
        QCOMPARE(env->dialogs.calls[1].icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls[1].buttons, MsgButtons::Ok);
        QCOMPARE(env->dialogs.calls[1].title, QStringLiteral("Velmora"));
        QCOMPARE(env->dialogs.calls[2].kind, QStringLiteral("save"));
        QCOMPARE(QFile::exists(dest), exists);
        QCOMPARE(readAll(dest), before);
        // Neither the chosen file nor the record changes, so a refused name costs no marks.
        QCOMPARE(readAll(record()), recordBefore);
        QVERIFY(f->isVisible());
        QVERIFY(f->CmdFinish->isEnabled());

        // Then a name of the user's own is saved as usual.
        const QString out = work(QStringLiteral("out.srt"));
        // The work file name is refused again, and the next queued answer then saves to out.srt in
        // the same click.
        env->dialogs.answerSave(dest);
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        QCOMPARE(readAll(out), QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"
                                          "2\r\n00:00:03,000 --> 00:00:04,000\r\nb\r\n\r\n"));
        QCOMPARE(env->dialogs.messageTexts().last(), QStringLiteral("保存成功！"));
    }

    void saveFailure_data()
    {
        QTest::addColumn<bool>("directory");
        QTest::newRow("destination is a folder") << true;
        QTest::newRow("folder does not exist") << false;
    }

    // A failed write is reported and loses nothing.
    void saveFailure()
    {
        QFETCH(bool, directory);
        QPointer<FrmSrt_2> f = load({QStringLiteral("a"), QStringLiteral("b")});
        QSignalSpy menu(f.data(), &FrmSrt_2::mainMenuRequested);
        timeLine(f, 1.0, 2.0);
        timeLine(f, 3.0, 4.0);
        const QByteArray recordBefore = readAll(record());
        QVERIFY(!recordBefore.isEmpty());
        // The missing subfolder makes the open fail. In the other row, mkpath creates a folder
        // named folder.srt, so the destination is a directory.
        QString dest = work(QStringLiteral("missing/out.srt"));
        if (directory) {
            dest = work(QStringLiteral("folder.srt"));
            QVERIFY(QDir().mkpath(dest));
        }
        env->dialogs.calls.clear();
        env->dialogs.answerSave(dest);
        f->CmdFinish->click();
        // Only the disk error is shown; with the recorded calls cleared, no success message
        // follows.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("磁盘写入错误!")});
        QCOMPARE(lastMessage()->icon, MsgIcon::Exclamation);
        QCOMPARE(lastMessage()->buttons, MsgButtons::Ok);
        flushDeletes();
        // The form survives the failure and no menu request is sent, so the timing can be saved
        // again.
        QVERIFY(f);
        QVERIFY(f->isVisible());
        QCOMPARE(menu.count(), 0);
        QCOMPARE(readAll(record()), recordBefore);
        QCOMPARE(lines(f), (QStringList{"a", "b"}));
        // LineTimes is indexed from 1 here, so index 2 is the second line, whose end mark was set
        // at 4.0 seconds.
        QCOMPARE(f->timing.LineTimes[2].end, timingSplit(4.0));
        QVERIFY(f->CmdFinish->isEnabled());

        // Another try to a good place works.
        const QString good = work(QStringLiteral("good.srt"));
        env->dialogs.answerSave(good);
        f->CmdFinish->click();
        QCOMPARE(readAll(good), QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"
                                           "2\r\n00:00:03,000 --> 00:00:04,000\r\nb\r\n\r\n"));
        // The retry to a good file emits the menu request exactly once, for the successful save.
        QCOMPARE(menu.count(), 1);
    }

    void saveCancelled()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        timeLine(f, 1.0, 2.0);
        env->dialogs.answerSave(QString());
        f->CmdFinish->click();
        QVERIFY(f->isVisible());
        // A cancelled save dialog adds no message, so only the finished message is recorded.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kFinishedMessage});
    }

    // A record that cannot be rewritten is said at its first failure in a
    // visit; the mark is kept and the timing goes on without further boxes.
    void recordWriteFailureSaidOncePerVisit()
    {
        const QString diskError = QStringLiteral("磁盘写入错误!");
        // A directory at the record's path makes every rewrite of the record fail while timing.
        QVERIFY(QDir().mkpath(record()));
        QPointer<FrmSrt_2> f = load(numbered(4));
        timeLine(f, 1.0, 2.0);
        QCOMPARE(env->dialogs.messageTexts(), QStringList{diskError});
        QCOMPARE(lastMessage()->icon, MsgIcon::Exclamation);
        QCOMPARE(lastMessage()->buttons, MsgButtons::Ok);
        QCOMPARE(lastMessage()->title, QStringLiteral("Velmora"));
        // The mark is still applied in memory: one line is done, the current line moves to 2, and
        // Label2 shows the next text.
        QCOMPARE(f->timing.DoneCount, qint64(1));
        QCOMPARE(f->timing.CurrentLine, qint64(2));
        QCOMPARE(f->timing.LineTimes[1].end, timingSplit(2.0));
        QCOMPARE(f->Label2->text(), QStringLiteral("l2"));
        QVERIFY(f->CmdAdd->isEnabled());
        // After a failed write, CmdAdd is enabled and CmdAdd2 is not.
        QVERIFY(!f->CmdAdd2->isEnabled());

        // Later failures of the same visit stay silent.
        timeLine(f, 3.0, 4.0);
        timeLine(f, 5.0, 6.0);
        // Two more failed rewrites add no box; the failure is reported only once per visit.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{diskError});
        QCOMPARE(f->timing.DoneCount, qint64(3));
        QCOMPARE(f->timing.LineTimes[3].end, timingSplit(6.0));

        // A new visit says it again (leaving first gives up the unsaved marks).
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(f->close());
        flushDeletes();
        QVERIFY(f.isNull());
        f = load(numbered(3));
        timeLine(f, 1.0, 2.0);
        // The second visit reports the error anew, after the discard question from leaving the
        // first.
        QCOMPARE(env->dialogs.messageTexts(), (QStringList{diskError, kDiscardQuestion, diskError}));
    }

    void closeReturnsWithoutQuestion()
    {
        QPointer<FrmSrt_2> f = load(numbered(3));
        QSignalSpy menu(f.data(), &FrmSrt_2::mainMenuRequested);
        timeLine(f, 1.0, 2.0);
        // Despite the test's name, closing with marks asks the discard question; Yes lets the form
        // close.
        env->dialogs.answerMessage(MsgResult::Yes); // the unsaved marks are given up
        QVERIFY(f->close());
        QCOMPARE(menu.count(), 1);
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kDiscardQuestion});
        // Closing stops both timers, so no callback reaches the form after it is deleted.
        QVERIFY(!f->Timer2->isActive());
        QVERIFY(!f->Timer_Hotkey->isActive());
        flushDeletes();
        QVERIFY(f.isNull());
        // Giving up the marks does not delete the record file.
        QVERIFY(QFile::exists(record()));
    }

    void leaving_data()
    {
        QTest::addColumn<int>("marks");
        // Empty: closing asks nothing.
        QTest::addColumn<QString>("question");
        QTest::addColumn<MsgResult>("answer");
        // kDiscardTextQuestion is used when no end mark exists; kDiscardQuestion when at least one
        // line has both marks.
        const QString lines = kDiscardTextQuestion;
        const QString marks = kDiscardQuestion;
        QTest::newRow("no marks, yes") << int(NoMarks) << lines << MsgResult::Yes;
        QTest::newRow("no marks, no") << int(NoMarks) << lines << MsgResult::No;
        QTest::newRow("a start mark only, yes") << int(StartOnly) << lines << MsgResult::Yes;
        QTest::newRow("a start mark only, no") << int(StartOnly) << lines << MsgResult::No;
        QTest::newRow("marks, yes") << int(Marked) << marks << MsgResult::Yes;
        QTest::newRow("marks, no") << int(Marked) << marks << MsgResult::No;
        QTest::newRow("one line finished, yes") << int(OneLineFinished) << marks << MsgResult::Yes;
        QTest::newRow("one line finished, no") << int(OneLineFinished) << marks << MsgResult::No;
        QTest::newRow("finished, no") << int(Finished) << marks << MsgResult::No;
        QTest::newRow("save failed, yes") << int(SaveFailed) << marks << MsgResult::Yes;
        QTest::newRow("save failed, no") << int(SaveFailed) << marks << MsgResult::No;
        // After a successful save, the form closes itself and no question is expected.
        QTest::newRow("saved") << int(Saved) << QString() << MsgResult::Yes;
    }

    // Closing with lines or end marks that no file holds asks first (makesrt.tmp
    // is gone once the form has loaded); Enter keeps the work, and No leaves
    // the form exactly as it was.
    void leaving()
    {
        QFETCH(int, marks);
        QFETCH(QString, question);
        const bool asked = !question.isEmpty();
        QFETCH(MsgResult, answer);

        // OneLineFinished loads a single line, so timing it finishes the timing; every other case
        // uses three lines.
        QPointer<FrmSrt_2> f = load(marks == OneLineFinished ? QStringList{QStringLiteral("a")} : numbered(3));
        QSignalSpy menu(f.data(), &FrmSrt_2::mainMenuRequested);
        openMedia(f);
        f->CmdStart->click();
        // StartOnly presses F9 once at 1 s, so a start mark exists but no end mark, and closing
        // asks the text question.
        if (marks == StartOnly) {
            clock(f, 1.0);
            f9(f);
        } else if (marks != NoMarks) {
            timeLine(f, 1.0, 2.0);
            // Finished, SaveFailed and Saved time all three lines. Marked and OneLineFinished stop
            // after the first timeLine.
            if (marks != Marked && marks != OneLineFinished) {
                timeLine(f, 3.0, 4.0);
                timeLine(f, 5.0, 6.0);
            }
        }
        if (marks == SaveFailed || marks == Saved) {
            // A missing folder makes the SaveFailed save fail; Saved writes out.srt.
            const QString dest = work(marks == Saved ? QStringLiteral("out.srt") : QStringLiteral("missing/out.srt"));
            env->dialogs.answerSave(dest);
            f->CmdFinish->click();
        }
        if (marks == Saved) {
            // The save itself closes the form, without a question.
            flushDeletes();
            QVERIFY(f.isNull());
            QCOMPARE(menu.count(), 1);
            QVERIFY(!env->dialogs.messageTexts().contains(kDiscardQuestion));
            return;
        }

        // The state is copied before close, so after No the test can show that nothing changed:
        // line, count, label, clock and player calls.
        const qint64 current = f->timing.CurrentLine;
        const qint64 done = f->timing.DoneCount;
        const QString shown = f->Label2->text();
        const bool clockOn = f->Timer1->isActive();
        const QStringList playerCalls = player()->calls;
        env->dialogs.calls.clear();
        // An answer is queued only when a question is expected; the fake then has nothing to give
        // an unexpected box.
        if (asked)
            env->dialogs.answerMessage(answer);

        // close returns whether the form accepted closing; No must refuse it.
        const bool closed = f->close();

        if (!asked) {
            QVERIFY(closed);
            QVERIFY(env->dialogs.calls.empty());
            QCOMPARE(menu.count(), 1);
            return;
        }
        QCOMPARE(env->dialogs.messageTexts(), QStringList{question});
        const DialogCall* asking = lastMessage();
        QCOMPARE(asking->icon, MsgIcon::Exclamation);
        QCOMPARE(asking->buttons, MsgButtons::YesNo);
        QCOMPARE(asking->title, QStringLiteral("Velmora"));
        // The default button is No, so pressing Enter keeps the work.
        QCOMPARE(asking->defaultButton, MsgDefault::No);
        if (answer == MsgResult::Yes) {
            QVERIFY(closed);
            QCOMPARE(menu.count(), 1);
            flushDeletes();
            QVERIFY(f.isNull());
            return;
        }
        QVERIFY(!closed);
        flushDeletes();
        QVERIFY(f);
        QVERIFY(f->isVisible());
        QCOMPARE(menu.count(), 0);
        QCOMPARE(f->timing.CurrentLine, current);
        QCOMPARE(f->timing.DoneCount, done);
        QCOMPARE(f->Label2->text(), shown);
        QCOMPARE(f->Timer1->isActive(), clockOn);
        // After No both timers are still running, so the form keeps working exactly as before the
        // close attempt.
        QVERIFY(f->Timer2->isActive());
        QVERIFY(f->Timer_Hotkey->isActive());
        QCOMPARE(player()->calls, playerCalls);

        // Asked again on the next close, and Yes then lets it go.
        env->dialogs.answerMessage(MsgResult::Yes);
        // The refusal is not remembered: the next close asks again, and Yes sends the single menu
        // request.
        QVERIFY(f->close());
        QCOMPARE(env->dialogs.messageTexts(), (QStringList{question, question}));
        QCOMPARE(menu.count(), 1);
    }

    // Leaving the program while timing reaches this form as a quit request:
    // the same question, and No keeps the program running.
    void quitRequestAsks()
    {
        QPointer<FrmSrt_2> f = load(numbered(3));
        timeLine(f, 1.0, 2.0);
        env->dialogs.answerMessage(MsgResult::No);
        // The quit event is sent to the application object, not to the form, yet it still brings
        // up the form's discard question.
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kDiscardQuestion});
        flushDeletes();
        // No keeps the form alive and visible after deferred deletes have run.
        QVERIFY(f);
        QVERIFY(f->isVisible());

        env->dialogs.answerMessage(MsgResult::Yes);
        // The same event object is sent again. With Yes queued, the form is deleted after
        // flushDeletes.
        QCoreApplication::sendEvent(qApp, &quit);
        flushDeletes();
        QVERIFY(f.isNull());
        QCOMPARE(env->dialogs.messageTexts(), (QStringList{kDiscardQuestion, kDiscardQuestion}));
    }
};

// QTEST_MAIN creates the application object needed by the widget forms and runs every private slot
// as a test.
QTEST_MAIN(TestFrmSrt2)
#include "test_frmsrt2.moc"
