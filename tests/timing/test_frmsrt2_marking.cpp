// The timing form with fakes: its look and controls, marking with F9/F10,
// the clock and the transport.
#include "tests/timing/frmsrt2test.h"

using namespace velmora;
using namespace velmora::test;

// Tests the second timing step: a form loaded with lines of text, where F9 and F10 (or the buttons
// CmdAdd and CmdAdd2) mark each line's start and end against a media clock, along with the form's
// look, its transport buttons and the files it writes. Every test slot runs between startFormTest
// and endFormTest, so it gets fresh fakes for the player, the dialogs and the key reader, reached
// through env and player(). Helpers such as load, clock, f9, f10, hotkeys, timeLine and openMedia
// drive the form. Assertions then read its public fields (timing, ClockParts, LastPosition,
// MediaPath), its widgets and its output files. Dialog answers are queued before the click that
// shows the dialog and are used in that order, and the two metatype declarations let these enums
// travel through QVariant.
Q_DECLARE_METATYPE(velmora::MsgResult)
Q_DECLARE_METATYPE(velmora::SrtEncoding)

class TestFrmSrt2Marking : public FrmSrt2Test {
    Q_OBJECT

private slots:
    // Runs once before all test functions and sets the application font before any form exists, so
    // widgets without a font of their own inherit this family at 9 points.
    void initTestCase() { QApplication::setFont(formFont(kSong, 9)); }

    // Qt Test calls init before and cleanup after every test function, and again for every data
    // row, so each row starts from fresh fakes and ends with the form torn down.
    void init() { startFormTest(); }
    void cleanup() { endFormTest(); }

    void formLooksAsDesigned()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        QCOMPARE(f->windowTitle(), QStringLiteral("SRT制作 - Step 2"));
        QCOMPARE(f->size(), QSize(693, 342));
        // Differing minimum and maximum sizes mean the form can be resized.
        QVERIFY(f->minimumSize() != f->maximumSize());
        QCOMPARE(f->palette().color(QPalette::Window), QColor(Qt::white));

        // The background picture lies behind every control and overhangs the form.
        QCOMPARE(f->Image1->geometry(), twipsRect(0, 0, 12000, 6915));
        QVERIFY(f->Image1->hasScaledContents());
        QVERIFY(!f->Image1->pixmap().isNull());
        // Qt keeps a parent's child widgets in stacking order with the lowest first. The loop
        // assigns and stops at the first QWidget child, which must be Image1 if it is to lie
        // beneath every control.
        QWidget* bottom = nullptr;
        for (QObject* o : f->children())
            if ((bottom = qobject_cast<QWidget*>(o)))
                break;
        QCOMPARE(bottom, f->Image1);

        // The player's widget sits directly on the form under the player's object name, so
        // findChild by name reaches it like any other control.
        QWidget* placed = f->MediaPlayer1->widget();
        QCOMPARE(fakeOf(f->MediaPlayer1), player());
        QCOMPARE(placed->parentWidget(), f);
        QCOMPARE(placed->geometry(), twipsRect(120, 960, 3375, 3015));
        QCOMPARE(placed->objectName(), QStringLiteral("MediaPlayer1"));

        for (QLabel* l : {f->Label1, f->Label2, f->Label3})
            QCOMPARE(textColour(l), kGrey);
        QCOMPARE(textColour(f->Label4), kRed);
        // With no filled background, every label lets the picture behind it show through.
        for (QLabel* l : {f->Lbl1, f->LblNow, f->Label1, f->Label2, f->Label3, f->Label4})
            QVERIFY(!l->autoFillBackground());
        QVERIFY(f->LblNow->alignment() & Qt::AlignRight);
        for (QLabel* l : {f->Label1, f->Label2, f->Label3, f->Label4})
            QVERIFY(l->alignment() & Qt::AlignHCenter);

        // All three timers tick every 50 ms. Only Timer1, the one playbackStates reads as the
        // clock being on, is stopped at load, while Timer2 and Timer_Hotkey already run.
        QCOMPARE(f->Timer1->interval(), 50);
        QCOMPARE(f->Timer2->interval(), 50);
        QCOMPARE(f->Timer_Hotkey->interval(), 50);
        QVERIFY(!f->Timer1->isActive());
        QVERIFY(f->Timer2->isActive());
        QVERIFY(f->Timer_Hotkey->isActive());
        QCOMPARE(f->Timer1->timerType(), Qt::PreciseTimer);

