// Every form with the keyboard alone: Tab walks the controls in reading order
// (rows from top to bottom, left to right in a row; the player's own buttons
// at the player's place), Enter and keypad Enter press the focused button,
// Esc closes the About box.
#include "app/frmabout.h"
#include "app/frmmain.h"
#include "dictation/frmlrcmake1.h"
#include "dictation/frmlrcmake2.h"
#include "dictation/frmlrcmake3.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "timing/frmsrt1.h"
#include "timing/frmsrt2.h"
#include "waveform/waveformpanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// The player's seek bar lies above its buttons.
const QStringList kPlayerButtons{"seekBar", "playButton", "pauseButton", "stopButton"};
// The switches come after a marking form's designed controls.
const QStringList kSwitches{"ChkWaveform", "ChkSnap", "CboSpeed"};
// The dictation's own switch follows snapping.
const QStringList kDictationSwitches{"ChkWaveform", "ChkSnap", "ChkAutoSplit", "CboSpeed"};

// Returns a placeholder when nothing has focus, so lost focus shows up as a readable entry in the
// compared lists.
QString nameOf(QWidget* w) { return w ? w->objectName() : QStringLiteral("(none)"); }

// Searches all descendants of the form by object name; if the name is not found, it logs a warning
// and returns null.
QWidget* control(QWidget* form, const QString& name)
{
    auto* w = form->findChild<QWidget*>(name);
    if (!w)
        qWarning("no control %s", qPrintable(name));
    return w;
}

} // namespace

// env is set up by startFormTest in init and torn down by endFormTest in cleanup. It supplies the
// services the forms are built with, the fake players they create and the scripted dialogs.
class TestKeyboard : public FormTest {
    Q_OBJECT

    QList<QPointer<Form>> made;

    // Builds a form from its class name, and returns null for any name not listed here. Every form
    // it creates is recorded in made, and so is the owner FrmMain made for FrmAbout. These are
    // QPointer entries, so each one turns null if its form is deleted.
    Form* makeForm(const QString& name)
    {
        Form* f = nullptr;
        if (name == QLatin1String("FrmMain")) {
            f = new FrmMain;
        } else if (name == QLatin1String("FrmAbout")) {
            // The About box is given a main form as its owner, and that owner is tracked alongside
            // it.
            auto* owner = new FrmMain;
            made << owner;
            f = new FrmAbout(owner);
        } else if (name == QLatin1String("FrmSrt_1")) {
            f = new FrmSrt_1(env->services);
        } else if (name == QLatin1String("FrmSrt_2")) {
            f = new FrmSrt_2(env->services);
        } else if (name == QLatin1String("FrmLrcMake_1")) {
            f = new FrmLrcMake_1(env->services);
        } else if (name == QLatin1String("FrmLrcMake_2")) {
            auto* capture = new FrmLrcMake_2(env->services, QStringLiteral("/m/a.wav"), QStringLiteral("none"));
            capture->ForwardExit = true; // closes without asking
            f = capture;
        } else if (name == QLatin1String("FrmLrcMake_3")) {
            f = new FrmLrcMake_3(env->services);
        }
        // A media is open, as when the user has chosen one: only then do the
        // player's buttons take part.
        // Its length known, so that the seek bar can be used.
        if (FakePlayer* p = env->lastPlayer())
            p->length = 60;
        // A media is loaded only if the newest player has none yet. Calling stop right after
        // setUrl leaves the player loaded but not playing, which
        // tabAndEnterStartPlaybackOnTheCaptureForm relies on.
        if (FakePlayer* p = env->lastPlayer(); p && !p->loaded) {
            p->setUrl(QStringLiteral("/m/a.wav"));
            p->stop();
        }
        made << f;
        return f;
    }

    // Shows the form with every named control enabled and shown, as each of
    // them is at some time in use, and makes it the active window.
    bool showAwake(Form* form, const QStringList& names)
    {
        // Each named control is enabled and shown before the walk, so the Tab chain includes
        // controls that the form may keep off until some state is reached. A name that is not
        // found makes the function return false, and the caller's QVERIFY turns that into a
        // failure.
        for (const QString& n : names) {
            QWidget* w = control(form, n);
            if (!w)
                return false;
            w->setEnabled(true);
            w->show();
        }
        // The form is shown and then activated, because keyboard focus, and so
        // QApplication::focusWidget, exists only in the active window.
        form->show();
        form->activateWindow();
        return QTest::qWaitForWindowActive(form);
    }

