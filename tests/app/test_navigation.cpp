/*
 * Tests the Navigator that moves the user between the main menu, the two workflows' forms and the
 * About box, driving the real forms over fake services set up by FormTest. Each test gets a fresh
 * Navigator, started in init, whose onQuit only counts calls so the test process keeps running.
 * Checks look at which top-level windows are visible, at the signals the menu emits, and at the
 * dialog calls the fake records and answers from a queue. The fake's `during` hook sees the screen
 * while a dialog is up. Closed forms go away only after flushDeletes, so QPointer checks follow
 * it.
 */
#include "app/frmabout.h"
#include "app/frmmain.h"
#include "app/navigator.h"
#include "dictation/frmlrcmake1.h"
#include "dictation/frmlrcmake2.h"
#include "dictation/frmlrcmake3.h"
#include "platform/modal.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "timing/frmsrt1.h"
#include "timing/frmsrt2.h"
#include "window/formtimer.h"
#include "window/look.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace velmora;
using namespace velmora::test;

class TestNavigation : public FormTest {
    Q_OBJECT

    std::unique_ptr<Navigator> nav;
    // Counts quit requests: forms returning to the menu must leave it at 0, while closing the menu
    // or pressing Exit raises it to 1.
    int quits = 0;

    // Casts the navigator's current form to the asked type; gives null when no form is current or
    // the current one is of another type.
    template <typename F>
    F* current() const
    {
        return qobject_cast<F*>(nav->current());
    }

private slots:
    void init()
    {
        startFormTest();
        nav = std::make_unique<Navigator>(env->services);
        quits = 0;
        nav->onQuit = [this] { ++quits; };
        nav->start();
    }

    void cleanup()
    {
        // The Navigator is dropped before endFormTest tears down the fake environment it was built
        // on.
        nav.reset();
        endFormTest();
    }

