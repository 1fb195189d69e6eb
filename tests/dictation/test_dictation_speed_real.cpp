// The capture form slowed down with the real player: the clock runs at the
// chosen rate and the loop still turns at its end mark in media time.
#include "dictation/frmlrcmake2.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "tests/support/media.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace velmora;
using namespace velmora::test;

class TestDictationSpeedReal : public RealPlayerFormTest {
    Q_OBJECT

private slots:
    void init() { startRealPlayerTest(); }
    void cleanup() { endRealPlayerTest(); }

    void halfSpeedClockAndLoop()
    {
        MediaFolder media;
        const QString tone = media.tone(20);
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));

        QPointer<FrmLrcMake_2> form = new FrmLrcMake_2(*services, tone, QStringLiteral("none"));
        form->ForwardExit = true;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        MediaPlayer* player = form->MediaPlayer1;
        QCOMPARE(player->speed(), 1.0);

        form->CboSpeed->setCurrentIndex(0);
        QCOMPARE(player->speed(), 0.5);
        QVERIFY(player->play());
        QVERIFY(QTest::qWaitFor([&] { return player->currentPosition() > 0.2; }, 10000));

        // The clock advances at half the wall clock's rate.
        QElapsedTimer wall;
        const double from = player->currentPosition();
        wall.start();
        QTest::qWait(2000);
        const double media1 = player->currentPosition() - from;
        const double rate = media1 / (wall.nsecsElapsed() / 1e9);
        QVERIFY2(std::abs(rate - 0.5) <= 0.5 * 0.12, qPrintable(QString::number(rate)));

        // Mark a stretch of about a second of media and let it loop.
        form->clockTick();
        form->takeStartMark();
        const float start = form->StartMark;
        QVERIFY(QTest::qWaitFor([&] { return player->currentPosition() > start + 1.0; }, 10000));
        form->clockTick();
        form->takeEndMark();
        const float end = form->EndMark;
        QVERIFY(form->Timer2->isActive());

        // Watch the position until the loop has turned twice.
        double highest = 0;
        int turns = 0;
        double previous = player->currentPosition();
        QElapsedTimer watch;
        watch.start();
        while (turns < 2 && watch.elapsed() < 15000) {
            QTest::qWait(5);
            const double now = player->currentPosition();
            if (now < previous - 0.3) {
                ++turns;
                // Back at the start mark.
                QVERIFY2(std::abs(now - start) < 0.08,
                         qPrintable(QStringLiteral("%1 after the turn, start %2").arg(now).arg(start)));
            } else {
                highest = std::max(highest, now);
            }
            previous = now;
        }
        QCOMPARE(turns, 2);
        qInfo("clock at %.3f of the wall clock's rate; the loop turned at %.3f s for an end mark at %.3f s", rate,
              highest, double(end));
        // It turned at the end mark in media time: not before it, and no
        // later than a loop tick of slowed media after it.
        QVERIFY2(highest >= end && highest <= end + 0.1,
                 qPrintable(QStringLiteral("highest %1, end %2").arg(highest).arg(end)));
        QCOMPARE(form->StartMark, start);
        QCOMPARE(form->EndMark, end);
        form->discard();
    }
};

QTEST_MAIN(TestDictationSpeedReal)
#include "test_dictation_speed_real.moc"