        QCOMPARE(f->timing.CurrentLine, qint64(1));
        QCOMPARE(f->timing.DoneCount, qint64(0));
        QCOMPARE(f->ClockParts, TimeParts{});
        QCOMPARE(f->LastPosition, 0.0);
        QVERIFY(f->MediaPath.isEmpty());
        QVERIFY(env->dialogs.calls.empty());
    }

    void controlTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("size");
        // The row name serves both as the data tag and as the objectName that controlTable looks
        // the widget up by.
        auto row = [](const char* name, const QString& caption, QRect place, const QString& family, double size) {
            QTest::newRow(name) << QString::fromLatin1(name) << caption << place << family << size;
        };
        row("CmdFont", QStringLiteral("字体设置"), twipsRect(120, 120, 1095, 495), kSong, 10.5);
        row("CmdSrtAdd", QStringLiteral("在当前行后添加字幕"), twipsRect(1320, 120, 2055, 495), kSong, 10.5);
        row("CmdSrtDel", QStringLiteral("删除下一行字幕"), twipsRect(3480, 120, 1695, 495), kSong, 10.5);
        row("CmdBackStep", QStringLiteral("返回上一步"), twipsRect(5280, 120, 1335, 495), kSong, 10.5);
        row("Lbl1", QStringLiteral("当前位置："), twipsRect(7200, 240, 1215, 255), kSong, 12);
        row("LblNow", QStringLiteral("00:00:00.000"), twipsRect(8400, 240, 1575, 255), kSong, 12);
        // Label1, Label2 and Label3 show the previous, current and next line; marking shows them
        // moving down by one after each end mark.
        row("Label1", QString(), twipsRect(3720, 960, 6495, 855), kHei, 18);
        row("Label2", QStringLiteral("a"), twipsRect(3720, 2040, 6495, 855), kHei, 18);
        row("Label3", kEnd, twipsRect(3720, 3120, 6495, 855), kHei, 18);
        row("Label4", QStringLiteral("->"), twipsRect(3600, 2130, 375, 555), kHei, 18);
        row("CmdOpenMedia", QStringLiteral("打开音、视频文件"), twipsRect(120, 4440, 2055, 495), kSong, 10.5);
        row("CmdAdd", QStringLiteral("本句开始F9"), twipsRect(2280, 4440, 1335, 495), kSong, 10.5);
        row("CmdAdd2", QStringLiteral("本句结束F10"), twipsRect(3600, 4440, 1335, 495), kSong, 10.5);
        // CmdStart and CmdPause share one rectangle; playbackStates checks that exactly one of
        // them is shown at a time.
        row("CmdStart", QStringLiteral("开始"), twipsRect(5040, 4440, 975, 495), kSong, 10.5);
        row("CmdPause", QStringLiteral("暂停"), twipsRect(5040, 4440, 975, 495), kSong, 10.5);
        row("CmdStop", QStringLiteral("停止"), twipsRect(6120, 4440, 975, 495), kSong, 10.5);
        row("CmdForward", QStringLiteral("快进5s"), twipsRect(7200, 4440, 975, 495), kSong, 10.5);
        row("CmdBackward", QStringLiteral("快退5s"), twipsRect(8280, 4440, 975, 495), kSong, 10.5);
        row("CmdFinish", QStringLiteral("完成"), twipsRect(9360, 4440, 975, 495), kSong, 10.5);
    }

    void controlTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        QFETCH(QString, family);
        QFETCH(double, size);
        FrmSrt_2* f = load({QStringLiteral("a")});
        // The caption is compared only when the widget is a button or a label; the font family and
        // point size are checked for every row.
        auto* w = f->findChild<QWidget*>(name);
        QVERIFY(w);
        // On failure, placeMismatch builds the message that shows how the drawn place differs from
        // the expected one.
        QVERIFY2(atDrawnPlace(w, place), qPrintable(placeMismatch(w, place)));
        if (auto* b = qobject_cast<QPushButton*>(w))
            QCOMPARE(b->text(), caption);
        if (auto* l = qobject_cast<QLabel*>(w))
            QCOMPARE(l->text(), caption);
        QCOMPARE(w->font().family(), family);
        QCOMPARE(w->font().pointSizeF(), size);
    }

    void loadFoldsLines_data()
    {
        QTest::addColumn<QStringList>("handedOver");
        QTest::addColumn<QStringList>("expected");
        // The rows trace the folding: a run of empty lines inside the text becomes one empty line,
        // leading empties are dropped, a trailing run leaves one empty line, and an all-empty
        // input leaves no lines.
        QTest::newRow("run of empty lines") << QStringList{"a", "", "", "b"} << QStringList{"a", "", "b"};
        QTest::newRow("empty lines at the start") << QStringList{"", "", "a", "b"} << QStringList{"a", "b"};
        QTest::newRow("empty lines at the end") << QStringList{"a", "", ""} << QStringList{"a", ""};
        QTest::newRow("one line") << QStringList{"only"} << QStringList{"only"};
        QTest::newRow("all empty") << QStringList{"", "", ""} << QStringList{};
        QTest::newRow("texts kept as they are")
            << QStringList{" a, \"b\"", "你好", kEnd} << QStringList{" a, \"b\"", QStringLiteral("你好"), kEnd};
    }

    void loadFoldsLines()
    {
        QFETCH(QStringList, handedOver);
        QFETCH(QStringList, expected);
        FrmSrt_2* f = load(handedOver);
        QCOMPARE(f->timing.LineCount, qint64(expected.size()));
        QCOMPARE(lines(f), expected);
        QVERIFY(f->timing.LineTexts[0].isEmpty());
        QCOMPARE(f->timing.LineTexts[size_t(f->timing.LineCount + 1)], kEnd);
        QVERIFY(qint64(f->timing.LineTimes.size()) >= f->timing.LineCount + 2);
        // Loading must not leave makesrt.tmp in the work folder.
        QVERIFY(!QFile::exists(work(QStringLiteral("makesrt.tmp"))));
        QVERIFY(f->Label1->text().isEmpty());
        QCOMPARE(f->Label2->text(), expected.value(0, kEnd));
        // Label3 shows the second line when there are two or more, kEnd when there is exactly one,
        // and stays empty when there are none. For {"only"} this gives kEnd; for the all-empty row
        // it gives an empty text.
        QCOMPARE(f->Label3->text(), expected.size() >= 2 ? expected[1] : expected.size() == 1 ? kEnd : QString());
        QCOMPARE(textColour(f->Label2), kGrey);
    }

    void loadWithoutHandOver()
    {
        // Built directly, without load, no lines are handed over: the line count is zero, Label2
        // shows kEnd and no dialog appears.
        auto* f = new FrmSrt_2(env->services);
        QCOMPARE(f->timing.LineCount, qint64(0));
        QCOMPARE(f->Label2->text(), kEnd);
        QVERIFY(env->dialogs.calls.empty());
    }

    // F9 twice, then F10: the line starts at the second F9; the record of
    // timed lines follows every end mark.
    void marking()
    {
        FrmSrt_2* f = load({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // F10 does nothing before the line has a start.
        clock(f, 0.5);
        // CmdAdd2 is still disabled, so this F10 neither marks nor moves CurrentLine.
        f10(f);
        QCOMPARE(f->timing.CurrentLine, qint64(1));
        QVERIFY(!f->CmdAdd2->isEnabled());

        clock(f, 1.0);
        // The first F9 enables CmdAdd2 and turns the current line black while it is being timed.
        f9(f);
        QVERIFY(f->CmdAdd2->isEnabled());
        QVERIFY(f->CmdAdd->isEnabled());
        QCOMPARE(textColour(f->Label2), kBlack);
        clock(f, 2.0);
        // A second F9 on the same line replaces the start, so the line starts at 2.0 and not at
        // 1.0.
        f9(f);
        clock(f, 3.5);
        f10(f);

        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(2.0));
        QCOMPARE(f->timing.LineTimes[1].end, timingSplit(3.5));
        QCOMPARE(f->timing.CurrentLine, qint64(2));
        QCOMPARE(f->timing.DoneCount, qint64(1));
        QCOMPARE(f->Label1->text(), QStringLiteral("a"));
        QCOMPARE(f->Label2->text(), QStringLiteral("b"));
        QCOMPARE(f->Label3->text(), QStringLiteral("c"));
        QCOMPARE(textColour(f->Label2), kGrey);
        QCOMPARE(textColour(f->Label1), kGrey);
        QVERIFY(f->CmdAdd->isEnabled());
        QVERIFY(!f->CmdAdd2->isEnabled());
        // Each record entry holds eight numbers, the start's hours, minutes, seconds and
        // milliseconds and then the end's, each padded by a space on both sides and ended by CRLF,
        // followed by the text. Here 2.0 gives 0 0 2 0 and 3.5 gives 0 0 3 500.
        QCOMPARE(readAll(record()), QByteArray(" 0 \r\n 0 \r\n 2 \r\n 0 \r\n 0 \r\n 0 \r\n 3 \r\n 500 \r\na\r\n"));

        // 61.25 splits into 0 h 1 min 1 s 250 ms and 3725.5 into 1 h 2 min 5 s 500 ms; the entry
        // is appended after the first. With line c now current, Label3 shows kEnd.
        timeLine(f, 61.25, 3725.5);
        QCOMPARE(readAll(record()), QByteArray(" 0 \r\n 0 \r\n 2 \r\n 0 \r\n 0 \r\n 0 \r\n 3 \r\n 500 \r\na\r\n"
                                               " 0 \r\n 1 \r\n 1 \r\n 250 \r\n 1 \r\n 2 \r\n 5 \r\n 500 \r\nb\r\n"));
        QCOMPARE(f->Label3->text(), kEnd);
        QVERIFY(env->dialogs.calls.empty());
    }

    // Marks taken before the first clock tick are zero.
    void marksBeforeAnyClockAreZero()
    {
        FrmSrt_2* f = load({QStringLiteral("a"), QStringLiteral("b")});
        f9(f);
        f10(f);
        QCOMPARE(f->timing.LineTimes[1].start, TimeParts{});
        QCOMPARE(f->timing.LineTimes[1].end, TimeParts{});
        // With no tick taken, all eight numbers of the entry are zero.
        QCOMPARE(readAll(record()), QByteArray(" 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\na\r\n"));
    }

    void focusMoves()
    {
        // numbered(4) builds four lines, so neither mark reaches the last line here.
        FrmSrt_2* f = load(numbered(4));
        // Before a media file is opened the start button is hidden and takes no focus.
        f9(f);
        // F9 hands the focus to the end button even before any media is opened.
        QCOMPARE(f->focusWidget(), f->CmdAdd2);
        f10(f);
        QVERIFY(f->CmdAdd->isHidden());
        QVERIFY(f->focusWidget() != f->CmdAdd);

        // Once media is open, CmdAdd is shown, so F10 can give the focus back to it.
        openMedia(f);
        f9(f);
        QCOMPARE(f->focusWidget(), f->CmdAdd2);
        f10(f);
        QCOMPARE(f->focusWidget(), f->CmdAdd);
    }

    // Pressed with the keyboard, the transport buttons leave the focus on
    // the next step: 开始 and 暂停 hand it to each other in their shared
    // place, 停止 gives it to 开始, and the last line's end to 完成.
    void focusGoesWhereTheNextStepIs()
    {
        FrmSrt_2* f = load(numbered(1));
        // Waiting for the window to become active makes setFocus and the key clicks below act on
        // real keyboard focus.
        QVERIFY(QTest::qWaitForWindowActive(f));
        openMedia(f);
        // Focuses the button the way Tab would, presses Return on it, and returns whatever holds
        // the focus afterwards.
        const auto press = [f](QPushButton* b) {
            b->setFocus(Qt::TabFocusReason);
            QTest::keyClick(b, Qt::Key_Return);
            return f->focusWidget();
        };
        QCOMPARE(press(f->CmdStart), f->CmdPause);
        QCOMPARE(press(f->CmdPause), f->CmdStart);
        QCOMPARE(press(f->CmdStart), f->CmdPause);
        QCOMPARE(press(f->CmdStop), f->CmdStart);
        QCOMPARE(press(f->CmdStart), f->CmdPause);

        clock(f, 1.0);
        // With a single line, this F9/F10 pair finishes the timing, and the focus moves on to
        // CmdFinish.
        f9(f);
        clock(f, 2.0);
        f10(f);
        QVERIFY(f->timingFinished());
        QCOMPARE(f->focusWidget(), f->CmdFinish);
    }

    // F9 and F10 down together: F10 sees what F9 left and ends the line at
    // once; the next pair times the next line.
    void bothKeysAtOnce()
    {
        FrmSrt_2* f = load(numbered(3));
        clock(f, 5.0);
        // Both keys arrive in one poll. F10 sees the start F9 just set, so the line's start and
        // end are both 5.0, and CurrentLine moves to 2.
        hotkeys(f, {kVkF9, kVkF10});
        QCOMPARE(f->timing.CurrentLine, qint64(2));
        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(5.0));
        QCOMPARE(f->timing.LineTimes[1].end, timingSplit(5.0));
        clock(f, 6.0);
        hotkeys(f, {kVkF9, kVkF10});
        QCOMPARE(f->timing.CurrentLine, qint64(3));
        QCOMPARE(f->timing.LineTimes[2].end, timingSplit(6.0));
        // F10 alone, with its button disabled again, does nothing.
        f10(f);
        QCOMPARE(f->timing.CurrentLine, qint64(3));
    }

    void hotkeysFollowEnabledState()
    {
        // Without media CmdAdd is hidden, but F9 still marks, here at zero because no tick has
        // run.
        FrmSrt_2* f = load(numbered(2));
        QVERIFY(f->CmdAdd->isHidden());
        f9(f);
        QVERIFY(f->CmdAdd2->isEnabled());
        f->CmdAdd->setEnabled(false);
        f->CmdAdd2->setEnabled(false);
        clock(f, 9.0);
        // With both buttons disabled the keys are ignored. The start keeps the zero from the first
        // F9 rather than the 9.0 now on the clock, and CurrentLine stays at 1.
        hotkeys(f, {kVkF9, kVkF10});
        QCOMPARE(f->timing.CurrentLine, qint64(1));
        QCOMPARE(f->timing.LineTimes[1].start, TimeParts{});
    }

    // F9 and F10 mark the media's time at the key-down, not at its arrival
    // nor at the clock's last tick, and the clock shows the mark it took; a
    // held key marks once; a press of the mark button marks at the press.
    void marksAtTheKeysOwnTime()
    {
        FrmSrt_2* f = load({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        openMedia(f);
        f->CmdStart->click();
        const qint64 base = steadyNowMs();
        // The fake maps a steady-clock time in milliseconds to a media position: position = 10 +
        // (at - base) / 1000.
        player()->timeline = [base](qint64 at) { return 10.0 + double(at - base) / 1000; };
        clock(f, 10.5); // the clock's last tick, later than the key

        // The key-down is dated 250 ms before base, so the mark is 10 - 0.25 = 9.75 even though
        // the last tick showed 10.5, and the clock label shows that mark.
        env->keys.press(kVkF9, base - 250);
        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(9.75));
        QCOMPARE(f->LblNow->text(), QStringLiteral("00:00:09.750"));
        // Held: no second mark, however the media moves on.
        env->keys.press(kVkF9, base + 200);
        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(9.75));

        // Dated base + 1250, this key-down gives 10 + 1.25 = 11.25 as the end.
        env->keys.press(kVkF10, base + 1250);
        QCOMPARE(f->timing.LineTimes[1].end, timingSplit(11.25));
        QCOMPARE(f->LblNow->text(), QStringLiteral("00:00:11.250"));
        // Clearing the down set releases every held key, so later presses count as new ones.
        env->keys.down.clear();

        // The button: pressed, then let go 150 ms later; the mark is the press's.
        player()->timeline = [](qint64 at) { return double(at) / 1000; };
        const qint64 before = steadyNowMs();
        QTest::mousePress(f->CmdAdd, Qt::LeftButton);
        const qint64 pressed = steadyNowMs();
        QTest::qWait(150);
        QTest::mouseRelease(f->CmdAdd, Qt::LeftButton);
        const TimeParts& start = f->timing.LineTimes[2].start;
        // The start's parts are put back together into seconds.
        const double mark = start.hours * 3600 + start.minutes * 60 + start.seconds + start.milliseconds / 1000;
        // The mark must fall between the readings just before and just after the press, give or
        // take 1 ms, which rules out the release 150 ms later.
        QVERIFY2(mark >= double(before) / 1000 - 0.001 && mark <= double(pressed) / 1000 + 0.001,
                 qPrintable(QString::number(double(pressed) / 1000 - mark)));
    }

    void oneLineFinishesAtFirstEnd()
    {
        FrmSrt_2* f = load({QStringLiteral("only")});
        QCOMPARE(f->Label3->text(), kEnd);
        openMedia(f);
        f->CmdStart->click();
        // Clearing the calls leaves only those that timing the line makes.
        player()->calls.clear();
        timeLine(f, 1.0, 2.0);

        // Finishing shows exactly one message, with an information icon, an OK button and the
        // title Velmora.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kFinishedMessage});
        QCOMPARE(lastMessage()->icon, MsgIcon::Information);
        QCOMPARE(lastMessage()->buttons, MsgButtons::Ok);
        QCOMPARE(lastMessage()->title, QStringLiteral("Velmora"));
        QCOMPARE(player()->calls, QStringList{QStringLiteral("stop")});
        QVERIFY(f->timingFinished());
        // CurrentLine moves past the only line, yet DoneCount stays 0 and no record file is
        // written for it.
        QCOMPARE(f->timing.CurrentLine, qint64(2));
        QCOMPARE(f->timing.DoneCount, qint64(0));
        QVERIFY(!QFile::exists(record()));
        QCOMPARE(f->Label2->text(), QStringLiteral("only"));
        QCOMPARE(f->Label3->text(), kEnd);
        // The finished line stays on screen in black.
        QCOMPARE(textColour(f->Label2), kBlack);
        QVERIFY(f->CmdFinish->isEnabled());
        QVERIFY(!f->CmdAdd->isEnabled());
        QVERIFY(!f->CmdAdd2->isEnabled());
        // The editing buttons stay usable.
        for (QPushButton* b : {f->CmdFont, f->CmdSrtAdd, f->CmdSrtDel})
            QVERIFY(b->isEnabled());
        // Held keys no longer act.
        hotkeys(f, {kVkF9, kVkF10});
        QCOMPARE(f->timing.CurrentLine, qint64(2));
    }

    void allEmptyLinesGiveEmptyFile()
    {
        // Two empty lines fold to zero lines, so Label2 shows kEnd and Label3 stays empty.
        FrmSrt_2* f = load({QString(), QString()});
        QCOMPARE(f->timing.LineCount, qint64(0));
        QCOMPARE(f->Label2->text(), kEnd);
        QVERIFY(f->Label3->text().isEmpty());
        // On zero lines, the F9/F10 pair is what finishes the timing.
        f9(f);
        f10(f);
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kFinishedMessage});
        QVERIFY(f->CmdFinish->isEnabled());
        const QString out = work(QStringLiteral("empty.srt"));
        // The save answer is queued before the click that asks for the file name; saving zero
        // lines writes an empty file.
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        QVERIFY(QFile::exists(out));
        QCOMPARE(readAll(out), QByteArray());
    }

    // With no lines at all the form waits for the F10 that finishes: until
    // then the follow tick switches states and lines can be inserted.
    void noLinesIsNotFinishedBeforeFirstEnd()
    {
        FrmSrt_2* f = load({QString(), QString()});
        QCOMPARE(f->timing.LineCount, qint64(0));
        // Before the first F10, the mark button is enabled and CmdFinish is not.
        QVERIFY(f->CmdAdd->isEnabled());
        QVERIFY(!f->CmdFinish->isEnabled());
        openMedia(f);
        player()->calls.clear();
        // The player's own controls started it.
        player()->position = 1.0;
        f->FollowTick();
        QCOMPARE(player()->calls, (QStringList{"url:/media/song.mp3", "play"}));
        QVERIFY(f->CmdPause->isVisibleTo(f));

        // The inserted line comes before the end entry and is timed next.
        player()->calls.clear();
        env->dialogs.answerPrompt(QStringLiteral("new"));
        f->CmdSrtAdd->click();
        QCOMPARE(player()->calls, QStringList{QStringLiteral("pause")});
        QCOMPARE(countCalls(QStringLiteral("prompt")), 1);
        QVERIFY(env->dialogs.messageTexts().isEmpty());
        QCOMPARE(lines(f), QStringList{QStringLiteral("new")});
        QCOMPARE(f->timing.LineTexts[2], kEnd);
        QVERIFY(f->Label1->text().isEmpty());
        QCOMPARE(f->Label2->text(), QStringLiteral("new"));
        QCOMPARE(f->Label3->text(), kEnd);

        timeLine(f, 2.0, 3.0);
        QVERIFY(f->timingFinished());
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kFinishedMessage});
        const QString out = work(QStringLiteral("one.srt"));
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        // The saved file numbers the entry 1, writes the times as hh:mm:ss,mmm joined by " --> ",
        // then the text and a blank line, each line ended by CRLF.
        QCOMPARE(readAll(out), QByteArray("1\r\n00:00:02,000 --> 00:00:03,000\r\nnew\r\n\r\n"));
    }

    // "(结束)" as a line's text is just a text.
    void endEntryTextIsTimedLikeAnyLine()
    {
        FrmSrt_2* f = load({QStringLiteral("a"), kEnd, QStringLiteral("b")});
        timeLine(f, 1.0, 2.0);
        QVERIFY(!f->timingFinished());
        QCOMPARE(f->Label2->text(), kEnd);
        QVERIFY(!f->CmdFinish->isEnabled());
        timeLine(f, 3.0, 4.0);
        QVERIFY(!f->timingFinished());
        QCOMPARE(f->Label1->text(), kEnd);
        QCOMPARE(f->Label2->text(), QStringLiteral("b"));
        QCOMPARE(f->Label3->text(), kEnd);
        QVERIFY(env->dialogs.messageTexts().isEmpty());
        // Only the third end mark, on the last real line, finishes the timing and shows the
        // message.
        timeLine(f, 5.0, 6.0);
        QVERIFY(f->timingFinished());
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kFinishedMessage});

        const QString out = work(QStringLiteral("end.srt"));
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        // All three lines are written as numbered entries, the middle one included.
        QCOMPARE(readAll(out), QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"
                                          "2\r\n00:00:03,000 --> 00:00:04,000\r\n(\xBD\xE1\xCA\xF8)\r\n\r\n"
                                          "3\r\n00:00:05,000 --> 00:00:06,000\r\nb\r\n\r\n"));
    }

    void clockTick_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << 0.0 << "00:00:00.000";
        // These rows show that the milliseconds are cut off, not rounded: 0.0055 shows 005, 0.0625
        // shows 062 and 59.9999 shows 59.999, not 01:00.000. 3725.5 is 1 h 2 min 5.5 s.
        QTest::newRow("milliseconds 5") << 0.0055 << "00:00:00.005";
        QTest::newRow("milliseconds 62") << 0.0625 << "00:00:00.062";
        QTest::newRow("just below a second") << 59.9999 << "00:00:59.999";
        QTest::newRow("past an hour") << 3725.5 << "01:02:05.500";
        QTest::newRow("ten hours") << 36000.0 << "10:00:00.000";
    }

    void clockTick()
    {
        QFETCH(double, position);
        QFETCH(QString, shown);
        FrmSrt_2* f = load({QStringLiteral("a")});
        clock(f, position);
        QCOMPARE(f->LblNow->text(), shown);
        QCOMPARE(f->ClockParts, timingSplit(position));
        // -1 shows zero and keeps the parts of the tick before.
        clock(f, -1);
        QCOMPARE(f->LblNow->text(), QStringLiteral("00:00:00.000"));
        QCOMPARE(f->ClockParts, timingSplit(position));
    }

    void playbackStates_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("openShown");
        QTest::addColumn<bool>("addShown");
        QTest::addColumn<bool>("addEnabled");
        QTest::addColumn<bool>("startShown");
        QTest::addColumn<bool>("startEnabled");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("pauseShown");
        QTest::addColumn<bool>("pauseEnabled");
        QTest::addColumn<bool>("stopEnabled");
        QTest::addColumn<bool>("seekEnabled");
        QTest::addColumn<bool>("finishEnabled");
        QTest::addColumn<bool>("clockOn");
        QTest::addColumn<bool>("playing");
        //                                       open   add    addEn  start  startEn caption  pause  pauseEn stop   seek   finish clock  playing
        QTest::newRow("NoMedia") << "" << true << false << true << true << false << "开始" << false << true << false
                                 << false << false << false << false;
        QTest::newRow("Ready") << "o" << false << true << true << true << true << "开始" << false << true << true
                               << true << false << false << false;
        QTest::newRow("Playing") << "os" << false << true << true << false << true << "继续" << true << true << true
                                 << true << false << true << true;
        QTest::newRow("Paused") << "osp" << false << true << true << true << true << "继续" << false << true << true
                                << true << false << true << false;
        QTest::newRow("Continued") << "ospc" << false << true << true << false << true << "继续" << true << true << true
                                   << true << false << true << true;
        QTest::newRow("Stopped") << "osx" << false << true << true << true << true << "开始" << false << true << false
                                 << true << false << true << false;
        QTest::newRow("Stopped from Ready") << "ox" << false << true << true << true << true << "开始" << false << true
                                            << false << true << false << false << false;
        QTest::newRow("Restarted") << "osxs" << false << true << true << false << true << "继续" << true << true << true
                                   << true << false << true << true;
        // Finishing disables marking, the transport and seeking, enables CmdFinish and leaves the
        // player not playing, whether it was playing or paused.
        QTest::newRow("Finished while playing") << "osm" << false << true << false << false << false << "继续" << true
                                                << false << false << false << true << true << false;
        QTest::newRow("Finished while paused") << "ospm" << false << true << false << true << false << "继续" << false
                                               << false << false << false << true << true << false;
        QTest::newRow("Finished without media") << "m" << true << false << false << true << false << "开始" << false
                                                << false << false << false << true << false << false;
    }

    // The playback state lives in the buttons.
    void playbackStates()
    {
        QFETCH(QString, steps);
        // One line means the single m step finishes the timing.
        FrmSrt_2* f = load({QStringLiteral("only")}, false);
        for (QChar step : steps) {
            switch (step.toLatin1()) {
            case 'o':
                openMedia(f);
                break;
            case 's':
                f->CmdStart->click();
                break;
            // A continue is the same click on CmdStart as a start; only the state before the click
            // tells them apart.
            case 'c':
                f->CmdStart->click();
                break;
            case 'p':
                f->CmdPause->click();
                break;
            case 'x':
                f->CmdStop->click();
                break;
            case 'm':
                // Called directly, these skip the keys and buttons and so act even without media.
                f->MarkStart();
                f->MarkEnd();
                break;
            }
        }
        // QTEST compares the value with the current row's column of that name.
        QTEST(f->CmdOpenMedia->isVisibleTo(f), "openShown");
        QVERIFY(f->CmdOpenMedia->isEnabled());
        QTEST(f->CmdAdd->isVisibleTo(f), "addShown");
        QTEST(f->CmdAdd->isEnabled(), "addEnabled");
        QTEST(f->CmdStart->isVisibleTo(f), "startShown");
        QTEST(f->CmdStart->isEnabled(), "startEnabled");
        QTEST(f->CmdStart->text(), "caption");
        QTEST(f->CmdPause->isVisibleTo(f), "pauseShown");
        QTEST(f->CmdPause->isEnabled(), "pauseEnabled");
        QTEST(f->CmdStop->isEnabled(), "stopEnabled");
        QTEST(f->CmdForward->isEnabled(), "seekEnabled");
        QTEST(f->CmdBackward->isEnabled(), "seekEnabled");
        QTEST(f->CmdFinish->isEnabled(), "finishEnabled");
        QTEST(f->Timer1->isActive(), "clockOn");
        QTEST(player()->playing, "playing");
        QVERIFY(f->CmdAdd2->isVisibleTo(f));
        // Exactly one of the two buttons at the shared place is shown.
        QVERIFY(f->CmdStart->isVisibleTo(f) != f->CmdPause->isVisibleTo(f));
        QVERIFY(f->Timer2->isActive());
        QVERIFY(f->Timer_Hotkey->isActive());
    }

    void transportCallsThePlayer()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        // Opening records the path, loads the file into the player and stops it at once.
        openMedia(f, QStringLiteral("/m/a.wav"));
        QCOMPARE(f->MediaPath, QStringLiteral("/m/a.wav"));
        QCOMPARE(player()->calls, (QStringList{"url:/m/a.wav", "stop"}));
        player()->calls.clear();

        // From 开始 the file is loaded again before playing; pausing stores the player's position
        // 8.0 in LastPosition.
        f->CmdStart->click(); // "开始": the file is loaded afresh
        player()->position = 8.0;
        f->CmdPause->click();
        QCOMPARE(f->LastPosition, 8.0);
        f->CmdStart->click(); // "继续": from where it was
        // Forward seeks 5 s ahead of the current position, 8 + 5 = 13.
        f->CmdForward->click();
        QCOMPARE(player()->position, 13.0);
        // Stop resets the clock label to zero and seeks the player to -1 after stopping it.
        f->CmdStop->click();
        QCOMPARE(f->LblNow->text(), QStringLiteral("00:00:00.000"));
        QCOMPARE(player()->position, -1.0);
        QCOMPARE(player()->calls, (QStringList{"url:/m/a.wav", "play", "pause", "play", "seek:13", "stop", "seek:-1"}));
    }

    // A cancel shows the dialog once more; a second cancel changes nothing.
    void openMediaCancels()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        // Two cancels are queued: one click shows the dialog, and the first cancel shows it once
        // more.
        env->dialogs.answerOpen(std::nullopt);
        env->dialogs.answerOpen(std::nullopt);
        f->CmdOpenMedia->click();
        QCOMPARE(countCalls(QStringLiteral("open")), 2);
        for (const DialogCall& c : env->dialogs.calls) {
            // Every open dialog asks for a cancel error, has an empty title and uses the media
            // file filter.
            QVERIFY(c.cancelError);
            QVERIFY(c.title.isEmpty());
            QCOMPARE(c.filter, kMediaFileTypes);
        }
        QVERIFY(f->CmdOpenMedia->isVisibleTo(f));
        QVERIFY(!f->CmdStart->isEnabled());
        QVERIFY(f->MediaPath.isEmpty());
        QVERIFY(player()->calls.isEmpty());

        // A cancel and then a file: this click shows the dialog twice, bringing the total to four,
        // and the file is taken.
        env->dialogs.answerOpen(std::nullopt);
        env->dialogs.answerOpen(QStringLiteral("/m/b.mp4"));
        f->CmdOpenMedia->click();
        QCOMPARE(countCalls(QStringLiteral("open")), 4);
        QCOMPARE(f->MediaPath, QStringLiteral("/m/b.mp4"));
        QVERIFY(f->CmdOpenMedia->isHidden());
        QVERIFY(f->CmdStart->isEnabled());
    }

    void openMediaRefusedFile()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        player()->failOpen = true;
        env->dialogs.answerOpen(QStringLiteral("/m/text.mp3"));
        env->dialogs.answerOpen(QStringLiteral("/m/good.mp3"));
        // The hook clears the failure when the warning appears, so the second file picked after
        // the refusal opens.
        env->dialogs.during = [this](const DialogCall& c) {
            if (c.kind == QLatin1String("message"))
                player()->failOpen = false;
        };
        f->CmdOpenMedia->click();
        // A refused file brings a warning with an exclamation icon and an OK button, then the
        // dialog again.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("非法视频/音频文件!")});
        QCOMPARE(lastMessage()->icon, MsgIcon::Exclamation);
        QCOMPARE(lastMessage()->buttons, MsgButtons::Ok);
        QCOMPARE(countCalls(QStringLiteral("open")), 2);
        QCOMPARE(f->MediaPath, QStringLiteral("/m/good.mp3"));
        QVERIFY(f->CmdStart->isEnabled());

        // Refused, then cancelled twice: everything as before.
        FrmSrt_2* g = load({QStringLiteral("a")});
        env->dialogs.during = nullptr;
        player()->failOpen = true;
        env->dialogs.answerOpen(QStringLiteral("/m/text.mp3"));
        env->dialogs.answerOpen(std::nullopt);
        env->dialogs.answerOpen(std::nullopt);
        g->CmdOpenMedia->click();
        QVERIFY(g->CmdOpenMedia->isVisibleTo(g));
        QVERIFY(g->CmdAdd->isHidden());
        QVERIFY(!g->CmdStart->isEnabled());
        QVERIFY(!g->CmdStop->isEnabled());
        QVERIFY(g->MediaPath.isEmpty());
    }

    // A player that can play nothing has told the user why: the form blames
    // no file and does not ask for another one.
    // The key reader may have to ask the desktop for F9/F10: only while
    // the form lives.
    void marksWithKeysOnlyWhileOpen()
    {
        // keys.marking counts the forms that use the key reader: zero before load, one while the
        // form lives and zero again after discard.
        QCOMPARE(env->keys.marking, 0);
        FrmSrt_2* f = load({QStringLiteral("a")});
        QCOMPARE(env->keys.marking, 1);
        f->discard();
        QCOMPARE(env->keys.marking, 0);
    }

    void openMediaWithoutPlayer()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        // With the player missing, a failed open shows no message and no second dialog; the one
        // queued answer is used and the form keeps no media.
        player()->failOpen = true;
        player()->missing = true;
        env->dialogs.answerOpen(QStringLiteral("/m/song.mp3"));
        f->CmdOpenMedia->click();
        QCOMPARE(env->dialogs.messageTexts(), QStringList{});
        QCOMPARE(countCalls(QStringLiteral("open")), 1);
        QVERIFY(env->dialogs.allAnswersUsed());
        QVERIFY(f->MediaPath.isEmpty());
        QVERIFY(f->CmdOpenMedia->isVisibleTo(f));
        QVERIFY(!f->CmdStart->isEnabled());
    }

    void startOrPauseFailure_data()
    {
        QTest::addColumn<bool>("pauseFails");
        QTest::addColumn<QString>("caption");
        // In the first row playing fails at the first start; in the second, pausing fails after a
        // successful start.
        QTest::newRow("start") << false << "开始";
        QTest::newRow("pause") << true << "继续";
    }

    void startOrPauseFailure()
    {
        QFETCH(bool, pauseFails);
        QFETCH(QString, caption);
        FrmSrt_2* f = load({QStringLiteral("a")});
        openMedia(f);
        if (pauseFails) {
            f->CmdStart->click();
            player()->failPause = true;
        } else {
            player()->failPlay = true;
        }
        // Earlier calls are cleared so the indexes below count from the failing click, and two
        // cancels are queued for the dialog that follows.
        env->dialogs.calls.clear();
        env->dialogs.answerOpen(std::nullopt);
        env->dialogs.answerOpen(std::nullopt);
        (pauseFails ? f->CmdPause : f->CmdStart)->click();
        // Three calls: the warning, then the open dialog, shown once more after the first cancel.
        // The form falls back with CmdStart shown, and its caption is the row's: 开始 when the start
        // failed, 继续 when the pause failed after a start.
        QCOMPARE(env->dialogs.calls.size(), size_t(3));
        QCOMPARE(env->dialogs.calls[0].text, QStringLiteral("非法视频/音频文件!"));
        QCOMPARE(env->dialogs.calls[0].icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls[1].kind, QStringLiteral("open"));
        QVERIFY(f->CmdStart->isVisibleTo(f));
        QVERIFY(f->CmdPause->isHidden());
        QCOMPARE(f->CmdStart->text(), caption);
    }

    void followTick()
    {
        FrmSrt_2* f = load(numbered(3));
        // No media: nothing moves, nothing starts.
        f->FollowTick();
        QVERIFY(player()->calls.isEmpty());

        // Ready: the player's own controls moved the position; the file
        // starts afresh from the beginning.
        openMedia(f);
        player()->calls.clear();
        player()->position = 1.0;
        f->FollowTick();
        QCOMPARE(player()->calls, (QStringList{"url:/media/song.mp3", "play"}));
        QVERIFY(f->CmdPause->isVisibleTo(f));
        QVERIFY(f->Timer1->isActive());
        // A fresh start puts LastPosition back to zero.
        QCOMPARE(f->LastPosition, 0.0);

        // Playing: a moving position is normal.
        player()->calls.clear();
        player()->position = 2.0;
        f->FollowTick();
        QVERIFY(player()->calls.isEmpty());
        // While playing, the follow tick only copies the position into LastPosition.
        QCOMPARE(f->LastPosition, 2.0);

        // Paused, then 5 s forward: playback resumes from the new position.
        player()->position = 10.0;
        f->CmdPause->click();
        // The pause click made the only call; this tick adds none.
        f->FollowTick();
        QCOMPARE(player()->calls, QStringList{QStringLiteral("pause")});
        f->CmdForward->click();
        // Forward seeks to 10 + 5 = 15; the tick sees that the paused position moved and plays
        // from there, so LastPosition becomes 15.
        f->FollowTick();
        QCOMPARE(player()->calls, (QStringList{"pause", "seek:15", "play"}));
        QVERIFY(f->CmdPause->isVisibleTo(f));
        QCOMPARE(f->LastPosition, 15.0);

        // Stopped: the position reads -1 until the next start.
        f->CmdStop->click();
        player()->calls.clear();
        // After a stop the position reads -1, and repeated ticks make no call and leave CmdStart
        // showing 开始.
        f->FollowTick();
        f->FollowTick();
        QVERIFY(player()->calls.isEmpty());
        QVERIFY(f->CmdStart->isVisibleTo(f));
        QCOMPARE(f->CmdStart->text(), QStringLiteral("开始"));
    }

    // After a stop the clock shows zero; F9 takes the parts of the last tick.
    void stopThenF9TakesLastClockValue()
    {
        FrmSrt_2* f = load(numbered(2));
        openMedia(f);
        f->CmdStart->click();
        clock(f, 4.25);
        f->CmdStop->click();
        // The tick after the stop shows zero but keeps the parts of 4.25, as in clockTick's -1
        // case, so F9 marks 4.25.
        f->ClockTick();
        QCOMPARE(f->LblNow->text(), QStringLiteral("00:00:00.000"));
        f9(f);
        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(4.25));
    }

    // The last F10 given while paused stops the player; the follow tick
    // must not take the stop for a move and start playing again.
    void lastEndWhilePausedDoesNotRestart()
    {
        FrmSrt_2* f = load({QStringLiteral("a"), QStringLiteral("b")});
        openMedia(f);
        f->CmdStart->click();
        timeLine(f, 1.0, 2.0);
        clock(f, 3.0);
        f9(f);
        // The pause stores 4.0, then the final F10 stops the player, which the test expects to
        // leave its position at 0.0.
        player()->position = 4.0;
        f->CmdPause->click();
        clock(f, 4.0);
        player()->calls.clear();
        f10(f);
        QVERIFY(f->timingFinished());
        QCOMPARE(player()->position, 0.0);
        // The ticks after the finish must add no call to the single stop and must not start the
        // player again.
        for (int i = 0; i < 3; ++i)
            f->FollowTick();
        QCOMPARE(player()->calls, QStringList{QStringLiteral("stop")});
        QVERIFY(!player()->playing);
        QVERIFY(f->CmdFinish->isEnabled());
        QVERIFY(!f->CmdStart->isEnabled());
    }
};

// QTEST_MAIN provides main, creates the application and runs every private slot; the moc include
// is needed because this Q_OBJECT class is defined in the .cpp file.
QTEST_MAIN(TestFrmSrt2Marking)
#include "test_frmsrt2_marking.moc"
