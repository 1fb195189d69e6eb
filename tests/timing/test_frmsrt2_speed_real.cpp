// The timing form with libmpv's player: slowed down, its clock runs at the
// chosen rate in media time, and the waveform strip follows the player.
#include "formats/textfile.h"
#include "formats/timecode.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "tests/support/media.h"
#include "timing/frmsrt2.h"
#include "waveform/waveformpanel.h"
#include "window/speedchoice.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace velmora;
using namespace velmora::test;

namespace {

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The position the clock shows, read back from its label.
double shownSeconds(const QLabel* clock)
{
    const QStringList p = clock->text().split(QRegularExpression(QStringLiteral("[:.]")));
    if (p.size() != 4)
        return -1;
    return p[0].toInt() * 3600 + p[1].toInt() * 60 + p[2].toInt() + p[3].toInt() / 1000.0;
}

} // namespace

class TestFrmSrt2SpeedReal : public RealPlayerFormTest {
    Q_OBJECT

private slots:
    void init() { startRealPlayerTest(); }
    void cleanup() { endRealPlayerTest(); }

    void clockRunsAtTheChosenSpeed_data()
    {
        QTest::addColumn<int>("choice");
        QTest::newRow("0.5×") << 0;
        QTest::newRow("1.25×") << 3;
    }
    void clockRunsAtTheChosenSpeed()
    {
        QFETCH(int, choice);
        MediaFolder media;
        const QString tone = media.tone(30);
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));
        writeAll(env->folder.file(QStringLiteral("makesrt.tmp")), joinLines({QStringLiteral("a")}));
        env->settings.waveform = true;

        auto* f = new FrmSrt_2(*services);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        env->dialogs.answerOpen(tone);
        f->CmdOpenMedia->click();
        QVERIFY(f->CmdStart->isEnabled());
        f->CboSpeed->setCurrentIndex(choice);
        const double speed = speedAt(choice);
        QCOMPARE(f->MediaPlayer1->speed(), speed);

        f->CmdStart->click();
        QVERIFY(QTest::qWaitFor([&] { return f->MediaPlayer1->currentPosition() > 0.2; }, 10000));
        WaveformStrip* strip = f->Waveform->strip();
        // Playing: the strip redraws at the screen's pace.
        QVERIFY(QTest::qWaitFor([&] { return strip->isFrameTimerActive(); }, 5000));

        // The clock's own tick, run at two moments 3 s apart.
        f->ClockTick();
        QElapsedTimer wall;
        wall.start();
        const double from = shownSeconds(f->LblNow);
        QTest::qWait(3000);
        f->ClockTick();
        const double elapsed = wall.nsecsElapsed() / 1e9;
        const double to = shownSeconds(f->LblNow);
        const double rate = (to - from) / elapsed;
        qInfo("%.3f s of media in %.3f s: %.3f x", to - from, elapsed, rate);
        QVERIFY2(std::abs(rate / speed - 1) <= 0.12,
                 qPrintable(QStringLiteral("%1 s of media in %2 s").arg(to - from).arg(elapsed)));

        // The strip's play position is the player's, and moves on screen
        // many times a second (a pixel is 1/69 s of media here).
        const double player = f->MediaPlayer1->currentPosition();
        QVERIFY2(std::abs(strip->position() - player) < 0.1,
                 qPrintable(QStringLiteral("strip %1, player %2").arg(strip->position()).arg(player)));
        PaintCounter counter;
        strip->installEventFilter(&counter);
        QTest::qWait(1000);
        strip->removeEventFilter(&counter);
        QVERIFY2(counter.paints >= 10, qPrintable(QString::number(counter.paints)));

        // Paused, the strip rests.
        f->CmdPause->click();
        QVERIFY(QTest::qWaitFor([&] { return !strip->isFrameTimerActive(); }, 5000));
        QVERIFY(std::abs(strip->position() - f->MediaPlayer1->currentPosition()) < 0.05);
    }
};

QTEST_MAIN(TestFrmSrt2SpeedReal)
#include "test_frmsrt2_speed_real.moc"
