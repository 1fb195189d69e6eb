// The timing form with fakes: the jump back and the lines it takes back,
// inserting and deleting lines, the font, and long lines.
#include "tests/timing/frmsrt2test.h"

using namespace velmora;
using namespace velmora::test;

// Registers the two types with QMetaType so that values of them can be held in a QVariant, which
// QTest data columns and QSignalSpy arguments need.
Q_DECLARE_METATYPE(velmora::MsgResult)
Q_DECLARE_METATYPE(velmora::SrtEncoding)

class TestFrmSrt2Lines : public FrmSrt2Test {
    Q_OBJECT

private slots:
    // Runs once, before any form is built, so every form the test functions create starts from the
    // same application font.
    void initTestCase() { QApplication::setFont(formFont(kSong, 9)); }

    // QtTest calls init before every data row of every test function, so each row gets a fresh set
    // of fakes and folder.
    void init() { startFormTest(); }
    // Called after each row, even when a check in the row failed, so the fakes of one row never
    // leak into the next.
    void cleanup() { endFormTest(); }

    // The rows cover the jump of 5 s back from the player's position and which timed lines survive
    // it. Worked example: starts 1, 5, 7.4, 9.8 at 12.3 seek to 7.3; lines starting at 1 and 5 are
    // kept and the other two are taken back. A start of 7.3005 counts as not before 7.3 and is
    // taken back, while 7.2995 counts as before and is kept.
    void jumpBack_data()
    {
        QTest::addColumn<QList<double>>("starts");
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("kept");
        QTest::newRow("example") << QList<double>{1.0, 5.0, 7.4, 9.8} << 12.3 << 2;
        QTest::newRow("start equal to the millisecond") << QList<double>{1.0, 7.3005, 9.0} << 12.3 << 1;
        QTest::newRow("start a millisecond earlier") << QList<double>{1.0, 7.2995, 9.0} << 12.3 << 2;
        QTest::newRow("all earlier") << QList<double>{1.0, 2.0} << 20.0 << 2;
        QTest::newRow("within the first 5 s") << QList<double>{1.0, 2.0} << 3.0 << 0;
        QTest::newRow("from the stop position") << QList<double>{0.5, 2.0} << -1.0 << 0;
        QTest::newRow("nothing timed") << QList<double>{} << 30.0 << 0;
    }

    void jumpBack()
    {
        QFETCH(QList<double>, starts);
        QFETCH(double, position);
        QFETCH(int, kept);
        // Two more lines than the timed ones are loaded: line timed+1 is started by F9 below, and
        // line timed+2 is there so Label3 has a line to show after the jump.
        const int timed = int(starts.size());
        FrmSrt_2* f = load(numbered(timed + 2));
        openMedia(f);
        // Starts playback, so the clock and F9/F10 marks below are taken against a playing player.
        f->CmdStart->click();
        for (double s : starts)
            timeLine(f, s, s + 0.1);
        // The current line's own start is outside the timed lines.
        clock(f, position > 0 ? position : 0.0);
        f9(f);
        // Kept so the check further down can show that the jump leaves this slot's start as it
        // was, even when the line is no longer current.
        const TimeParts ownStart = f->timing.LineTimes[size_t(timed + 1)].start;

        // The fake's position is what the jump is measured from; clearing its calls leaves only
        // the seek that the backward button makes.
        player()->position = position;
        player()->calls.clear();
        f->CmdBackward->click();
        // The seek target is exactly position minus 5 and is passed on even when negative, e.g.
        // 3.0 gives "seek:-2" and -1.0 gives "seek:-6".
        QCOMPARE(player()->calls, QStringList{QStringLiteral("seek:") + QString::number(position - 5)});

        // Kept lines stay done, and the first line taken back becomes current; in the example row
        // DoneCount is 2 and CurrentLine is 3.
        QCOMPARE(f->timing.DoneCount, qint64(kept));
        QCOMPARE(f->timing.CurrentLine, qint64(kept + 1));
        // Kept slots still hold their exact start and end; every slot taken back is reset to empty
        // TimeParts.
        for (int i = 1; i <= timed; ++i) {
            if (i <= kept) {
                QCOMPARE(f->timing.LineTimes[size_t(i)].start, timingSplit(starts[i - 1]));
                QCOMPARE(f->timing.LineTimes[size_t(i)].end, timingSplit(starts[i - 1] + 0.1));
            } else {
                QCOMPARE(f->timing.LineTimes[size_t(i)].start, TimeParts{});
                QCOMPARE(f->timing.LineTimes[size_t(i)].end, TimeParts{});
            }
        }
        // The started line past the timed ones keeps its start, although it lies beyond the new
        // current line.
        QCOMPARE(f->timing.LineTimes[size_t(timed + 1)].start, ownStart);
        // With nothing kept there is no previous line, so Label1 is empty rather than showing a
        // line.
        QCOMPARE(f->Label1->text(), kept == 0 ? QString() : QStringLiteral("l%1").arg(kept));
        QCOMPARE(f->Label2->text(), QStringLiteral("l%1").arg(kept + 1));
        QCOMPARE(f->Label3->text(), QStringLiteral("l%1").arg(kept + 2));
        // Grey means the new current line waits for a start; the jump does not start it.
        QCOMPARE(textColour(f->Label2), kGrey);
        QVERIFY(f->CmdAdd->isEnabled());
        // CmdAdd2 is off, in contrast with endBeforeStartIsRefused, where it is on while a started
        // line waits for its end.
        QVERIFY(!f->CmdAdd2->isEnabled());
        QVERIFY(env->dialogs.calls.size() == 1); // only the media dialog

        // The next end mark records the kept lines only, then the new one.
        timeLine(f, 50.0, 51.0);
        // The new line takes slot kept+1, directly after the kept ones, so no gap is left where
        // lines were taken back.
        QCOMPARE(f->timing.DoneCount, qint64(kept + 1));
        QCOMPARE(f->timing.LineTimes[size_t(kept + 1)].start, timingSplit(50.0));
        // The record is rebuilt from the kept lines: groups for the lines taken back are gone, and
        // the new mark follows the last kept one.
        QByteArray expected;
        for (int i = 1; i <= kept; ++i)
            expected += recordGroup(starts[i - 1], starts[i - 1] + 0.1, QStringLiteral("l%1").arg(i));
        expected += recordGroup(50.0, 51.0, QStringLiteral("l%1").arg(kept + 1));
        QCOMPARE(readAll(record()), expected);
    }

