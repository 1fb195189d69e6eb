// The capture form on its own: marking, the loop, nudges and hotkeys. Ticks
// run directly; the player is a fake whose position the test sets.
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

// Tests the second dictation step, the capture form, on its own, using the load, player, marking
// and looping helpers of FrmLrcMake2Test. The clock, loop and hotkey ticks are called directly
// instead of waiting on timers. Keys go through the environment's fake key reader, and the
// player's position is set by hand before each tick or mark.
class TestFrmLrcMake2 : public FrmLrcMake2Test {
    Q_OBJECT

private slots:
    // The key reader may have to ask the desktop for F9/F10: only while
    // the form lives.
    void marksWithKeysOnlyWhileOpen()
    {
        // With no form loaded the reader's marking count is 0; loading and discarding at once
        // brings it back to 0, and only a live form holds it at 1.
        QCOMPARE(env->keys.marking, 0);
        load()->discard();
        QCOMPARE(env->keys.marking, 0);
        load();
        QCOMPARE(env->keys.marking, 1);
    }

    void init() { startFormTest(); }
    void cleanup() { endFormTest(); }

    // Where the desktop put other keys in place of F9/F10 (a Wayland
    // portal), the form says which, one key a line, above the marks; it
    // follows what the key reader reports while the form is open.
    void desktopMarkKeys_data()
    {
        QTest::addColumn<QString>("f9");
        QTest::addColumn<QString>("f10");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("shown"); // empty: the note is hidden
        // When no key is reported, or F9 and F10 come back as asked, the note stays hidden. Each
        // replaced key adds its own line, so "start key replaced" shows one line. With no global
        // keys at all, the reader's notice text is shown as it stands.
        QTest::newRow("nothing reported") << QString() << QString() << QString() << QString();
        QTest::newRow("F9 and F10 as asked") << "F9"
                                             << "F10" << QString() << QString();
        QTest::newRow("start key replaced") << "Ctrl+M"
                                            << "F10" << QString() << QStringLiteral("本句开始键：Ctrl+M");
        QTest::newRow("both replaced") << "Ctrl+M"
                                       << "Ctrl+N" << QString()
                                       << QStringLiteral("本句开始键：Ctrl+M\n本句结束键：Ctrl+N");
        QTest::newRow("desktop gives no global keys")
            << QString() << QString() << PortalKeyState::kOwnWindowsOnly << PortalKeyState::kOwnWindowsOnly;
    }

    void desktopMarkKeys()
    {
        QFETCH(QString, f9);
        QFETCH(QString, f10);
        QFETCH(QString, notice);
        QFETCH(QString, shown);
        load()->show();
        QVERIFY(form->LblMarkKeys->isHidden());
        // The new report only reaches the form on the next hotkeyTick; until then the note keeps
        // its old state.
        env->keys.triggers = {{kVkF9, f9}, {kVkF10, f10}};
        env->keys.noticeText = notice;
        form->hotkeyTick();
        QCOMPARE(form->LblMarkKeys->isVisible(), !shown.isEmpty());
        if (!shown.isEmpty()) {
            QCOMPARE(form->LblMarkKeys->text(), shown);
            // The label's width must hold the whole text, so a long key name is not cut off.
            QVERIFY(form->LblMarkKeys->sizeHint().width() <= form->LblMarkKeys->width());
        }
        // Clearing the report and ticking again must hide the note: the form follows the reader
        // both ways, not just once.
        env->keys.triggers.clear();
        env->keys.noticeText.clear();
        form->hotkeyTick();
        QVERIFY(form->LblMarkKeys->isHidden());
    }

