// The review form with fakes: opening a file and its media, playing an entry
// with its lead-in, re-marking it with F9/F10, nudges, problems, undo and
// redo, saving, the unsaved-close question, and the main menu's way in with
// the recovery of a review that was never saved.
#include "app/frmmain.h"
#include "app/navigator.h"
#include "tests/review/frmreviewtest.h"

using namespace velmora;
using namespace velmora::test;

Q_DECLARE_METATYPE(velmora::MsgResult)
Q_DECLARE_METATYPE(velmora::ShiftScope)

class TestFrmReview : public FrmReviewTest {
    Q_OBJECT

private slots:
    void init() { startFormTest(); }
    void cleanup()
    {
        closeForm();
        endFormTest();
    }

    void opensWithEveryEntryInTheTable()
    {
        FrmReview* f = open();
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("校对字幕 - film.srt"));
        QStringList headers;
        for (int c = 0; c < f->model->columnCount(); ++c)
            headers << f->model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"序号", "开始", "结束", "时长", "字数", "字/秒", "间隔", "文本", "问题"}));
        QCOMPARE(f->model->rowCount(), 3);
        QCOMPARE(cell(f, 0, ReviewTableModel::StartColumn), QStringLiteral("00:00:01,000"));
        QCOMPARE(cell(f, 1, ReviewTableModel::ProblemsColumn), QStringLiteral("每秒10.0字，超过9字"));
        QVERIFY(cell(f, 0, ReviewTableModel::ProblemsColumn).isEmpty());
        // The media beside it opened by itself, without a dialog.
        QCOMPARE(player()->url(), QDir(dir()).filePath(QStringLiteral("film.mp4")));
        QVERIFY(env->dialogs.calls.empty());
        QVERIFY(f->CmdPlay->isEnabled());
        // Every control has a name a person would say.
        for (QWidget* w : f->findChildren<QWidget*>())
            if ((qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w)) && w->isVisibleTo(f))
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        QCOMPARE(f->TblEntries->accessibleName(), QStringLiteral("字幕条目"));
    }

    void refusesWhatIsNoSrt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("不是SRT字幕文件！");
        QTest::newRow("plain text") << QByteArray("hello\r\nworld\r\n") << QStringLiteral("不是SRT字幕文件！");
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\xFF\xFE", 5) << QStringLiteral("不是SRT字幕文件！");
    }

    void refusesWhatIsNoSrt()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QVERIFY(!open(bytes));
        QCOMPARE(env->dialogs.messageTexts(), QStringList{message});
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Exclamation);
    }

    void unreadableBlocksAreCountedAndKept()
    {
        FrmReview* f = open("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n2\r\nsoon\r\nb\r\n\r\n"
                            "3\r\n00:00:03,000 --> 00:00:04,000\r\nc\r\n\r\n");
        QVERIFY(f);
        f->reportUnreadable();
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("有1处无法识别，已在表中标出")});
        QCOMPARE(f->model->rowCount(), 3);
        QVERIFY(cell(f, 1, ReviewTableModel::ProblemsColumn).contains(QStringLiteral("无法识别的时间")));
    }

    // Without media beside it the usual dialog asks; a cancel leaves a table
    // without a player, where editing and saving still work.
    void withoutMediaTheTableStillWorks()
    {
        env->dialogs.answerOpen(QString());
        FrmReview* f = open(kThree, QStringLiteral("film.srt"), false);
        QVERIFY(f);
        QCOMPARE(env->dialogs.calls.front().title, QStringLiteral("打开音、视频文件"));
        QVERIFY(!f->CmdPlay->isEnabled());
        QVERIFY(!f->ChkWaveform->isEnabled());
        f->selectRow(0);
        f->CmdEndLater->click();
        QCOMPARE(f->document.entry(0).endMs, qint64(3100));
        f->CmdSave->click();
        QVERIFY(readAll(dir() + QStringLiteral("/film.srt")).contains("00:00:01,000 --> 00:00:03,100"));
    }

    // 播放本条 plays from a second before the start to a second after the
    // end, and stops there; 循环 goes round instead.
    void playsTheEntryWithItsLeadIn()
    {
        FrmReview* f = open();
        f->selectRow(1);
        player()->calls.clear();
        f->CmdPlay->click();
        QCOMPARE(player()->calls, (QStringList{QStringLiteral("seek:3"), QStringLiteral("play")}));
        QCOMPARE(f->playedRow(), qsizetype(1));
        player()->position = 4.5;
        f->playbackTick();
        QVERIFY(player()->playing);
        QVERIFY(f->model->data(f->model->index(1, 0), ReviewTableModel::PlayingRole).toBool());
        // Shown in bold while it plays.
        QVERIFY(f->model->data(f->model->index(1, ReviewTableModel::TextColumn), Qt::FontRole).value<QFont>().bold());
        QVERIFY(!f->model->data(f->model->index(0, ReviewTableModel::TextColumn), Qt::FontRole).value<QFont>().bold());
        player()->position = 6.0;
        f->playbackTick();
        QVERIFY(!player()->playing);

        f->ChkLoop->setChecked(true);
        f->CmdPlay->click();
        player()->position = 6.05;
        player()->calls.clear();
        f->playbackTick();
        QVERIFY(player()->playing);
        QCOMPARE(player()->calls, QStringList{QStringLiteral("seek:3")});
    }

    // While the entry plays, F9 sets its start and F10 its end at the
    // player's position; F10 moves on to the next entry. A press marks once.
    // A re-mark takes the media's time at the key-down, however late the
    // key-down reaches the form.
    void remarksAtTheKeysOwnTime()
    {
        FrmReview* f = open();
        f->selectRow(0);
        f->CmdPlay->click();
        const qint64 base = steadyNowMs();
        player()->timeline = [base](qint64 at) { return 1.0 + double(at - base) / 1000; };
        player()->position = 1.5;
        env->keys.press(kVkF9, base + 234);
        QCOMPARE(f->document.entry(0).startMs, qint64(1234));
        env->keys.press(kVkF10, base + 1750);
        QCOMPARE(f->document.entry(0).endMs, qint64(2750));
    }

    void remarksWhilePlaying()
    {
        FrmReview* f = open();
        f->selectRow(0);
        f->CmdPlay->click();
        player()->position = 1.234;
        keys({kVkF9});
        player()->position = 1.5;
        keys({kVkF9}); // still held: no second mark
        QCOMPARE(f->document.entry(0).startMs, qint64(1234));
        keys({});
        player()->position = 2.75;
        keys({kVkF10});
        QCOMPARE(f->document.entry(0).endMs, qint64(2750));
        QCOMPARE(f->selectedRow(), qsizetype(1));
        QCOMPARE(f->playedRow(), qsizetype(1));
        keys({});
        // One undo step each, and undo goes back to where the user was.
        QCOMPARE(f->document.undoStack()->count(), 2);
        f->CmdUndo->click();
        QCOMPARE(f->document.entry(0).endMs, qint64(3000));
        QCOMPARE(f->selectedRow(), qsizetype(0));
        f->CmdRedo->click();
        QCOMPARE(f->document.entry(0).endMs, qint64(2750));
        QCOMPARE(f->selectedRow(), qsizetype(1));
    }

    void remarkRefusals_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("at");
        QTest::addColumn<bool>("playing");
        QTest::newRow("start after the end") << kVkF9 << 3.5 << true;
        QTest::newRow("start at the end") << kVkF9 << 3.0 << true;
        QTest::newRow("end before the start") << kVkF10 << 0.5 << true;
        QTest::newRow("not playing") << kVkF9 << 1.5 << false;
    }

    void remarkRefusals()
    {
        QFETCH(int, key);
        QFETCH(double, at);
        QFETCH(bool, playing);
        FrmReview* f = open();
        f->selectRow(0);
        if (playing)
            f->CmdPlay->click();
        player()->position = at;
        keys({key});
        QCOMPARE(f->document.entry(0).startMs, qint64(1000));
        QCOMPARE(f->document.entry(0).endMs, qint64(3000));
        QCOMPARE(f->document.undoStack()->count(), 0);
        QCOMPARE(f->selectedRow(), qsizetype(0));
    }

    void nudgesMoveTheSelectedEntry()
    {
        FrmReview* f = open();
        f->selectRow(2);
        f->CmdStartEarlier->click();
        f->CmdStartEarlier->click();
        f->CmdEndLater->click();
        QCOMPARE(f->document.entry(2).startMs, qint64(5800));
        QCOMPARE(f->document.entry(2).endMs, qint64(8100));
        QCOMPARE(cell(f, 2, ReviewTableModel::StartColumn), QStringLiteral("00:00:05,800"));
        // Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo.
        QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f->document.entry(2).endMs, qint64(8000));
        QTest::keyClick(f, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(f->document.entry(2).endMs, qint64(8100));
        QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f->document.entry(2).endMs, qint64(8100));
    }

    // F8 goes to the next flagged entry and plays it; Shift+F8 back.
    void nextProblemSelectsAndPlays()
    {
        FrmReview* f = open();
        f->selectRow(0);
        QTest::keyClick(f, Qt::Key_F8);
        QCOMPARE(f->selectedRow(), qsizetype(1));
        QVERIFY(player()->playing);
        QTest::keyClick(f, Qt::Key_F8); // the only one: round again to it
        QCOMPARE(f->selectedRow(), qsizetype(1));
        f->selectRow(2);
        QTest::keyClick(f, Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(f->selectedRow(), qsizetype(1));
    }

    // The shortest gap is two frames of the media's own rate; 24 a second
    // for sound alone.
    void gapsCountTheMediasFrames_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<QString>("problem");
        QTest::newRow("sound only") << 0.0 << QStringLiteral("间隔0.040秒，少于0.083秒");
        QTest::newRow("25 frames a second") << 25.0 << QStringLiteral("间隔0.040秒，少于0.080秒");
        QTest::newRow("60 frames a second") << 60.0 << QString();
    }

    void gapsCountTheMediasFrames()
    {
        QFETCH(double, fps);
        QFETCH(QString, problem);
        FrmReview* f = open("1\r\n00:00:01,000 --> 00:00:02,960\r\n第一句\r\n\r\n"
                            "2\r\n00:00:03,000 --> 00:00:05,000\r\n第二句\r\n\r\n");
        player()->fps = fps;
        f->playbackTick();
        QCOMPARE(cell(f, 0, ReviewTableModel::ProblemsColumn), problem);
    }

    // A time typed into its cell is stored; one that does not read is not.
    void typedTimesAndTexts()
    {
        FrmReview* f = open();
        QVERIFY(f->model->setData(f->model->index(0, ReviewTableModel::EndColumn), QStringLiteral("00:00:03,500")));
        QCOMPARE(f->document.entry(0).endMs, qint64(3500));
        QVERIFY(!f->model->setData(f->model->index(0, ReviewTableModel::EndColumn), QStringLiteral("3 and a half")));
        QCOMPARE(f->document.entry(0).endMs, qint64(3500));
        QVERIFY(f->model->setData(f->model->index(2, ReviewTableModel::TextColumn), QStringLiteral("两行\n第二行")));
        QCOMPARE(f->document.entry(2).text, QStringLiteral("两行\n第二行"));
        QCOMPARE(f->windowTitle(), QStringLiteral("校对字幕 - film.srt *"));
    }

    // Saving writes the file in place with the change and the file's own
    // numbers (an edit needs no new ones); the journal goes, and so does the
    // title's mark.
    void saveWritesInPlace()
    {
        const QByteArray odd = QByteArray(kThree).replace("2\r\n00:00:04", "7\r\n00:00:04");
        FrmReview* f = open(odd);
        f->selectRow(0);
        f->CmdEndLater->click();
        QVERIFY(QFile::exists(journal()));
        f->CmdSave->click();
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("保存成功！")});
        const QByteArray saved = readAll(dir() + QStringLiteral("/film.srt"));
        QCOMPARE(saved, QByteArray(odd).replace("00:00:03,000\r\n第一句", "00:00:03,100\r\n第一句"));
        QVERIFY(!QFile::exists(journal()));
        QCOMPARE(f->windowTitle(), QStringLiteral("校对字幕 - film.srt"));
        // Remembered for the next review.
        QCOMPARE(env->settings.value(kLastSrtKey).toString(),
                 QFileInfo(dir() + QStringLiteral("/film.srt")).absoluteFilePath());
    }

    void saveFailureKeepsTheChanges()
    {
        FrmReview* f = open();
        f->selectRow(0);
        f->CmdEndLater->click();
        const QString srt = dir() + QStringLiteral("/film.srt");
        QVERIFY(QFile::remove(srt));
        QVERIFY(QDir().mkdir(srt)); // a folder where the file was: the write fails
        f->CmdSave->click();
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("磁盘写入错误!")});
        QVERIFY(f->document.isModified());
        QVERIFY(QFile::exists(journal()));
    }

    // 显示字幕: what 保存 would write, as UTF-8 in the data folder, handed to
    // the player; after a change it is written and read again within 100 ms;
    // switched off, the player hides it.
    void subtitlesOverTheVideo()
    {
        FrmReview* f = open();
        QVERIFY(f);
        QVERIFY(f->ChkSubtitles->isChecked());
        const QString path = env->folder.file(QStringLiteral("review-subtitles.srt"));
        QCOMPARE(f->subtitlePath(), path);
        QVERIFY(player()->calls.contains(QStringLiteral("subtitles:") + path));
        QVERIFY(player()->subtitlesVisible);
        QByteArray shown = readAll(path);
        QVERIFY(shown.startsWith("\xEF\xBB\xBF"
                                 "1\n00:00:01,000 --> 00:00:03,000\n第一句\n"));
        QCOMPARE(parseSrt(shown).document.entries, f->document.document().entries);

        player()->calls.clear();
        f->document.setText(1, QStringLiteral("改过的一句"));
        // Written at most 100 ms after the first change: a later change in
        // that time does not put it off.
        QVERIFY(f->Timer_Subtitles->isActive());
        QVERIFY(f->Timer_Subtitles->isSingleShot());
        QVERIFY(f->Timer_Subtitles->interval() <= 100);
        const int left = f->Timer_Subtitles->remainingTime();
        QTest::qWait(10);
        f->document.setEnd(0, 2500); // two changes, one write
        QVERIFY(f->Timer_Subtitles->remainingTime() < left);
        QTRY_VERIFY_WITH_TIMEOUT(player()->calls.contains(QStringLiteral("subtitles-reload")), 1000);
        QCOMPARE(player()->calls.count(QStringLiteral("subtitles-reload")), 1);
        shown = readAll(path);
        QVERIFY(shown.contains("改过的一句"));
        QCOMPARE(parseSrt(shown).document.entries, f->document.document().entries);

        f->ChkSubtitles->click();
        QVERIFY(!player()->subtitlesVisible);
        QCOMPARE(env->settings.value(QStringLiteral("review/showSubtitles")).toBool(), false);
        // Hidden: changes wait until they are shown again.
        player()->calls.clear();
        f->document.setText(2, QStringLiteral("隐藏时改的"));
        QTest::qWait(150);
        QVERIFY(!player()->calls.contains(QStringLiteral("subtitles-reload")));
        f->ChkSubtitles->click();
        QVERIFY(player()->subtitlesVisible);
        QVERIFY(readAll(path).contains("隐藏时改的"));
        QVERIFY(player()->calls.contains(QStringLiteral("subtitles-reload")));

        // What 保存 writes is what was shown.
        env->dialogs.answerMessage(MsgResult::Ok);
        f->CmdSave->click();
        QCOMPARE(parseSrt(readAll(dir() + QStringLiteral("/film.srt"))).document.entries,
                 parseSrt(readAll(path)).document.entries);
    }

    // Reaction time: the re-marked starts, measured against the old ones;
    // from ten on, with the median late by more than 60 ms and the spread
    // no wider than that, the offer comes once the playing stops, once.
    void reactionTimeOffer_data()
    {
        QTest::addColumn<int>("remarks");
        QTest::addColumn<bool>("offered");
        QTest::newRow("nine re-marks: none") << 9 << false;
        QTest::newRow("ten re-marks: the median") << 10 << true;
    }

    void reactionTimeOffer()
    {
        QFETCH(int, remarks);
        QFETCH(bool, offered);
        QByteArray srt;
        for (int i = 0; i < 14; ++i)
            srt += QByteArray::number(i + 1) + "\r\n" + formatSrtTime(i * 3000 + 1000).toLatin1() + " --> " +
                   formatSrtTime(i * 3000 + 2500).toLatin1() + "\r\n第" + QByteArray::number(i + 1) + "句\r\n\r\n";
        FrmReview* f = open(srt);
        QVERIFY(f);
        // Each start heard 0.2 to 0.26 s earlier than it was marked.
        const int late[] = {230, 200, 260, 240, 220, 230, 250, 210, 230, 235};
        for (int i = 0; i < remarks; ++i) {
            f->selectRow(i);
            f->CmdPlay->click();
            player()->position = (f->document.entry(i).startMs - late[i]) / 1000.0;
            keys({kVkF9});
            keys({});
        }
        QCOMPARE(f->remarkDifferences().size(), size_t(remarks));
        // Nothing is asked while it plays.
        f->playbackTick();
        QVERIFY(env->dialogs.messageTexts().isEmpty());
        player()->playing = false;
        if (offered)
            env->dialogs.answerMessage(MsgResult::Yes);
        f->playbackTick();
        if (!offered) {
            QVERIFY(env->dialogs.messageTexts().isEmpty());
            return;
        }
        QCOMPARE(env->dialogs.messageTexts(),
                 QStringList{QStringLiteral("您的起始标记平均晚了 0.23 秒，是否把所有未重新标记的起点提前？")});
        // The four entries not re-marked start 0.23 s earlier; the others stay.
        for (int i = 0; i < 14; ++i) {
            const qint64 was = i * 3000 + 1000;
            QCOMPARE(f->document.entry(i).startMs, i < 10 ? was - late[i] : was - 230);
        }
        QCOMPARE(f->document.undoStack()->undoText(), QStringLiteral("起点提前"));
        // Once per file: more re-marks ask nothing again.
        f->selectRow(10);
        f->CmdPlay->click();
        player()->position = 30.5;
        keys({kVkF9});
        keys({});
        player()->playing = false;
        f->playbackTick();
        QCOMPARE(env->dialogs.messageTexts().size(), 1);
    }

    // 保存 saves and leaves (a save that fails stays), 不保存 leaves, 取消
    // stays, as does Enter.
    void unsavedCloseAsks_data()
    {
        QTest::addColumn<MsgResult>("answer");
        QTest::addColumn<bool>("saveFails");
        QTest::newRow("取消 keeps the form") << MsgResult::Cancel << false;
        QTest::newRow("不保存 gives the changes up") << MsgResult::Discard << false;
        QTest::newRow("保存 saves, then leaves") << MsgResult::Save << false;
        QTest::newRow("保存 that fails stays") << MsgResult::Save << true;
    }

    void unsavedCloseAsks()
    {
        QFETCH(MsgResult, answer);
        QFETCH(bool, saveFails);
        FrmReview* f = open();
        QSignalSpy menu(f, &FrmReview::mainMenuRequested);
        f->selectRow(0);
        f->CmdEndLater->click();
        const QString srt = dir() + QStringLiteral("/film.srt");
        if (saveFails) {
            QVERIFY(QFile::remove(srt));
            QVERIFY(QDir().mkdir(srt)); // a folder where the file was: the write fails
        }
        env->dialogs.answerMessage(answer);
        const bool closed = f->close();
        const bool leaves = answer == MsgResult::Discard || (answer == MsgResult::Save && !saveFails);
        QCOMPARE(env->dialogs.messageTexts().value(0), QStringLiteral("校对结果尚未保存，确定要放弃吗？"));
        QCOMPARE(env->dialogs.calls.front().buttons, MsgButtons::SaveDiscardCancel);
        QCOMPARE(env->dialogs.calls.front().defaultButton, MsgDefault::Cancel);
        QCOMPARE(closed, leaves);
        QCOMPARE(menu.count(), leaves ? 1 : 0);
        if (answer == MsgResult::Save)
            QCOMPARE(env->dialogs.messageTexts().value(1), saveFails ? kDiskWriteError : kSaveDone);
        if (answer == MsgResult::Save && !saveFails)
            QVERIFY(readAll(srt).contains("00:00:01,000 --> 00:00:03,100"));
        if (answer == MsgResult::Discard)
            QCOMPARE(readAll(srt), kThree);
        // Left, there is nothing to recover at the next start.
        QCOMPARE(QFile::exists(journal()), !leaves);
        flushDeletes();
    }
};