    // Focus names met from `first` on, pressing `key` `steps` times.
    static QStringList walk(QWidget* first, int steps, Qt::Key key = Qt::Key_Tab)
    {
        // Focus is set with TabFocusReason, as a Tab press would set it. The result has steps+1
        // names: the starting control, then the focus after each key.
        first->setFocus(Qt::TabFocusReason);
        QStringList seen{nameOf(QApplication::focusWidget())};
        for (int i = 0; i < steps; ++i) {
            // Each key goes to whatever holds focus at that moment. Backtab is sent with Shift
            // held, as a real keyboard produces it.
            QTest::keyClick(QApplication::focusWidget(), key,
                            key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            seen << nameOf(QApplication::focusWidget());
        }
        return seen;
    }

    // This one table feeds both the Tab test and the Enter test. Each row gives a form and its
    // full expected Tab order; the player's controls sit at the player's place, and the switches
    // come last.
    void formsInReadingOrder()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("FrmMain") << "FrmMain" << QStringList{"CmdLrcMakeA", "CmdLrcMakeB", "CmdLoad",
                                                             "CmdReview",   "CmdAbout",    "CmdExit"};
        QTest::newRow("FrmAbout") << "FrmAbout" << QStringList{"CmdOK"};
        QTest::newRow("FrmSrt_1") << "FrmSrt_1"
                                  << QStringList{"TxtLrc",    "CmdAdd",   "ListLrc", "CmdUp",   "CmdDown",
                                                 "CmdDelete", "CmdClear", "CmdOpen", "CmdNext", "CmdExit"};
        QTest::newRow("FrmSrt_2") << "FrmSrt_2"
                                  << QStringList{"CmdFont", "CmdSrtAdd", "CmdSrtDel", "CmdBackStep"} + kPlayerButtons +
                                         QStringList{"CmdOpenMedia", "CmdAdd",      "CmdAdd2",
                                                     "CmdStart",     "CmdPause",    "CmdStop",
                                                     "CmdForward",   "CmdBackward", "CmdFinish"} +
                                         kSwitches;
        QTest::newRow("FrmLrcMake_1") << "FrmLrcMake_1"
                                      << QStringList{"TxtFile", "CmdBrowse"} + kPlayerButtons +
                                             QStringList{"CmdNext", "CmdExit", "CboSpeed"};
        // The player's column starts beside the two mark boxes; CmdEnd -> TxtLyric
        // is the step the form keeps whatever the places say.
        QTest::newRow("FrmLrcMake_2") << "FrmLrcMake_2"
                                      << QStringList{"CmdSave",     "CmdBack1",    "CmdBack2",
                                                     "CmdForward1", "CmdForward2", "CmdBack3",
                                                     "CmdBack4",    "CmdForward3", "CmdForward4"} +
                                             kPlayerButtons +
                                             QStringList{"TxtStart", "TxtEnd",    "CmdStart",   "CmdEnd",
                                                         "TxtLyric", "CmdCancel", "CmdLyricOK", "CmdNext"} +
                                             kDictationSwitches;
        QTest::newRow("FrmLrcMake_3") << "FrmLrcMake_3"
                                      << QStringList{"TxtFile", "CboEncoding", "CmdBrowse", "CmdFinish"};
    }

private slots:
    void init() { startFormTest(); }
    void cleanup()
    {
        // The tracked pointers are dropped before endFormTest tears down the environment.
        made.clear();
        endFormTest();
    }