    void startShowsMainMenu()
    {
        FrmMain* m = nav->mainMenu();
        QCOMPARE(m->windowTitle(), QStringLiteral("Velmora 1.4"));
        QCOMPARE(m->TxtStatus->text(), QStringLiteral("none"));
        QVERIFY(m->TxtStatus->isHidden());
        QVERIFY(m->CmdLoad->isEnabled());
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});
        // 5970 x 6405 twips inner size.
        QCOMPARE(m->size(), QSize(398, 427));
        QVERIFY(!(m->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(m->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!m->LblCopyRight->text().isEmpty());
    }

    // Each menu button says what the user asked for, and only that.
    void menuButtonsSayWhatWasAsked_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("asked"); // index into the signals below
        // The button column holds object names, so findChild finds them; a name with no matching
        // child gives null and the click below crashes.
        QTest::newRow("timing") << "CmdLrcMakeA" << 0;
        QTest::newRow("dictation") << "CmdLrcMakeB" << 1;
        QTest::newRow("resume") << "CmdLoad" << 2;
        QTest::newRow("about") << "CmdAbout" << 3;
        QTest::newRow("exit") << "CmdExit" << 4;
    }

    void menuButtonsSayWhatWasAsked()
    {
        QFETCH(QString, button);
        QFETCH(int, asked);
        FrmMain menu;
        QSignalSpy timing(&menu, &FrmMain::timingRequested);
        QSignalSpy dictation(&menu, &FrmMain::dictationRequested);
        QSignalSpy resume(&menu, &FrmMain::resumeRequested);
        QSignalSpy about(&menu, &FrmMain::aboutRequested);
        QSignalSpy exit(&menu, &FrmMain::exitRequested);
        menu.findChild<QPushButton*>(button)->click();
        // Compares each spy to 1 for the asked index and 0 for the rest; e.g. the "resume" row has
        // asked=2, so only the resume spy may have fired, once.
        const QList<QSignalSpy*> spies{&timing, &dictation, &resume, &about, &exit};
        for (int i = 0; i < spies.size(); ++i)
            QCOMPARE(spies[i]->count(), i == asked ? 1 : 0);
    }

    // Each workflow entry hides the menu, shows its first form, and any
    // non-forward close of a form without a question comes back to the menu.
    void workflowEntryAndBack_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("caption");
        QTest::newRow("timing") << "CmdLrcMakeA"
                                << "FrmSrt_1" << QStringLiteral("SRT制作 - Step 1");
        QTest::newRow("dictation") << "CmdLrcMakeB"
                                   << "FrmLrcMake_1" << QStringLiteral("SRT字幕边听边做 - Step 1");
    }

    void workflowEntryAndBack()
    {
        QFETCH(QString, button);
        QFETCH(QString, form);
        QFETCH(QString, caption);
        // Going twice shows the menu can start the same workflow again after coming back, with a
        // new form each time, since the first one is destroyed.
        for (int visit = 0; visit < 2; ++visit) {
            nav->mainMenu()->findChild<QPushButton*>(button)->click();
            QCOMPARE(visibleWindows(), QStringList{form});
            QPointer<Form> f = nav->current();
            QCOMPARE(f->windowTitle(), caption);
            QVERIFY(f->close());
            // The closed form is deleted later, not at once; processing the deferred deletions is
            // what lets the QPointer turn null.
            flushDeletes();
            QVERIFY2(f.isNull(), "a closed form is destroyed");
            QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});
            QCOMPARE(quits, 0);
        }
        // No dialog at all in either visit: no close question from these forms, and no restore
        // question, since no makesrt.sav exists here.
        QVERIFY(env->dialogs.calls.empty());
    }

    // The restore question comes over the main menu, before the workflow
    // form shows and the menu hides, and only a clicked button answers it.
    void restoreQuestionOverTheMainMenu_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void restoreQuestionOverTheMainMenu()
    {
        QFETCH(bool, yes);
        // A saved progress file is what makes the timing entry ask the restore question; its one
        // line "kept" is what FrmSrt_1 must list after a Yes.
        writeAll(env->folder.file(QStringLiteral("makesrt.sav")), QByteArray("kept\r\n"));
        env->dialogs.answerMessage(yes ? MsgResult::Yes : MsgResult::No);
        // Starts as a marker value, so a question that never came up fails the comparison instead
        // of passing on an empty list.
        QStringList onScreen{QStringLiteral("not asked")};
        env->dialogs.during = [&](const DialogCall&) { onScreen = visibleWindows(); };
        nav->mainMenu()->CmdLrcMakeA->click();
        QCOMPARE(onScreen, QStringList{QStringLiteral("FrmMain")});
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        QCOMPARE(env->dialogs.calls[0].text, QStringLiteral("您是否要继续上次未完成的工作？"));
        // AnswerRequired means Esc and the window's close button give no answer;
        // otherQuestionsMayBeDismissed checks the opposite case.
        QCOMPARE(env->dialogs.calls[0].dismiss, MsgDismiss::AnswerRequired);
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmSrt_1")});
        QCOMPARE(current<FrmSrt_1>()->entries(), yes ? QStringList{QStringLiteral("kept")} : QStringList{});
    }

    // The other questions keep Esc and the close button as 否.
    void otherQuestionsMayBeDismissed()
    {
        nav->showLrc2(QString());
        // Clears what showing the form recorded, so only the close question is counted.
        env->dialogs.calls.clear();
        env->dialogs.answerMessage(MsgResult::No);
        // The queued No refuses the close, so close() returns false and the form stays current.
        QVERIFY(!nav->current()->close());
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        QCOMPARE(env->dialogs.calls[0].dismiss, MsgDismiss::Allowed);
    }

    void frmSrt2ClosesWithoutQuestion()
    {
        nav->showSrt2();
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmSrt_2")});
        QCOMPARE(nav->current()->windowTitle(), QStringLiteral("SRT制作 - Step 2"));
        QVERIFY(nav->current()->close());
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});
        QCOMPARE(quits, 0);
    }

    // Forms that ask before leaving: No keeps the form, Yes returns to the menu.
    void closingQuestions_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("question");
        // Which form to show: 2 opens FrmLrcMake_2 through showLrc2, 3 opens FrmLrcMake_3 through
        // showLrc3.
        QTest::newRow("capture") << 2 << QStringLiteral("您确认要放弃制作字幕么？");
        QTest::newRow("save") << 3 << QStringLiteral("如果您此时退出，所有同步信息将会丢失！\r您确认要退出么？");
    }

    void closingQuestions()
    {
        QFETCH(int, which);
        QFETCH(QString, question);
        if (which == 2)
            nav->showLrc2(QString());
        else
            nav->showLrc3();
        const QString name = nav->current()->objectName();
        env->dialogs.calls.clear();

        // Answers are queued one at a time: this No is used by the first close, the Yes queued
        // below by the second.
        env->dialogs.answerMessage(MsgResult::No);
        QVERIFY(!nav->current()->close());
        QCOMPARE(visibleWindows(), QStringList{name});
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        QCOMPARE(env->dialogs.calls[0].text, question);
        QCOMPARE(env->dialogs.calls[0].icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls[0].buttons, MsgButtons::YesNo);
        QCOMPARE(env->dialogs.calls[0].title, QStringLiteral("Velmora"));

        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(nav->current()->close());
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});
        QCOMPARE(quits, 0);
    }

    // A forward exit neither asks nor shows the menu.
    void forwardExitSkipsCloseHandling()
    {
        nav->showLrc3();
        auto* f3 = current<FrmLrcMake_3>();
        // With ForwardExit set the close counts as a step forward: no question, and the menu stays
        // hidden, so no window is left visible.
        f3->ForwardExit = true;
        QVERIFY(f3->close());
        QVERIFY(env->dialogs.calls.empty());
        QCOMPARE(visibleWindows(), QStringList{});
        QCOMPARE(quits, 0);
    }

    void closingMainMenuEndsEverythingAtOnce()
    {
        nav->mainMenu()->CmdAbout->click();
        QPointer<FrmAbout> about = nav->about();
        QVERIFY(about);
        nav->showLrc2(QString());
        QPointer<Form> capture = nav->current();
        // The About box stays while a workflow runs.
        QCOMPARE(visibleWindows(), (QStringList{QStringLiteral("FrmAbout"), QStringLiteral("FrmLrcMake_2")}));

        // Closing the menu ends everything: the About box and the capture form are destroyed and
        // quits becomes 1, yet FrmLrcMake_2's usual close question never runs.
        nav->mainMenu()->close();
        flushDeletes();
        QCOMPARE(quits, 1);
        QVERIFY(about.isNull());
        QVERIFY(capture.isNull());
        QVERIFY2(env->dialogs.calls.empty(), "no close question runs when the program ends");
    }

    void exitButtonEndsProgram()
    {
        nav->mainMenu()->CmdExit->click();
        QCOMPARE(quits, 1);
    }

    void aboutTwiceShowsOneBox()
    {
        nav->mainMenu()->CmdAbout->click();
        QPointer<FrmAbout> first = nav->about();
        nav->mainMenu()->CmdAbout->click();
        // A second click brings back the same box rather than making another; the loop below
        // counts visible top-level FrmAbout windows to be sure.
        QCOMPARE(nav->about(), first.data());
        int boxes = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            boxes += w->isVisible() && w->objectName() == QLatin1String("FrmAbout");
        QCOMPARE(boxes, 1);
        QCOMPARE(first->windowTitle(), QStringLiteral("关于 Velmora"));
        QCOMPARE(first->LblTitle->text(), QStringLiteral("Velmora 1.4"));
        QVERIFY(nav->mainMenu()->isVisible());

        // OK closes and deletes the box, and the menu is the only window left.
        first->CmdOK->click();
        flushDeletes();
        QVERIFY(first.isNull());
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("FrmMain")});
    }

    // The About box opens centred over the main menu wherever the menu is,
    // and stays on the screen when the menu is near its edge.
    void aboutOpensCentredOverMainMenu_data()
    {
        QTest::addColumn<QPoint>("moveBy");
        QTest::addColumn<bool>("centred");
        QTest::newRow("where the menu starts") << QPoint(0, 0) << true;
        QTest::newRow("menu moved") << QPoint(-60, 37) << true;
        QTest::newRow("menu half off the left edge") << QPoint(-5000, 0) << false;
    }

    void aboutOpensCentredOverMainMenu()
    {
        QFETCH(QPoint, moveBy);
        QFETCH(bool, centred);
        FrmMain* m = nav->mainMenu();
        // -5000 is a marker, not an offset: it places the menu with its left half off the screen,
        // at x = -width/2, e.g. -199 for a width of 398. A box centred there would stick out, so
        // only the vertical centres are compared.
        if (!moveBy.isNull())
            m->move(moveBy.x() == -5000 ? QPoint(-m->width() / 2, m->y()) : m->pos() + moveBy);
        m->CmdAbout->click();
        FrmAbout* about = nav->about();
        QVERIFY(about);
        QVERIFY(about->isVisible());
        const QRect screen = m->screen()->availableGeometry();
        if (centred)
            QCOMPARE(about->frameGeometry().center(), m->frameGeometry().center());
        else
            QCOMPARE(about->frameGeometry().center().y(), m->frameGeometry().center().y());
        // On failure the message gives the box's position as x,y.
        QVERIFY2(screen.contains(about->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2").arg(about->x()).arg(about->y())));
    }

    void dedicationNeedsThanksThenIcon()
    {
        nav->mainMenu()->CmdAbout->click();
        FrmAbout* a = nav->about();
        const QString thanks = a->LblThanks->text();
        QVERIFY(!a->DedicationArmed);

        // Icon first does nothing and arms nothing.
        QTest::mouseDClick(a->picIcon, Qt::LeftButton);
        QCOMPARE(a->LblThanks->text(), thanks);
        QVERIFY(!a->DedicationArmed);

        // Double-clicking the thanks label arms the dedication without changing the text.
        QTest::mouseDClick(a->LblThanks, Qt::LeftButton);
        QVERIFY(a->DedicationArmed);
        QCOMPARE(a->LblThanks->text(), thanks);

        // Once armed, the icon swaps in the dedication; a second double-click leaves it as it is
        // rather than switching back.
        QTest::mouseDClick(a->picIcon, Qt::LeftButton);
        const QString dedication = a->LblThanks->text();
        QVERIFY(dedication != thanks);
        QTest::mouseDClick(a->picIcon, Qt::LeftButton);
        QCOMPARE(a->LblThanks->text(), dedication);

        // A new box starts disarmed with the thanks list.
        QPointer<FrmAbout> old = a;
        a->close();
        flushDeletes();
        QVERIFY(old.isNull());
        // Arming belongs to one box: the new box starts disarmed, and a double-click on its icon
        // alone changes nothing.
        nav->mainMenu()->CmdAbout->click();
        QCOMPARE(nav->about()->LblThanks->text(), thanks);
        QVERIFY(!nav->about()->DedicationArmed);
        QTest::mouseDClick(nav->about()->picIcon, Qt::LeftButton);
        QCOMPARE(nav->about()->LblThanks->text(), thanks);
    }

    void thanksListShape()
    {
        // The thanks text uses '\r' as its line break; expected shape: a header, a blank line,
        // then three non-empty lines each starting with two ideographic spaces (U+3000).
        const QStringList lines = FrmAbout::thanksText().split(QLatin1Char('\r'));
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("特别感谢："));
        QCOMPARE(lines[1], QString());
        for (int i = 2; i < 5; ++i)
            QVERIFY2(lines[i].startsWith(QStringLiteral("\u3000\u3000")) && lines[i].size() > 2, qPrintable(lines[i]));
    }

    void ticksDroppedWhileDialogOpen()
    {
        QWidget owner;
        int ticks = 0;
        // The form timer has a 50 ms precise interval and is owned by the given widget.
        QTimer* t = makeFormTimer(&owner, [&] { ++ticks; });
        QCOMPARE(t->interval(), 50);
        QCOMPARE(t->timerType(), Qt::PreciseTimer);
        t->start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, 2000);

        int before = -1, after = -1, direct = 0;
        // While the dialog is up the hook waits 300 ms; ticks staying equal shows that timer
        // events are dropped, not queued, during a dialog.
        env->dialogs.during = [&](const DialogCall&) {
            before = ticks;
            QTest::qWait(300); // six ticks' worth of timer events delivered
            after = ticks;
            ++direct; // a direct call of a handler still runs
        };
        env->dialogs.message(nullptr, QStringLiteral("x"), MsgIcon::Information, MsgButtons::Ok, kAppTitle);
        QCOMPARE(after, before);
        QCOMPARE(direct, 1);
        // The modal depth is back to 0 once the dialog returns, so the timer must tick again.
        QCOMPARE(modalDepth(), 0);

        const int resumed = ticks;
        QTRY_VERIFY_WITH_TIMEOUT(ticks > resumed, 2000);
    }
};

QTEST_MAIN(TestNavigation)
#include "test_navigation.moc"