// The main menu's way in, and a review recovered after the program died.
class TestReviewNavigation : public FormTest {
    Q_OBJECT

private slots:
    void init() { startFormTest(); }
    void cleanup() { endFormTest(); }

    void menuButtonOpensTheChosenFile()
    {
        QDir().mkpath(env->folder.file(QStringLiteral("f")));
        const QString srt = env->folder.file(QStringLiteral("f/talk.srt"));
        writeAll(srt, kThree);
        writeAll(env->folder.file(QStringLiteral("f/talk.wav")), "x");
        env->settings.setValue(kLastSrtKey, srt);
        Navigator nav(env->services);
        nav.onQuit = [] {};
        nav.start();
        QPushButton* b = nav.mainMenu()->CmdReview;
        QCOMPARE(b->text(), QStringLiteral("校对已有的SRT字幕文件"));
        QCOMPARE(b->geometry().size(), nav.mainMenu()->CmdLoad->geometry().size());
        QVERIFY(b->geometry().top() > nav.mainMenu()->CmdLoad->geometry().bottom());
        QVERIFY(b->geometry().bottom() < nav.mainMenu()->CmdAbout->geometry().top());

        env->dialogs.answerOpen(srt);
        b->click();
        const DialogCall& asked = env->dialogs.calls.front();
        QCOMPARE(asked.title, QStringLiteral("打开SRT字幕文件"));
        QCOMPARE(asked.filter, QStringLiteral("所有字幕文件 (*.srt *.vtt *.lrc)|*.srt;*.vtt;*.lrc|"
                                              "SRT字幕文件 (*.srt)|*.srt|WebVTT字幕文件 (*.vtt)|*.vtt|"
                                              "LRC歌词文件 (*.lrc)|*.lrc|所有文件 (*)|*"));
        QCOMPARE(asked.startFolder, QFileInfo(srt).absolutePath());
        QCOMPARE(asked.proposedName, QStringLiteral("talk.srt"));
        auto* review = qobject_cast<FrmReview*>(nav.current());
        QVERIFY(review);
        QVERIFY(!nav.mainMenu()->isVisible());
        QCOMPARE(env->lastPlayer()->url(),
                 QFileInfo(env->folder.file(QStringLiteral("f/talk.wav"))).absoluteFilePath());
        review->discard();
    }