    // The note covers no control shown at the designed size, and both its
    // lines fit in it.
    void desktopMarkKeysPlace()
    {
        load()->show();
        // Two long key names give the widest two-line note this test checks against the fixed
        // rectangle.
        env->keys.triggers = {{kVkF9, QStringLiteral("Ctrl+Alt+M")}, {kVkF10, QStringLiteral("Ctrl+Alt+N")}};
        form->hotkeyTick();
        const QRect note = form->LblMarkKeys->geometry();
        QCOMPARE(note, twipsRect(1680, 60, 2400, 525));
        QVERIFY(form->LblMarkKeys->sizeHint().width() <= note.width());
        QVERIFY(form->LblMarkKeys->sizeHint().height() <= note.height());
        // Only direct children are checked. Image1 is skipped because it is the backdrop under the
        // whole form, and hidden controls cover nothing.
        for (QWidget* w : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w == form->LblMarkKeys || w == form->Image1 || w->isHidden())
                continue;
            QVERIFY2(!w->geometry().intersects(note), qPrintable(w->objectName()));
        }
    }

    // ---- the form and its controls ----------------------------------------

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("twips");
        // Rectangles are given in twips, as designed, and converted with twipsRect when compared.
        auto row = [](const char* name, const QString& caption, int l, int t, int w, int h) {
            QTest::newRow(name) << QString::fromLatin1(name) << caption << QRect(l, t, w, h);
        };
        row("CmdSave", QStringLiteral("保存进度"), 120, 200, 1455, 495);
        // TxtLrclineIn and TxtLoadFinish start with the texts "none" and "false";
        // formAndInitialState checks that both stay hidden.
        row("TxtLrclineIn", QStringLiteral("none"), 2040, 240, 975, 270);
        row("TxtLoadFinish", QStringLiteral("false"), 3120, 240, 975, 270);
        row("CmdForward4", QStringLiteral("+1s"), 9000, 555, 615, 285);
        row("CmdForward3", QStringLiteral("+0.1s"), 8280, 555, 735, 285);
        row("CmdBack4", QStringLiteral("-0.1s"), 7560, 555, 735, 285);
        row("CmdBack3", QStringLiteral("-1s"), 6960, 555, 615, 285);
        row("CmdForward2", QStringLiteral("+1s"), 6240, 555, 615, 285);
        row("CmdForward1", QStringLiteral("+0.1s"), 5520, 555, 735, 285);
        row("CmdBack2", QStringLiteral("-0.1s"), 4800, 555, 735, 285);
        row("CmdBack1", QStringLiteral("-1s"), 4200, 555, 615, 285);
        row("CmdCancel", QStringLiteral("取消本句"), 6480, 4560, 1455, 615);
        row("CmdNext", QStringLiteral("全部制作完成 进入下一步"), 8040, 5400, 1575, 735);
        row("CmdLyricOK", QStringLiteral("本句完成"), 8160, 4560, 1455, 615);
        // An empty caption means the control's text is read as empty, or its type is not one of
        // those read below.
        row("TxtLyric", QString(), 4440, 2040, 5175, 2415);
        row("CmdEnd", QStringLiteral("本句结束F10"), 8640, 1440, 975, 495);
        row("CmdStart", QStringLiteral("本句开始 F9"), 5880, 1440, 975, 495);
        row("TxtEnd", QStringLiteral("00:00:00.000"), 6960, 885, 2655, 480);
        row("TxtStart", QStringLiteral("00:00:00.000"), 4200, 885, 2655, 480);
        row("MediaPlayer1", QString(), 120, 840, 3975, 4095);
        row("LblTip1", QStringLiteral("提示：字幕中出现的逗号请使用全角逗号"), 4440, 4680, 1935, 495);
        row("LblTip2",
            QStringLiteral(
                "操作说明：当视频播放到某一行字幕开始时，单击“本句开始”；当该句字幕结束时，单击“本句结束”。软件会自动"
                "重复播放该段视频，您在此时只需要录入字幕内容即可。录入完成后，单击“本句完成”按钮，进行下一句字幕"
                "的制作。"),
            240, 5340, 7695, 735);
        row("LblEndTip", QStringLiteral("本句终止时间"), 7080, 1560, 1695, 255);
        row("LblStartTip", QStringLiteral("本句起始时间"), 4320, 1560, 1695, 255);
        row("LblTime", QStringLiteral("00:00:00.000"), 7920, 180, 1695, 255);
        row("LblTimeTip", QStringLiteral("当前位置："), 6480, 180, 1215, 255);
        row("Image1", QString(), 0, 0, 9750, 6495);
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);
        load();
        auto* w = form->findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        // atDrawnPlace compares the control with the designed rectangle; placeMismatch only builds
        // the failure message.
        QVERIFY2(atDrawnPlace(w, twipsRect(twips)), qPrintable(placeMismatch(w, twipsRect(twips))));
        // The caption is read according to the widget's type. Any other type, such as the media
        // player or the image, leaves the text empty.
        QString text;
        if (auto* b = qobject_cast<QPushButton*>(w))
            text = b->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            text = e->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            text = p->toPlainText();
        QCOMPARE(text, caption);
    }

    void formAndInitialState()
    {
        load();
        QCOMPARE(form->windowTitle(), QStringLiteral("SRT字幕边听边做 - Step 2"));
        QCOMPARE(form->size(), QSize(px(9735), px(6315)));
        // The maximum width must exceed the current width, so the window can be resized and
        // maximized.
        QVERIFY2(form->maximumWidth() > form->width(), "the capture form is sizable");
        QVERIFY(form->windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(form->TxtLrclineIn->isHidden());
        QVERIFY(form->TxtLoadFinish->isHidden());
        // A new form starts in Marking, with both marks at zero, no entries and no forward exit.
        QVERIFY(marking());
        QCOMPARE(form->StartMark, 0.0f);
        QCOMPARE(form->EndMark, 0.0f);
        QCOMPARE(form->EntryCount, qint64(0));
        QVERIFY(!form->ForwardExit);
        QVERIFY(form->Timer1->isActive());
        QVERIFY(form->Timer_Hotkey->isActive());
        // All three timers share the 50 ms precise interval; only Timer1 and Timer_Hotkey must
        // already be running at load.
        for (QTimer* t : {form->Timer1, form->Timer2, form->Timer_Hotkey}) {
            QCOMPARE(t->interval(), 50);
            QCOMPARE(t->timerType(), Qt::PreciseTimer);
        }
        // Image1 lies behind every other control.
        QCOMPARE(form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).constFirst(), form->Image1);
        QCOMPARE(form->LblTip1->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // The comma hint no longer holds (commas come through as typed): it
        // stays a control of the form, in its place, but is never shown.
        form->show();
        // isVisible is false for any child of a hidden window, so LblTip1 can only show it is kept
        // hidden once the form is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QVERIFY(!form->LblTip1->isVisible());
        QCOMPARE(form->LblTip1->parentWidget(), form);
        QVERIFY2(atDrawnPlace(form->LblTip1, twipsRect(4440, 4680, 1935, 495)),
                 qPrintable(placeMismatch(form->LblTip1, twipsRect(4440, 4680, 1935, 495))));
        form->hide();
        QCOMPARE(form->TxtStart->alignment(), Qt::AlignCenter);
        // The step-1 media, stopped: it waits until the user plays it, at normal speed.
        QCOMPARE(player()->calls, (QStringList{QStringLiteral("url:/media/talk.mp4"), QStringLiteral("stop"),
                                               QStringLiteral("speed:1")}));
        QVERIFY(!player()->playing);
    }

    // A new dictation empties srt.tmp; a resume leaves it for the resume.
    void loadPreparesWorkFile_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("new") << QStringLiteral("none") << true;
        QTest::newRow("resume") << QStringLiteral("2") << false;
    }

    void loadPreparesWorkFile()
    {
        QFETCH(QString, status);
        QFETCH(bool, emptied);
        // srt.tmp is seeded with one entry, so emptying it can be seen afterwards.
        writeAll(srtTmp(), entryBytes(1, "00:00:01.000 --> 00:00:02.000", "old"));
        // Status "none" starts a new dictation, which opens and empties the work file; "2"
        // resumes, which leaves both the file and the open state alone.
        load(QStringLiteral("/media/talk.mp4"), status);
        QCOMPARE(form->workFileOpen(), emptied);
        QCOMPARE(readAll(srtTmp()).isEmpty(), emptied);
    }

    void loadIgnoresFailures()
    {
        // srt.tmp cannot be created and the media cannot be opened: the form
        // still loads, in Marking, without a message.
        QDir(env->folder.path()).mkdir(QStringLiteral("srt.tmp"));
        env->players.configure = [](FakePlayer& p) { p.failOpen = true; };
        load(QString());
        QVERIFY(!form->workFileOpen());
        QVERIFY(marking());
        // No dialog is shown for either failure.
        QVERIFY(env->dialogs.calls.empty());
    }

    // ---- clock and marks ----------------------------------------------------

    void marksInSinglePrecision()
    {
        load();
        // The time text is truncated, not rounded, to milliseconds, so 12.3459997 shows .345 while
        // the mark compares equal to 12.346f.
        markStartAt(12.346);
        // 12.346 held in single precision is 12.3459997...
        QCOMPARE(form->LblTime->text(), QStringLiteral("00:00:12.345"));
        QCOMPARE(form->TxtStart->text(), QStringLiteral("00:00:12.345"));
        QCOMPARE(form->StartMark, 12.346f);
        QVERIFY(marking());

        // 3725.5 s is 1 h 2 min 5.5 s, shown as 01:02:05.500. The end mark moves the form from
        // Marking to Looping.
        markEndAt(3725.5);
        QCOMPARE(form->TxtEnd->text(), QStringLiteral("01:02:05.500"));
        QCOMPARE(form->EndMark, 3725.5f);
        QVERIFY(looping());
    }

    // The boxes show the marks kept, read from the player at the key, not the
    // clock's last tick: what is seen is what the files get.
    void boxesShowTheMarksKept()
    {
        load();
        // The clock tick sees 10.0, but the player reaches 10.25 before the key. The mark must
        // take 10.25 from the player, not the clock's 10.0.
        player()->position = 10.0;
        form->clockTick();
        // The player moves on before the next tick.
        player()->position = 10.25;
        form->takeStartMark();
        QCOMPARE(form->TxtStart->text(), QStringLiteral("00:00:10.250"));
        QCOMPARE(form->StartMark, 10.25f);

        player()->position = 12.0;
        form->clockTick();
        player()->position = 12.75;
        form->takeEndMark();
        QCOMPARE(form->TxtEnd->text(), QStringLiteral("00:00:12.750"));
        QCOMPARE(form->EndMark, 12.75f);

        form->TxtLyric->setPlainText(QStringLiteral("x"));
        // Completing the sentence writes entry 1 to srt.tmp from the kept marks, so the box texts
        // and the file agree.
        form->completeSentence();
        QCOMPARE(readAll(srtTmp()), entryBytes(1, "00:00:10.250 --> 00:00:12.750", "x"));
    }

    void markingNeverTouchesPlayer()
    {
        load();
        // The calls made while loading are cleared, so only marking and the first loop tick are
        // counted.
        player()->calls.clear();
        markStartAt(4);
        markEndAt(6);
        form->loopTick(); // not past the end
        QVERIFY(player()->calls.isEmpty());
    }

    // F9 puts the focus on CmdEnd; F10 disables it, and the focus Qt moves
    // off it goes on to TxtLyric, where the sentence is typed.
    void startMarkMovesFocusToEnd()
    {
        load();
        form->show();
        // Focus is only given inside an active window, so the test waits for activation first.
        QVERIFY(QTest::qWaitForWindowActive(form));
        // Starting from CmdSave shows that the move to CmdEnd comes from the start mark.
        form->CmdSave->setFocus();
        form->takeStartMark();
        QCOMPARE(QApplication::focusWidget(), form->CmdEnd);
        form->takeEndMark();
        QCOMPARE(QApplication::focusWidget(), form->TxtLyric);
    }

    // The end marking itself moves no focus: held elsewhere, it stays there.
    void endMarkLeavesFocusElsewhere_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::newRow("CmdSave") << QStringLiteral("CmdSave");
        QTest::newRow("TxtStart") << QStringLiteral("TxtStart");
        QTest::newRow("TxtLyric") << QStringLiteral("TxtLyric");
    }

    void endMarkLeavesFocusElsewhere()
    {
        QFETCH(QString, holder);
        load();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        // The focus is placed after the start mark, so only the end mark could move it away.
        form->takeStartMark();
        auto* w = form->findChild<QWidget*>(holder);
        QVERIFY(w);
        w->setFocus();
        form->takeEndMark();
        QCOMPARE(QApplication::focusWidget(), w);
    }

    // F9, F10, then typing at once: the keys land in TxtLyric.
    void typingAfterEndMarkGoesToLyric()
    {
        load();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        // F9 and F10 are pressed through the key reader. Clearing the down set releases them, so
        // no key stays held into later ticks.
        env->keys.press(kVkF9);
        env->keys.press(kVkF10);
        env->keys.down.clear();
        QVERIFY(looping());
        // Typing goes to whatever holds the focus, which must be TxtLyric. The player never moved
        // from 0, so the end box still reads zero.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed at once"));
        QCOMPARE(form->TxtLyric->toPlainText(), QStringLiteral("typed at once"));
        QCOMPARE(form->TxtEnd->text(), QStringLiteral("00:00:00.000"));
    }

    // The time labels lie over the left edge of the two mark buttons; a
    // click anywhere on a button's face still reaches the button.
    void markButtonsTakeClicksOverTheirWholeFace_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("label");
        QTest::newRow("CmdStart") << QStringLiteral("CmdStart") << QStringLiteral("LblStartTip");
        QTest::newRow("CmdEnd") << QStringLiteral("CmdEnd") << QStringLiteral("LblEndTip");
    }

    void markButtonsTakeClicksOverTheirWholeFace()
    {
        QFETCH(QString, button);
        QFETCH(QString, label);
        load();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        auto* b = form->findChild<QPushButton*>(button);
        auto* l = form->findChild<QLabel*>(label);
        QVERIFY(b && l);
        // The designed places stay: the left edge lies under the label.
        const QPoint edge = b->mapTo(form, QPoint(2, b->height() / 2));
        QVERIFY(l->geometry().contains(edge));
        const QPoint middle = b->mapTo(form, QPoint(b->width() / 2, b->height() / 2));
        for (const QPoint at : {edge, middle}) {
            QSignalSpy clicked(b, &QPushButton::clicked);
            // The click is sent to the window at form coordinates, so it lands on whatever widget
            // lies on top at that point, label included.
            QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at);
            QCOMPARE(clicked.count(), 1);
            form->cancelSentence(); // back to Marking for the next click
        }
    }

    // ---- the loop -------------------------------------------------------------

    void loop_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("position");
        QTest::addColumn<bool>("jumps");
        // Only a position past the end mark, compared in single precision, makes the loop jump.
        // 8.0 sits exactly at the end, while 8.001 is past it.
        QTest::newRow("before end") << 5.0 << 8.0 << 7.95 << false;
        QTest::newRow("at end") << 5.0 << 8.0 << 8.0 << false;
        QTest::newRow("just past end") << 5.0 << 8.0 << 8.001 << true;
        // Past the end in double, equal once held in single precision.
        QTest::newRow("past only in double") << 5.0 << 8.0 << 8.0000001 << false;
        QTest::newRow("far past end") << 5.0 << 8.0 << 300.0 << true;
        // With the end mark before the start mark, every position counts as past the end, even the
        // start itself, so the loop jumps on each tick.
        QTest::newRow("end before start, at start") << 10.0 << 6.0 << 10.0 << true;
        QTest::newRow("end before start, after jump") << 10.0 << 6.0 << 10.05 << true;
        // An end far beyond the media is never reached, so the loop never jumps.
        QTest::newRow("end beyond media") << 5.0 << 1e6 << 3599.0 << false;
    }

    void loop()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(double, position);
        QFETCH(bool, jumps);
        load();
        markStartAt(start);
        markEndAt(end);
        player()->position = position;
        // The player is set playing and its call log cleared, so the checks below see only what
        // this one loopTick did.
        player()->playing = true;
        player()->calls.clear();
        form->loopTick();
        if (jumps)
            QCOMPARE(player()->calls, QStringList{QStringLiteral("seek:") + QString::number(float(start))});
        else
            QVERIFY(player()->calls.isEmpty());
        // After a jump the fake player's position is the single-precision start widened to double;
        // otherwise it is untouched.
        QCOMPARE(player()->position, jumps ? double(float(start)) : position);
        // The loop never starts, pauses or stops the player.
        QVERIFY(player()->playing);
        QVERIFY(looping());
    }

    void endBeforeStartStaysPinned()
    {
        load();
        markStartAt(20);
        markEndAt(12);
        for (int tick = 0; tick < 5; ++tick) {
            // Each tick the position moves 0.05 past 20, which is already past the end mark of 12,
            // so every loopTick seeks back to exactly 20.
            player()->position += 0.05; // playback goes on between ticks
            form->loopTick();
            QCOMPARE(player()->position, 20.0);
        }
    }

    void loopUsesNudgedMarks()
    {
        load();
        markStartAt(5);
        markEndAt(8);
        // The nudges act on the marks the loop reads. +1 s makes the end 9, so 8.5 is not past it.
        // Then -0.1 and -1 make it 7.9, so 8.5 is past it and the loop seeks to 5.
        form->CmdForward4->click(); // end 9
        player()->position = 8.5;
        form->loopTick();
        QCOMPARE(player()->position, 8.5);
        form->CmdBack4->click(); // end 8.9
        form->CmdBack3->click(); // end 7.9
        form->loopTick();
        QCOMPARE(player()->position, 5.0);
    }

    // ---- nudges ----------------------------------------------------------------

    void nudges_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("startMark");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("shown");
        // Each nudge moves one mark by its step from 10. Shown times are truncated: 9.9 held in
        // single precision is just under 9.9, so it shows 09.899, while 10.1 lies just above and
        // shows 10.100.
        QTest::newRow("CmdBack1") << "CmdBack1" << true << -1.0 << "00:00:09.000";
        QTest::newRow("CmdBack2") << "CmdBack2" << true << -0.1 << "00:00:09.899";
        QTest::newRow("CmdForward1") << "CmdForward1" << true << 0.1 << "00:00:10.100";
        QTest::newRow("CmdForward2") << "CmdForward2" << true << 1.0 << "00:00:11.000";
        QTest::newRow("CmdBack3") << "CmdBack3" << false << -1.0 << "00:00:09.000";
        QTest::newRow("CmdBack4") << "CmdBack4" << false << -0.1 << "00:00:09.899";
        QTest::newRow("CmdForward3") << "CmdForward3" << false << 0.1 << "00:00:10.100";
        QTest::newRow("CmdForward4") << "CmdForward4" << false << 1.0 << "00:00:11.000";
    }

    void nudges()
    {
        QFETCH(QString, button);
        QFETCH(bool, startMark);
        QFETCH(double, step);
        QFETCH(QString, shown);
        load();
        markStartAt(10);
        markEndAt(10);
        // Placeholder texts show that a nudge rewrites only its own mark's box and leaves the
        // other box alone.
        form->TxtStart->setText(QStringLiteral("start box"));
        form->TxtEnd->setText(QStringLiteral("end box"));
        // The player sits far from both marks, and its call log is cleared, so any seek or player
        // call made by the nudge would show up.
        player()->position = 33;
        player()->calls.clear();

        form->findChild<QPushButton*>(button)->click();

        // The expected mark is the double sum rounded once to single precision, as the form's mark
        // holds it.
        const float moved = static_cast<float>(10.0 + step);
        QCOMPARE(startMark ? form->StartMark : form->EndMark, moved);
        QCOMPARE(startMark ? form->EndMark : form->StartMark, 10.0f);
        QCOMPARE((startMark ? form->TxtStart : form->TxtEnd)->text(), shown);
        QCOMPARE((startMark ? form->TxtEnd : form->TxtStart)->text(),
                 startMark ? QStringLiteral("end box") : QStringLiteral("start box"));
        // No seek, no change of state.
        QVERIFY(player()->calls.isEmpty());
        QVERIFY(looping());
    }

    void tenTenthsNeedNotMakeASecond()
    {
        load();
        markStartAt(5);
        for (int i = 0; i < 10; ++i)
            form->CmdForward1->click();
        // Each sum is rounded to single precision, slightly below 6 each time.
        QVERIFY(form->StartMark < 6.0f);
        QVERIFY(form->StartMark > 5.9999f);
        // Just below 6, truncation shows 05.999. A further +1 s keeps it just below 7, shown as
        // 06.999.
        QCOMPARE(form->TxtStart->text(), QStringLiteral("00:00:05.999"));
        form->CmdForward2->click();
        QVERIFY(form->StartMark < 7.0f);
        QCOMPARE(form->TxtStart->text(), QStringLiteral("00:00:06.999"));
    }

    void nudgeBelowZero()
    {
        load();
        markStartAt(0.5);
        form->CmdBack1->click();
        // 0.5 − 1 gives −0.5, which the mark keeps, but the box shows zero instead of a negative
        // time.
        QCOMPARE(form->StartMark, -0.5f);
        QCOMPARE(form->TxtStart->text(), QStringLiteral("00:00:00.000"));
        // The end mark was never taken and starts at 0, so −1 s makes it −1.0, again shown as
        // zero.
        form->CmdBack3->click();
        QCOMPARE(form->EndMark, -1.0f);
        QCOMPARE(form->TxtEnd->text(), QStringLiteral("00:00:00.000"));
    }

    void endNudgeWhileMarkingIsReplaced()
    {
        load();
        // While Marking, an end nudge moves the end mark from 0 to 1 and shows it, but the form
        // stays in Marking.
        form->CmdForward4->click();
        QCOMPARE(form->EndMark, 1.0f);
        QCOMPARE(form->TxtEnd->text(), QStringLiteral("00:00:01.000"));
        QVERIFY(marking());
        // The F10 that follows replaces the nudged end with the player's time, 4.25.
        markEndAt(4.25);
        QCOMPARE(form->EndMark, 4.25f);
        QCOMPARE(form->TxtEnd->text(), QStringLiteral("00:00:04.250"));
    }

    // ---- F9 / F10 ----------------------------------------------------------------

    void hotkeys()
    {
        load();
        player()->position = 2.5;
        form->clockTick();
        env->keys.press(kVkF9);
        QCOMPARE(form->StartMark, 2.5f);
        // Held down, F9 marks once: the clock moving on changes nothing.
        player()->position = 2.55;
        form->clockTick();
        form->hotkeyTick();
        env->keys.press(kVkF9);
        QCOMPARE(form->StartMark, 2.5f);
        QCOMPARE(form->TxtStart->text(), QStringLiteral("00:00:02.500"));
        env->keys.release(kVkF9);

        // After F9 is released, F10 marks the end at 4.75 and the form enters Looping.
        player()->position = 4.75;
        form->clockTick();
        env->keys.press(kVkF10);
        env->keys.release(kVkF10);
        QCOMPARE(form->EndMark, 4.75f);
        QCOMPARE(form->TxtEnd->text(), QStringLiteral("00:00:04.750"));
        QVERIFY(looping());

        // While Looping both keys do nothing.
        player()->position = 9;
        form->clockTick();
        // Each key set is pressed and then released by clearing the down set. In Looping, neither
        // key changes the marks or their boxes.
        for (const QList<int>& keys : {QList<int>{kVkF9}, QList<int>{kVkF10}, QList<int>{kVkF9, kVkF10}}) {
            for (int vk : keys)
                env->keys.press(vk);
            env->keys.down.clear();
            QCOMPARE(form->StartMark, 2.5f);
            QCOMPARE(form->EndMark, 4.75f);
            QCOMPARE(form->TxtStart->text(), QStringLiteral("00:00:02.500"));
            QCOMPARE(form->TxtEnd->text(), QStringLiteral("00:00:04.750"));
            QVERIFY(looping());
        }
    }

    // F9 and F10 mark the media's time at the key-down, not at its arrival
    // nor at the clock's last tick; the boxes show the marks kept. A press of
    // a mark button marks at the press, not at the click that follows.
    void marksAtTheKeysOwnTime()
    {
        load()->show();
        player()->playing = true;
        const qint64 base = steadyNowMs();
        // The timeline maps a key-down time to media time: 10 s at base, plus the time elapsed
        // since then.
        player()->timeline = [base](qint64 at) { return 10.0 + double(at - base) / 1000; };
        player()->position = 10.5;
        form->clockTick();

        // F9 is stamped 250 ms before base, so the mark is 9.75 rather than the 10.5 the clock
        // last read. F10 at 1250 ms after base gives 11.25.
        env->keys.press(kVkF9, base - 250);
        QCOMPARE(form->StartMark, 9.75f);
        QCOMPARE(form->TxtStart->text(), QStringLiteral("00:00:09.750"));
        env->keys.press(kVkF10, base + 1250);
        QCOMPARE(form->EndMark, 11.25f);
        QCOMPARE(form->TxtEnd->text(), QStringLiteral("00:00:11.250"));
        env->keys.down.clear();

        form->cancelSentence();
        player()->playing = true;
        // Media time now follows the steady clock in seconds, taken modulo 1000000 ms. A start
        // mark taken at the mouse press must fall between before and pressed, within 2 ms, not 150
        // ms later at the release.
        player()->timeline = [](qint64 at) { return double(at % 1000000) / 1000; };
        const qint64 before = steadyNowMs() % 1000000;
        QTest::mousePress(form->CmdStart, Qt::LeftButton);
        const qint64 pressed = steadyNowMs() % 1000000;
        QTest::qWait(150);
        QTest::mouseRelease(form->CmdStart, Qt::LeftButton);
        QVERIFY2(form->StartMark >= float(before) / 1000 - 0.002f && form->StartMark <= float(pressed) / 1000 + 0.002f,
                 qPrintable(QString::number(double(pressed) / 1000 - double(form->StartMark))));
    }

    void bothKeysAtOnce()
    {
        // Both keys are pressed at the same position, so both marks take 7.25 and the form ends in
        // Looping.
        load();
        player()->position = 7.25;
        form->clockTick();
        env->keys.press(kVkF9);
        env->keys.press(kVkF10);
        QCOMPARE(form->StartMark, 7.25f);
        QCOMPARE(form->EndMark, 7.25f);
        QVERIFY(looping());
    }
};

QTEST_MAIN(TestFrmLrcMake2)
#include "test_frmlrcmake2.moc"