    void tabWalksEveryControlInReadingOrder_data() { formsInReadingOrder(); }
    void tabWalksEveryControlInReadingOrder()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, order);
        Form* f = makeForm(form);
        // Every control in the expected order is woken first, so the check that no Tab-taking
        // control is left out also sees the controls that are normally hidden or disabled.
        QVERIFY(showAwake(f, order));

        // No control that takes Tab is left out of the expected order.
        for (QWidget* w : f->findChildren<QWidget*>())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(f) && w->isEnabled() && !w->isWindow() &&
                !w->focusProxy())
                QVERIFY2(order.contains(w->objectName()), qPrintable(w->objectName()));

        // Round the chain and back to the first.
        QCOMPARE(walk(control(f, order.first()), order.size()), order + QStringList{order.first()});

        // For an order A, B, C, a Backtab walk from A gives A, C, B, A. The expected list is built
        // to match: reversing gives C, B, A, and prepending the first name gives A, C, B, A.
        QStringList backwards = order;
        std::reverse(backwards.begin(), backwards.end());
        backwards.prepend(order.first());
        QCOMPARE(walk(control(f, order.first()), order.size(), Qt::Key_Backtab), backwards);
    }

    void enterPressesTheFocusedButton_data() { formsInReadingOrder(); }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, order);
        Form* f = makeForm(form);
        QVERIFY(showAwake(f, order));

        // The handlers are taken off, so only the press itself is seen.
        QHash<QWidget*, std::shared_ptr<QSignalSpy>> spies;
        for (QAbstractButton* b : f->findChildren<QAbstractButton*>()) {
            // Every clicked handler is removed, so a press cannot open dialogs, navigate or close
            // the form in the middle of the loop. The spies are held through shared_ptr because
            // QSignalSpy, being a QObject, cannot be copied into the hash.
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            spies.insert(b, std::make_shared<QSignalSpy>(b, &QAbstractButton::clicked));
        }
        // The counts are summed over all buttons, so a press that lands on some button other than
        // the focused one is also caught.
        auto pressesSoFar = [&] {
            int n = 0;
            for (const auto& s : spies)
                n += s->count();
            return n;
        };

        int expected = 0;
        for (const QString& name : order) {
            QWidget* w = control(f, name);
            w->setFocus(Qt::TabFocusReason);
            // A control that refuses focus fails here, with its own name shown in the message.
            QCOMPARE(nameOf(QApplication::focusWidget()), name);
            // Return and keypad Enter are each expected to click the button once, so a focused
            // button should reach a count of two.
            QTest::keyClick(w, Qt::Key_Return);
            QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
            // Controls that are not buttons, such as text boxes, lists, the combo box and the seek
            // bar, have no spy, so expected stays the same for them.
            if (spies.contains(w)) {
                expected += 2;
                QVERIFY2(spies.value(w)->count() == 2, qPrintable(name));
            }
            // A text box or list takes Enter for itself: no button is pressed.
            QVERIFY2(pressesSoFar() == expected, qPrintable(name));
        }
    }

    // Sends one key press, then three KeyPress events whose last argument marks them as
    // auto-repeat, then a release. Exactly one click must result from the whole sequence.
    void enterHeldDownPressesOnce()
    {
        Form* f = makeForm(QStringLiteral("FrmLrcMake_2"));
        // No controls are named, so the form is only shown and activated.
        QVERIFY(showAwake(f, {}));
        auto* start = control(f, QStringLiteral("CmdStart"));
        QObject::disconnect(static_cast<QAbstractButton*>(start), &QAbstractButton::clicked, nullptr, nullptr);
        QSignalSpy spy(static_cast<QAbstractButton*>(start), &QAbstractButton::clicked);
        start->setFocus(Qt::TabFocusReason);
        QTest::keyPress(start, Qt::Key_Return);
        for (int i = 0; i < 3; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(start, &repeat);
        }
        QTest::keyRelease(start, Qt::Key_Return);
        QCOMPARE(spy.count(), 1);
    }

    void tabAndEnterStartPlaybackOnTheCaptureForm()
    {
        auto* f = static_cast<FrmLrcMake_2*>(makeForm(QStringLiteral("FrmLrcMake_2")));
        QVERIFY(showAwake(f, {}));
        FakePlayer* player = env->lastPlayer();
        QVERIFY(!player->playing);
        f->CmdSave->setFocus(Qt::TabFocusReason);
        // The loop stops after at most 30 Tabs, so a chain that never reaches playButton ends the
        // loop and fails the comparison below instead of running forever.
        for (int i = 0; i < 30 && nameOf(QApplication::focusWidget()) != QLatin1String("playButton"); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("playButton"));
        // The call log is cleared first, so the comparison checks only what Return did: one call
        // to play and nothing else.
        player->calls.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(player->calls, QStringList{"play"});
        QVERIFY(player->playing);
    }

    // Tab reaches the switches of both marking forms; Space on a switch
    // does what a click does: the strip shows and goes, snapping turns on.
    void spaceOnAFocusedSwitchWorksIt_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("FrmSrt_2") << "FrmSrt_2";
        QTest::newRow("FrmLrcMake_2") << "FrmLrcMake_2";
    }
    void spaceOnAFocusedSwitchWorksIt()
    {
        QFETCH(QString, form);
        Form* f = makeForm(form);
        QVERIFY(showAwake(f, {}));
        auto* wave = f->findChild<QCheckBox*>(QStringLiteral("ChkWaveform"));
        auto* snap = f->findChild<QCheckBox*>(QStringLiteral("ChkSnap"));
        auto* strip = f->findChild<QWidget*>(QStringLiteral("Waveform"));
        QVERIFY(wave && snap && strip);
        // The waveform strip starts hidden, so the first Space must be what makes it appear.
        QVERIFY(!strip->isVisible());

        // If nothing has focus, the Tab is sent to the form itself so that the walk can start.
        for (int i = 0; i < 40 && QApplication::focusWidget() != wave; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f, Qt::Key_Tab);
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("ChkWaveform"));
        QTest::keyClick(wave, Qt::Key_Space);
        QVERIFY(wave->isChecked());
        QVERIFY(strip->isVisible());
        QTest::keyClick(wave, Qt::Key_Space);
        QVERIFY(!strip->isVisible());

        // ChkSnap must directly follow ChkWaveform in the Tab chain, as it does in kSwitches and
        // kDictationSwitches.
        QTest::keyClick(wave, Qt::Key_Tab);
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("ChkSnap"));
        QTest::keyClick(snap, Qt::Key_Space);
        QVERIFY(snap->isChecked());
        // Ticking the box must reach the panel itself, not just change the box's own state.
        QVERIFY(f->findChild<WaveformPanel*>()->isSnapping());
    }

    // Space plays and pauses, Ctrl+Left/Right seek by five seconds (never
    // before the start), Ctrl+Up/Down step the speed choice; a text box keeps
    // Space for typing. The player's tooltip lists the keys.
    void playbackKeysWorkThePlayer_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("textBox");
        QTest::newRow("FrmSrt_2") << "FrmSrt_2" << QString();
        QTest::newRow("FrmLrcMake_2") << "FrmLrcMake_2"
                                      << "TxtLyric";
        QTest::newRow("FrmLrcMake_1") << "FrmLrcMake_1"
                                      << "TxtFile";
    }
    void playbackKeysWorkThePlayer()
    {
        QFETCH(QString, form);
        QFETCH(QString, textBox);
        Form* f = makeForm(form);
        QVERIFY(showAwake(f, {}));
        // FrmSrt_2 starts with no media. The scripted open dialog answers with a path, and
        // clicking CmdOpenMedia opens it so the player has something to play.
        if (auto* timing = qobject_cast<FrmSrt_2*>(f)) {
            env->dialogs.answerOpen(QStringLiteral("/m/a.wav"));
            timing->CmdOpenMedia->click();
        }
        FakePlayer* player = env->lastPlayer();
        // A length of 60 leaves room for the seek from 20 to 25 below.
        player->length = 60;
        auto* speed = f->findChild<QComboBox*>(QStringLiteral("CboSpeed"));
        QVERIFY(speed);
        QVERIFY(f->findChild<QWidget*>(QStringLiteral("MediaPlayer1"))->toolTip().contains(QStringLiteral("Ctrl+→")));

        // Anywhere but in a text box: here the player's own play button.
        QWidget* focus = control(f, QStringLiteral("playButton"));
        focus->setFocus(Qt::TabFocusReason);
        const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), k, m);
        };
        key(Qt::Key_Space);
        QVERIFY(player->playing);
        key(Qt::Key_Space);
        QVERIFY(!player->playing);
        // From 20, Ctrl+Right gives 25 and Ctrl+Left brings it back to 20. From 2, Ctrl+Left would
        // give -3, and the position is held at 0 instead.
        player->position = 20;
        key(Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(player->position, 25.0);
        key(Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(player->position, 20.0);
        player->position = 2;
        key(Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(player->position, 0.0);

        // The first Up gives 1.25, and the second leaves it at 1.25, so 1.25 is the top choice.
        // Three Downs then reach 0.5 with the combo at index 0, showing that the key changes and
        // the combo's selection stay in step.
        key(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(player->speed(), 1.25);
        key(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(player->speed(), 1.25);
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(player->speed(), 0.5);
        QCOMPARE(speed->currentIndex(), 0);

        // Forms with no text box in their row end here.
        if (textBox.isEmpty())
            return;
        QWidget* box = control(f, textBox);
        box->setFocus(Qt::TabFocusReason);
        // Typing A and then Space into the box must leave playback as it was. The box's text must
        // end with "a ", showing that both keys went into the box.
        const bool before = player->playing;
        key(Qt::Key_A);
        key(Qt::Key_Space);
        QCOMPARE(player->playing, before);
        // QPlainTextEdit keeps its text in plainText, while a line edit keeps it in text.
        const QString typed = box->property(qobject_cast<QPlainTextEdit*>(box) ? "plainText" : "text").toString();
        QVERIFY2(typed.endsWith(QStringLiteral("a ")), qPrintable(typed));
    }

    void escClosesTheAboutBox_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Esc") << Qt::Key_Escape << true;
        QTest::newRow("other key") << Qt::Key_A << false;
    }
    void escClosesTheAboutBox()
    {
        QFETCH(Qt::Key, key);
        QFETCH(bool, closes);
        // A QPointer is used because closing the box may delete it. flushDeletes runs any pending
        // deferred deletion, so the box counts as closed whether it was deleted or only hidden.
        QPointer<Form> about = makeForm(QStringLiteral("FrmAbout"));
        QVERIFY(showAwake(about, {}));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : about.data(), key);
        flushDeletes();
        QCOMPARE(about.isNull() || !about->isVisible(), closes);
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