    void recoveryQuestion_data()
    {
        QTest::addColumn<MsgResult>("restore");
        QTest::addColumn<MsgResult>("giveUp"); // to the second question, after 否
        QTest::newRow("restored") << MsgResult::Yes << MsgResult::Ok;
        QTest::newRow("given up") << MsgResult::No << MsgResult::Yes;
        QTest::newRow("kept for later") << MsgResult::No << MsgResult::No;
    }

    void recoveryQuestion()
    {
        QFETCH(MsgResult, restore);
        QFETCH(MsgResult, giveUp);
        QDir().mkpath(env->folder.file(QStringLiteral("f")));
        const QString srt = env->folder.file(QStringLiteral("f/talk.srt"));
        writeAll(srt, kThree);
        writeAll(env->folder.file(QStringLiteral("f/talk.wav")), "x");
        const QString journal = env->folder.file(QStringLiteral("review.journal"));
        {
            // A review whose program died after two changes.
            FrmReview* f = new FrmReview(env->services);
            QVERIFY(f->openFile(srt));
            f->selectRow(1);
            f->CmdEndLater->click();
            f->CmdStartEarlier->click();
            f->discard();
            flushDeletes();
        }
        QVERIFY(QFile::exists(journal));

        env->dialogs.answerMessage(restore);
        if (giveUp != MsgResult::Ok)
            env->dialogs.answerMessage(giveUp);
        Navigator nav(env->services);
        nav.onQuit = [] {};
        nav.start();
        QTest::qWait(20);
        QCOMPARE(env->dialogs.messageTexts().value(0), QStringLiteral("上次的校对尚未保存，是否恢复？"));
        auto* review = qobject_cast<FrmReview*>(nav.current());
        if (restore == MsgResult::Yes) {
            QVERIFY(review);
            QCOMPARE(review->document.entry(1).startMs, qint64(3900));
            QCOMPARE(review->document.entry(1).endMs, qint64(5100));
            QVERIFY(review->document.isModified());
            // The source is untouched until saved.
            QCOMPARE(readAll(srt), kThree);
            review->discard();
            return;
        }
        QVERIFY(!review);
        QCOMPARE(env->dialogs.messageTexts().value(1), QStringLiteral("确定要放弃这些修改吗？"));
        QCOMPARE(env->dialogs.calls.back().defaultButton, MsgDefault::No);
        QCOMPARE(QFile::exists(journal), giveUp == MsgResult::No);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestFrmReview t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestReviewNavigation t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_frmreview.moc"
