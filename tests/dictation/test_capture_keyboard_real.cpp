// The capture form in a real X window with the real player: from the first
// control, real Tab presses reach the player's play button, and a real Enter
// starts playback.
#include "dictation/frmlrcmake2.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace velmora;
using namespace velmora::test;

class TestCaptureKeyboardReal : public RealPlayerFormTest {
    Q_OBJECT

private slots:
    void init() { startRealPlayerTest(); }
    void cleanup() { endRealPlayerTest(); }

    void tabReachesThePlayButtonAndEnterPlays()
    {
        MediaFolder media;
        const QString tone = media.tone(10);
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));

        auto* form = new FrmLrcMake_2(*services, tone, QStringLiteral("none"));
        form->ForwardExit = true;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        const QString win = QString::number(form->winId());
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), win}, nullptr, 5000));
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == form; }, 5000));

        auto* play = form->MediaPlayer1->widget()->findChild<QAbstractButton*>(QStringLiteral("playButton"));
        QVERIFY(play);
        QVERIFY(QTest::qWaitFor([&] { return play->isEnabled(); }, 5000));
        const double before = form->MediaPlayer1->currentPosition();
        QCOMPARE(before, 0.0);

        // The chain starts at the top-left control.
        form->CmdSave->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), form->CmdSave);
        int presses = 0;
        while (QApplication::focusWidget() != play && presses < 30) {
            QWidget* was = QApplication::focusWidget();
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
            ++presses;
            QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() != was; }, 5000));
        }
        QCOMPARE(QApplication::focusWidget(), play);
        // After the save button, the eight nudges and the player's seek bar.
        QCOMPARE(presses, 10);

        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY(QTest::qWaitFor([&] { return form->MediaPlayer1->currentPosition() > 0.3; }, 10000));
        // The press left the focus on the button.
        QCOMPARE(QApplication::focusWidget(), play);
    }
};

QTEST_MAIN(TestCaptureKeyboardReal)
#include "test_capture_keyboard_real.moc"