    void secondJumpBackTakesMore()
    {
        FrmSrt_2* f = load(numbered(6));
        for (double s : {1.0, 5.0, 7.4, 9.8})
            timeLine(f, s, s + 0.1);
        player()->position = 12.3;
        // No media is opened here; JumpBack reads the fake's position directly, and the fake's
        // position follows the seek, so the next call starts from 7.3.
        f->JumpBack();
        QCOMPARE(f->timing.DoneCount, qint64(2));
        f->JumpBack(); // at 7.3, now 2.3
        QCOMPARE(f->timing.DoneCount, qint64(1));
        QCOMPARE(f->timing.CurrentLine, qint64(2));
        QCOMPARE(f->timing.LineTimes[2].start, TimeParts{});
        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(1.0));
    }

    // A start taken after a mere seek back (the player's bar, the strip): the
    // lines that start at or after it are taken back first, the last kept
    // line ends no later than it, and the file stays in order.
    void startBeforeTimedLinesTakesThemBack_data()
    {
        // The F9 time, taken after the clock is moved back over lines that are already timed.
        QTest::addColumn<double>("at");
        QTest::addColumn<int>("kept");
        // The loop over rows reads keptEnd as a seconds value; 0 means the kept line's own end of
        // start + 2 is expected.
        QTest::addColumn<double>("keptEnd"); // the last kept line's end; 0: unchanged
        // Lines 1..4 start at 1, 4, 8, 12 and end 2 s later.
        QTest::newRow("inside line 3") << 9.0 << 3 << 9.0;
        QTest::newRow("between lines 2 and 3") << 7.0 << 2 << 0.0;
        // A start equal to the new mark is taken back, the same rule as in jumpBack.
        QTest::newRow("exactly line 3's start") << 8.0 << 2 << 0.0;
        QTest::newRow("a millisecond after line 3's start") << 8.0015 << 3 << 8.0015;
        QTest::newRow("before every line") << 0.5 << 0 << 0.0;
        QTest::newRow("after every line") << 20.0 << 4 << 0.0;
    }

    void startBeforeTimedLinesTakesThemBack()
    {
        QFETCH(double, at);
        QFETCH(int, kept);
        QFETCH(double, keptEnd);
        QPointer<FrmSrt_2> f = load(numbered(6));
        openMedia(f);
        f->CmdStart->click();
        for (double s : {1.0, 4.0, 8.0, 12.0})
            timeLine(f, s, s + 2);
        // Once any line is timed, the back step to step 1 is not offered.
        QVERIFY(!f->CmdBackStep->isEnabled());

        clock(f, at);
        f9(f);

        QCOMPARE(f->timing.DoneCount, qint64(kept));
        QCOMPARE(f->timing.CurrentLine, qint64(kept + 1));
        // The new start goes into the slot that has just become current.
        QCOMPARE(f->timing.LineTimes[size_t(kept + 1)].start, timingSplit(at));
        for (int i = kept + 2; i <= 5; ++i)
            QCOMPARE(f->timing.LineTimes[size_t(i)], LineTime{});
        if (kept > 0)
            QCOMPARE(f->timing.LineTimes[size_t(kept)].end,
                     timingSplit(keptEnd > 0 ? keptEnd : (QList<double>{1, 4, 8, 12}[kept - 1] + 2)));
        // The labels show the line being timed again, started.
        QCOMPARE(f->Label1->text(), kept == 0 ? QString() : QStringLiteral("l%1").arg(kept));
        QCOMPARE(f->Label2->text(), QStringLiteral("l%1").arg(kept + 1));
        QCOMPARE(f->Label3->text(), QStringLiteral("l%1").arg(kept + 2));
        // Black, because F9 has already started the line again; CmdAdd2 being on likewise shows it
        // now waits for its end.
        QCOMPARE(textColour(f->Label2), kBlack);
        QVERIFY(f->CmdAdd2->isEnabled());

        // The record holds the kept lines only, as they now stand.
        QByteArray expected;
        // Only the last kept line can carry a cut end; earlier kept lines keep start + 2.
        for (int i = 1; i <= kept; ++i) {
            const double s = QList<double>{1, 4, 8, 12}[i - 1];
            expected += recordGroup(s, i == kept && keptEnd > 0 ? keptEnd : s + 2, QStringLiteral("l%1").arg(i));
        }
        QCOMPARE(readAll(record()), expected);

        // Timed on to the end, the SRT file is in order without overlap.
        clock(f, at + 0.5);
        f10(f);
        // Times each remaining line one second apart until CurrentLine passes 6, the last loaded
        // line.
        for (double s = at + 1; f->timing.CurrentLine <= 6; s += 1)
            timeLine(f, s, s + 0.5);
        // The fake save dialog answers with this path, so the finish button writes the SRT there.
        const QString out = work(QStringLiteral("out.srt"));
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        // InOrder asks srtProblems for starts in order without overlap; any finding is listed, so
        // an empty list means none was found.
        QCOMPARE(srtProblems(readAll(out), SrtOrder::InOrder), QStringList());
    }

    // An end before the line's start (a seek back between F9 and F10) is
    // refused: the line keeps waiting for its end.
    void endBeforeStartIsRefused()
    {
        FrmSrt_2* f = load(numbered(3));
        openMedia(f);
        f->CmdStart->click();
        clock(f, 5.0);
        f9(f);
        // The clock goes back past the line's start of 5.0, so F10 at 3.0 would give an end before
        // the start.
        clock(f, 3.0);
        f10(f);
        // The refused end leaves the line current with no end, and CmdAdd2 stays on so another F10
        // can still end it.
        QCOMPARE(f->timing.CurrentLine, qint64(1));
        QCOMPARE(f->timing.LineTimes[1].end, TimeParts{});
        QVERIFY(f->CmdAdd2->isEnabled());
        clock(f, 6.0);
        f10(f);
        QCOMPARE(f->timing.CurrentLine, qint64(2));
        QCOMPARE(f->timing.LineTimes[1].end, timingSplit(6.0));
    }

    // 返回上一步 hands the lines, edits included, back to step 1 without a
    // question; it is there only while no line is timed.
    void backStepReturnsTheLines()
    {
        // A QPointer, so that the check at the end can see the form has been destroyed.
        QPointer<FrmSrt_2> f = load(numbered(3));
        QSignalSpy back(f.data(), &FrmSrt_2::backRequested);
        QSignalSpy menu(f.data(), &FrmSrt_2::mainMenuRequested);
        QCOMPARE(f->CmdBackStep->text(), QStringLiteral("返回上一步"));
        // Offered before any line is timed; the loop below checks it overlaps no visible direct
        // child of the form except Image1.
        QVERIFY(f->CmdBackStep->isEnabled());
        // Clear of every designed control.
        for (QWidget* w : f->findChildren<QWidget*>())
            if (w != f->CmdBackStep && w != f->Image1 && w->isVisibleTo(f) && w->parentWidget() == f)
                QVERIFY2(!w->geometry().intersects(f->CmdBackStep->geometry()), qPrintable(w->objectName()));

        env->dialogs.answerPrompt(QStringLiteral("new"));
        f->CmdSrtAdd->click();
        openMedia(f);
        f->CmdStart->click();
        timeLine(f, 1.0, 2.0);
        // Timing one line turns the back step off.
        QVERIFY(!f->CmdBackStep->isEnabled());
        player()->position = 3.0;
        f->JumpBack();
        QVERIFY(f->CmdBackStep->isEnabled());

        env->dialogs.calls.clear();
        f->CmdBackStep->click();
        // The back step asks no question, even though the lines were edited.
        QVERIFY(env->dialogs.calls.empty());
        QCOMPARE(menu.count(), 0);
        QCOMPARE(back.count(), 1);
        // The lines are handed back in their edited form, the inserted line included.
        QCOMPARE(back.at(0).at(0).toStringList(), (QStringList{QStringLiteral("l1"), QStringLiteral("new"),
                                                               QStringLiteral("l2"), QStringLiteral("l3")}));
        flushDeletes();
        // After flushDeletes the pointer is null, so the form has been destroyed after asking to
        // go back.
        QVERIFY(f.isNull());
    }

    // In these rows "<br>" in any letter case alone inserts an empty line; with a trailing blank,
    // or blanks alone, the answer is inserted as it stands.
    void insertion_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("text") << 3 << 1 << "new"
                              << "new";
        QTest::newRow("<br>") << 3 << 1 << "<br>"
                              << "";
        QTest::newRow("<BR>") << 3 << 2 << "<BR>"
                              << "";
        QTest::newRow("<Br>") << 3 << 1 << "<Br>"
                              << "";
        QTest::newRow("<bR>") << 3 << 1 << "<bR>"
                              << "";
        QTest::newRow("br with blank") << 3 << 1 << "<br> "
                                       << "<br> ";
        QTest::newRow("blanks only") << 3 << 1 << "   "
                                     << "   ";
        // Inserted after the last line, just before the end marker.
        QTest::newRow("at the last line") << 3 << 3 << "z"
                                          << "z";
        QTest::newRow("one line") << 1 << 1 << "z"
                                  << "z";
    }

    void insertion()
    {
        QFETCH(int, lineCount);
        QFETCH(int, current);
        QFETCH(QString, answer);
        QFETCH(QString, inserted);
        FrmSrt_2* f = load(numbered(lineCount));
        for (int i = 1; i < current; ++i)
            timeLine(f, i, i + 0.5);
        // A copy of every slot's marks, to check below that the insertion moves none of them.
        const std::vector<LineTime> before = f->timing.LineTimes;
        env->dialogs.answerPrompt(answer);
        f->CmdSrtAdd->click();

        // Exactly one dialog, a prompt with the insert message and the title 请输入字幕.
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        QCOMPARE(env->dialogs.calls[0].kind, QStringLiteral("prompt"));
        QCOMPARE(env->dialogs.calls[0].text, kInsertMessage);
        QCOMPARE(env->dialogs.calls[0].title, QStringLiteral("请输入字幕"));

        // The list is 0-based, so inserting at index current places the answer right after line
        // current; with current 2 the result is l1, l2, new, l3.
        QStringList expected = numbered(lineCount);
        expected.insert(current, inserted);
        QCOMPARE(lines(f), expected);
        QCOMPARE(f->timing.LineCount, qint64(lineCount + 1));
        // LineTexts is 1-based with the end marker after the last line, so with one line added the
        // marker sits at lineCount + 2.
        QCOMPARE(f->timing.LineTexts[size_t(lineCount + 2)], kEnd);
        // The insertion does not move the current line or change how many are done.
        QCOMPARE(f->timing.CurrentLine, qint64(current));
        QCOMPARE(f->timing.DoneCount, qint64(current - 1));
        QCOMPARE(f->Label2->text(), QStringLiteral("l%1").arg(current));
        // The inserted line is the next one, so Label3 shows it.
        QCOMPARE(f->Label3->text(), inserted);
        // Marks stay with their slots.
        for (size_t i = 0; i < before.size(); ++i) {
            // Each slot that existed before keeps the marks it held.
            QCOMPARE(f->timing.LineTimes[i].start, before[i].start);
            QCOMPARE(f->timing.LineTimes[i].end, before[i].end);
        }
    }

    // The edit pauses first; a started line keeps its mark and colour.
    void insertionWhilePlayingAfterF9()
    {
        FrmSrt_2* f = load(numbered(3));
        openMedia(f);
        f->CmdStart->click();
        clock(f, 2.0);
        f9(f);
        player()->calls.clear();
        env->dialogs.answerPrompt(QStringLiteral("new"));
        f->CmdSrtAdd->click();
        // The only player call is a pause, and the start button returns with the text 继续.
        QCOMPARE(player()->calls, QStringList{QStringLiteral("pause")});
        QVERIFY(f->CmdStart->isVisibleTo(f));
        QCOMPARE(f->CmdStart->text(), QStringLiteral("继续"));
        // The started line keeps its 2.0 start; it stays black and CmdAdd2 stays on, so F10 can
        // still end it.
        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(2.0));
        QCOMPARE(textColour(f->Label2), kBlack);
        QVERIFY(f->CmdAdd2->isEnabled());
        QCOMPARE(f->Label3->text(), QStringLiteral("new"));
        // The new line is timed next.
        clock(f, 3.0);
        f10(f);
        QCOMPARE(f->Label2->text(), QStringLiteral("new"));
    }

    void insertionCancelledStaysPaused()
    {
        FrmSrt_2* f = load(numbered(3));
        openMedia(f);
        f->CmdStart->click();
        player()->calls.clear();
        // An empty answer to the prompt leaves the lines as they were.
        env->dialogs.answerPrompt(QString());
        f->CmdSrtAdd->click();
        QCOMPARE(lines(f), numbered(3));
        // The pause made before the prompt stays after the cancel; the player is not restarted.
        QCOMPARE(player()->calls, QStringList{QStringLiteral("pause")});
        QVERIFY(!player()->playing);
        QVERIFY(f->CmdStart->isVisibleTo(f));
        QVERIFY(f->CmdPause->isHidden());
    }

    void insertionRefusedAfterFinish()
    {
        FrmSrt_2* f = load(numbered(2));
        openMedia(f);
        f->CmdStart->click();
        // Both lines are timed, so timing is finished before the insert is tried.
        timeLine(f, 1.0, 2.0);
        timeLine(f, 3.0, 4.0);
        env->dialogs.calls.clear();
        player()->calls.clear();
        f->CmdSrtAdd->click();
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        // The insert is refused with this message and an Ok button, and the player is not touched:
        // not even the pause of the other insert tests.
        QCOMPARE(env->dialogs.calls[0].text, QStringLiteral("计时已完成，无法添加字幕"));
        QCOMPARE(env->dialogs.calls[0].icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls[0].buttons, MsgButtons::Ok);
        QCOMPARE(lines(f), numbered(2));
        QCOMPARE(f->timing.LineCount, qint64(2));
        QVERIFY(player()->calls.isEmpty());
        // Label2 still shows the last line and Label3 the end marker.
        QCOMPARE(f->Label2->text(), QStringLiteral("l2"));
        QCOMPARE(f->Label3->text(), kEnd);
    }

    // In these rows deletion is allowed exactly when at least three lines follow the current one:
    // 7 + 3 = 10 allows it with 10 lines, 8 + 3 = 11 does not.
    void deletion_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("10 lines at line 7") << 10 << 7 << true;
        QTest::newRow("10 lines at line 8") << 10 << 8 << false;
        QTest::newRow("10 lines at line 10") << 10 << 10 << false;
        QTest::newRow("4 lines at line 1") << 4 << 1 << true;
        QTest::newRow("3 lines at line 1") << 3 << 1 << false;
        QTest::newRow("one line") << 1 << 1 << false;
        // Loaded as a single empty string, and the refused branch expects numbered(0) as the
        // lines.
        QTest::newRow("no lines") << 0 << 1 << false;
        QTest::newRow("finished") << 3 << 4 << false;
    }

    void deletion()
    {
        QFETCH(int, lineCount);
        QFETCH(int, current);
        QFETCH(bool, allowed);
        FrmSrt_2* f = load(lineCount ? numbered(lineCount) : QStringList{QString()});
        for (int i = 1; i < current; ++i)
            timeLine(f, i, i + 0.5);
        QCOMPARE(f->timing.CurrentLine, qint64(current));
        env->dialogs.calls.clear();
        // The Yes answer is queued only where the question is expected; a refused deletion shows
        // only an Ok message.
        if (allowed)
            env->dialogs.answerMessage(MsgResult::Yes);
        f->CmdSrtDel->click();
        // One dialog either way: the confirmation or the refusal, both with the exclamation icon.
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        const DialogCall& c = env->dialogs.calls[0];
        QCOMPARE(c.icon, MsgIcon::Exclamation);
        if (!allowed) {
            QCOMPARE(c.text, QStringLiteral("无法删除下一行字幕"));
            QCOMPARE(c.buttons, MsgButtons::Ok);
            QCOMPARE(lines(f), numbered(lineCount));
            return;
        }
        QCOMPARE(c.text,
                 QStringLiteral("确定要删除下一行字幕？") + QLatin1Char('\n') + QStringLiteral("l%1").arg(current + 1));
        QCOMPARE(c.buttons, MsgButtons::YesNo);
        QStringList expected = numbered(lineCount);
        // The 0-based index current is line current + 1, the one after the current line.
        expected.removeAt(current);
        QCOMPARE(lines(f), expected);
        QCOMPARE(f->timing.LineCount, qint64(lineCount - 1));
        // The end marker moves down one slot to lineCount.
        QCOMPARE(f->timing.LineTexts[size_t(lineCount)], kEnd);
        QCOMPARE(f->timing.CurrentLine, qint64(current));
        QCOMPARE(f->Label3->text(), QStringLiteral("l%1").arg(current + 2));
    }

    void deletionAnsweredNoAndPauses()
    {
        FrmSrt_2* f = load(numbered(5));
        openMedia(f);
        f->CmdStart->click();
        player()->calls.clear();
        env->dialogs.answerMessage(MsgResult::No);
        f->CmdSrtDel->click();
        // The pause is made before the question, and a No leaves the player paused and the lines
        // unchanged.
        QCOMPARE(player()->calls, QStringList{QStringLiteral("pause")});
        QCOMPARE(lines(f), numbered(5));
        QVERIFY(f->CmdStart->isVisibleTo(f));
    }

    void fontChoice()
    {
        FrmSrt_2* f = load(numbered(3));
        // Underline and strikethrough are chosen too; the checks below show that the labels take
        // only the name, size and bold.
        FontDialogState chosen;
        chosen.fontName = kKai;
        chosen.fontSize = 24;
        chosen.bold = true;
        chosen.italic = false;
        chosen.underline = true;
        chosen.strikethru = true;
        env->dialogs.answerFont(chosen);
        f->CmdFont->click();
        QCOMPARE(env->dialogs.calls.back().kind, QStringLiteral("font"));
        QCOMPARE(env->dialogs.calls.back().text, kHei); // preset from Label2
        for (QLabel* l : {f->Label1, f->Label2, f->Label3}) {
            QCOMPARE(l->font().family(), kKai);
            QCOMPARE(l->font().pointSizeF(), 24.0);
            QVERIFY(l->font().bold());
            QVERIFY(!l->font().italic());
            QVERIFY(!l->font().underline());
            QVERIFY(!l->font().strikeOut());
        }
        // Only the three line labels change: Label4 keeps kHei at 18 and LblNow keeps kSong.
        QCOMPARE(f->Label4->font().family(), kHei);
        QCOMPARE(f->Label4->font().pointSizeF(), 18.0);
        QVERIFY(!f->Label4->font().bold());
        QCOMPARE(f->LblNow->font().family(), kSong);

        // A cancel gives back the preset name and size and the bold the
        // dialog last held: nothing changes.
        env->dialogs.answerFont(std::nullopt);
        f->CmdFont->click();
        QCOMPARE(env->dialogs.calls.back().text, kKai);
        // The stored dialog state keeps size 24 but has underline and strikethrough cleared, as
        // the labels show them, not as they were chosen.
        QCOMPARE(f->CommonDialog3.flags, 259);
        QCOMPARE(f->CommonDialog3.fontSize, 24.0);
        QVERIFY(!f->CommonDialog3.underline);
        QVERIFY(!f->CommonDialog3.strikethru);
        // A cancelled dialog leaves the labels on the font chosen before.
        for (QLabel* l : {f->Label1, f->Label2, f->Label3}) {
            QCOMPARE(l->font().family(), kKai);
            QCOMPARE(l->font().pointSizeF(), 24.0);
            QVERIFY(l->font().bold());
        }

        // The choice survives a resize of the form.
        f->resize(f->width() * 2, f->height() * 2);
        QCOMPARE(f->Label2->font().family(), kKai);
        QCOMPARE(f->Label2->font().pointSizeF(), 24.0);
    }

    void fontCancelAtFirst()
    {
        // A cancel before any choice leaves the labels on their designed font, kHei at 18 and
        // neither bold nor italic.
        FrmSrt_2* f = load(numbered(2));
        env->dialogs.answerFont(std::nullopt);
        f->CmdFont->click();
        for (QLabel* l : {f->Label1, f->Label2, f->Label3}) {
            QCOMPARE(l->font().family(), kHei);
            QCOMPARE(l->font().pointSizeF(), 18.0);
            QVERIFY(!l->font().bold());
            QVERIFY(!l->font().italic());
        }
    }

    // The controls follow the form's size.
    void resizeScalesControls()
    {
        FrmSrt_2* f = load(numbered(2));
        // At the designed size the button sits exactly at its designed place.
        QCOMPARE(f->CmdFinish->geometry(), twipsRect(9360, 4440, 975, 495));
        f->resize(f->width() * 2, f->height() * 2);
        const QRect g = f->CmdFinish->geometry();
        // After doubling the form, x, width and y are each within 2 pixels of double their
        // designed value.
        QVERIFY2(qAbs(g.x() - 2 * px(9360)) <= 2 && qAbs(g.width() - 2 * px(975)) <= 2,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())));
        QVERIFY(qAbs(g.y() - 2 * px(4440)) <= 2);
    }

    // whole: the label shows the full line; chosenSize: it shows it at the chosen 18 points. A
    // 65-character line fits whole only when shrunk; 200 and 300 characters are cut short even so.
    void longLines_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("chosenSize");
        QTest::newRow("short, designed") << 12 << false << true << true;
        QTest::newRow("65 characters, designed") << 65 << false << true << false;
        QTest::newRow("200 characters, designed") << 200 << false << false << false;
        QTest::newRow("50 characters, maximised") << 50 << true << true << true;
        QTest::newRow("65 characters, maximised") << 65 << true << true << false;
        QTest::newRow("300 characters, maximised") << 300 << true << false << false;
    }

    // A long line is shown whole where it can be (smaller if need be),
    // otherwise cut short with the whole line as the tooltip; the text stays
    // inside its label and clear of the arrow, in every label it passes.
    void longLines()
    {
        QFETCH(int, length);
        QFETCH(bool, maximised);
        QFETCH(bool, whole);
        QFETCH(bool, chosenSize);

        const QString line = chineseLine(length);
        FrmSrt_2* f = load({line, QStringLiteral("b"), QStringLiteral("c")});
        if (maximised)
            f->resize(1280, 1024);
        // LabelFont keeps the chosen 18 however long the line is; only the labels' own fonts
        // shrink.
        QCOMPARE(f->LabelFont.pointSizeF(), 18.0);

        auto check = [&](QLabel* l) {
            // labelLine gives the full line even when the label shows a cut version.
            QCOMPARE(f->labelLine(l), line);
            QCOMPARE(l->text() == line, whole);
            QCOMPARE(l->font().pointSizeF() == 18.0, chosenSize);
            // A shrunk line never goes below 9 points, and it keeps the chosen family.
            QVERIFY(l->font().pointSizeF() >= 9);
            QCOMPARE(l->font().family(), f->LabelFont.family());
            if (whole) {
                QVERIFY(l->toolTip().isEmpty());
            } else {
                QCOMPARE(l->toolTip(), line);
                // A cut line ends in an ellipsis, and what comes before it is the start of the
                // full line.
                QVERIFY(l->text().endsWith(QStringLiteral("…")));
                QVERIFY(line.startsWith(l->text().chopped(1)));
            }
            // The drawn text must lie inside the label, stay clear of Label4, and take less than
            // 2.5 line spacings, so at most two lines.
            const QRectF text = textArea(l);
            QVERIFY2(QRectF(l->geometry()).contains(text), qPrintable(l->objectName()));
            QVERIFY2(!text.intersects(QRectF(f->Label4->geometry())), qPrintable(l->objectName()));
            const QFontMetricsF fm(l->font());
            QVERIFY(text.height() < 2.5 * fm.lineSpacing());
        };
        check(f->Label2);
        // The line moves up with an end mark and is fitted there alike.
        timeLine(f, 1.0, 2.0);
        check(f->Label1);
        QCOMPARE(f->Label2->text(), QStringLiteral("b"));
        QCOMPARE(f->Label2->font().pointSizeF(), 18.0);
    }

    // The labels follow the form's size: enlarged, a long line gets back
    // its chosen size; back at the designed size it is smaller again.
    void longLineRefitsOnResize()
    {
        const QString line = chineseLine(50);
        FrmSrt_2* f = load({line, QStringLiteral("b")});
        const QSize designed = f->size();
        // At the designed size a 50-character line is shown below 18 points.
        const double small = f->Label2->font().pointSizeF();
        QVERIFY(small < 18);
        f->resize(1280, 1024);
        // At 1280 by 1024 the same line fits at 18 and still stays clear of Label4.
        QCOMPARE(f->Label2->font().pointSizeF(), 18.0);
        QVERIFY(!textArea(f->Label2).intersects(QRectF(f->Label4->geometry())));
        f->resize(designed);
        // Back at the designed size, it returns to the same smaller size and the line stays whole.
        QCOMPARE(f->Label2->font().pointSizeF(), small);
        QCOMPARE(f->Label2->text(), line);
    }

    // The font dialog starts from, and stores, the chosen font, not the
    // smaller size a long line is shown at.
    void fontChoiceWithLongLine()
    {
        const QString line = chineseLine(65);
        FrmSrt_2* f = load({QStringLiteral("a"), line});
        FontDialogState chosen;
        chosen.fontName = kKai;
        chosen.fontSize = 24;
        env->dialogs.answerFont(chosen);
        f->CmdFont->click();
        // LabelFont stores the chosen 24, while Label3's long line is shown smaller, in the same
        // family and still whole.
        QCOMPARE(f->LabelFont.family(), kKai);
        QCOMPARE(f->LabelFont.pointSizeF(), 24.0);
        QCOMPARE(f->Label2->font().pointSizeF(), 24.0);
        QVERIFY(f->Label3->font().pointSizeF() < 24);
        QCOMPARE(f->Label3->font().family(), kKai);
        QCOMPARE(f->Label3->text(), line);

        env->dialogs.answerFont(std::nullopt);
        f->CmdFont->click();
        // A cancel after the choice keeps 24 both in the dialog state and in LabelFont, not the
        // smaller size Label3 uses.
        QCOMPARE(f->CommonDialog3.fontSize, 24.0);
        QCOMPARE(f->LabelFont.pointSizeF(), 24.0);
        QVERIFY(f->Label3->font().pointSizeF() < 24);
    }

    // A line is text, never markup.
    void linesArePlainText()
    {
        // Markup in a line shows as the characters it is written with; all three labels are set to
        // plain text.
        FrmSrt_2* f = load({QStringLiteral("<b>a</b>")});
        for (QLabel* l : {f->Label1, f->Label2, f->Label3})
            QCOMPARE(l->textFormat(), Qt::PlainText);
        QCOMPARE(f->Label2->text(), QStringLiteral("<b>a</b>"));
    }

    // No fixed ceiling on the number of lines.
    void longList()
    {
        const int n = 6000;
        FrmSrt_2* f = load(numbered(n), false);
        QCOMPARE(f->timing.LineCount, qint64(n));
        env->dialogs.answerPrompt(QStringLiteral("extra"));
        f->CmdSrtAdd->click();
        QCOMPARE(f->timing.LineCount, qint64(n + 1));
        QCOMPARE(f->timing.LineTexts[2], QStringLiteral("extra"));
        QCOMPARE(f->timing.LineTexts[size_t(n + 2)], kEnd);

        // Jump to the last lines as if the rest had been timed.
        f->timing.CurrentLine = n;
        // The counters are set by hand as if every line before n were done; ShowLines then puts
        // the labels in step with them.
        f->timing.DoneCount = n - 1;
        f->ShowLines();
        // After the insertion, slot n holds l5999 and slot n + 1 holds l6000; the two marks finish
        // both.
        timeLine(f, 7000.0, 7001.0);
        QCOMPARE(f->timing.DoneCount, qint64(n));
        timeLine(f, 7002.0, 7003.0);
        QVERIFY(f->timingFinished());
        const QString out = work(QStringLiteral("long.srt"));
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        const QByteArray bytes = readAll(out);
        // The last block is number 6001; 7002 s is 1 h 56 min 42 s, which gives 01:56:42,000.
        QVERIFY(bytes.endsWith("\r\n6001\r\n01:56:42,000 --> 01:56:43,000\r\nl6000\r\n\r\n"));
        // One block ending in a blank line for each of the 6001 lines after the insertion.
        QCOMPARE(bytes.count("\r\n\r\n"), n + 1);
    }
};

// Builds main for this test class; the .moc include that follows is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestFrmSrt2Lines)
#include "test_frmsrt2_lines.moc"
