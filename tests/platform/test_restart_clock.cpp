// The restart clock without libmpv: the test tells it when playback started,
// seeked and changed speed, and asks where the media was at a key's time.
#include "platform/restartclock.h"

#include <QTest>
#include <vector>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// All times are milliseconds after an arbitrary moment of the steady clock.
const SteadyClock::time_point kZero{1000s};

SteadyClock::time_point at(double ms)
{
    return kZero + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double, std::milli>(ms));
}

// A key pressed at a whole millisecond.
std::chrono::milliseconds key(qint64 ms)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(at(ms).time_since_epoch());
}

// What the player told the clock: a start (playback restarted at `ms` from
// `pos` at `rate`) or a seek (rate < 0: stands at `pos` from `ms` on).
struct Event {
    double ms;
    double pos;
    double rate;
};

constexpr double kSeek = -1;

RestartClock clockAfter(const std::vector<Event>& events)
{
    RestartClock clock;
    for (const Event& e : events) {
        if (e.rate == kSeek)
            clock.standAt(at(e.ms), e.pos);
        else
            clock.start(e.pos, at(e.ms), e.rate);
    }
    return clock;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Event>)

class TestRestartClock : public QObject {
    Q_OBJECT
private slots:
    void positionAtKeyTime_data()
    {
        QTest::addColumn<std::vector<Event>>("events");
        QTest::addColumn<double>("duration");
        QTest::addColumn<qint64>("keyMs");
        QTest::addColumn<double>("position");

        const std::vector<Event> playing{{0, 10.0, 1}};
        QTest::newRow("playing, at the start") << playing << 0.0 << qint64(0) << 10.0;
        QTest::newRow("playing, half a second on") << playing << 0.0 << qint64(500) << 10.5;
        QTest::newRow("playing, a second and a quarter on") << playing << 0.0 << qint64(1250) << 11.25;
        QTest::newRow("before the first span: where it began") << playing << 0.0 << qint64(-300) << 10.0;
        QTest::newRow("never past the end") << playing << 10.2 << qint64(500) << 10.2;
        QTest::newRow("length unknown: runs on") << playing << 0.0 << qint64(5000) << 15.0;

        // Played from 10 s, seeked to 30 s at 1 s, restarted there at 1.1 s.
        const std::vector<Event> seek{{0, 10.0, 1}, {1000, 30.0, kSeek}, {1100, 30.0, 1}};
        QTest::newRow("seek: before it, still playing") << seek << 0.0 << qint64(900) << 10.9;
        QTest::newRow("seek: under way, the target") << seek << 0.0 << qint64(1050) << 30.0;
        QTest::newRow("seek: playing on from the target") << seek << 0.0 << qint64(1600) << 30.5;

        // A span that began within the key's millisecond was already in force.
        const std::vector<Event> sameMs{{0, 10.0, 1}, {1000.6, 30.0, kSeek}};
        QTest::newRow("seek within the key's millisecond") << sameMs << 0.0 << qint64(1000) << 30.0;
        QTest::newRow("the millisecond before it") << sameMs << 0.0 << qint64(999) << 10.999;

        // Paused at 4 s (standing), played again from 4 s at 2 s.
        const std::vector<Event> pause{{0, 3.0, 1}, {1000, 4.0, kSeek}, {2000, 4.0, 1}};
        QTest::newRow("pause: standing") << pause << 0.0 << qint64(1500) << 4.0;
        QTest::newRow("pause: playing again") << pause << 0.0 << qint64(2250) << 4.25;

        // Half speed from 2 s on, then double speed from 3 s on.
        const std::vector<Event> speed{{0, 0.0, 1}, {2000, 2.0, 0.5}, {3000, 2.5, 2}};
        QTest::newRow("speed: before the change") << speed << 0.0 << qint64(1000) << 1.0;
        QTest::newRow("speed: at half speed") << speed << 0.0 << qint64(2500) << 2.25;
        QTest::newRow("speed: at double speed") << speed << 0.0 << qint64(3250) << 3.0;

        // A restart stamped before the last span replaces it: the speed
        // change noted at 1 s gives way to the restart at 0.5 s.
        const std::vector<Event> late{{0, 0.0, 1}, {1000, 1.0, 2}, {500, 0.5, 1}};
        QTest::newRow("a later word stamped earlier wins") << late << 0.0 << qint64(1500) << 1.5;

        // A second and a half back is kept, with the span in force then.
        const std::vector<Event> long_{{0, 0.0, 1}, {5000, 20.0, 1}, {10000, 40.0, 1}};
        QTest::newRow("old spans forgotten") << long_ << 0.0 << qint64(1000) << 20.0;
        QTest::newRow("the span in force a second back kept") << long_ << 0.0 << qint64(9000) << 24.0;

        QTest::newRow("never below 0") << std::vector<Event>{{0, -0.5, 1}} << 0.0 << qint64(200) << 0.0;
    }

    void positionAtKeyTime()
    {
        QFETCH(std::vector<Event>, events);
        QFETCH(double, duration);
        QFETCH(qint64, keyMs);
        QFETCH(double, position);
        const RestartClock clock = clockAfter(events);
        QVERIFY(clock.hasSpans());
        QVERIFY(qAbs(clock.positionAt(key(keyMs), duration) - position) < 1e-9);
    }

    void noSpansAnswersZero()
    {
        const RestartClock clock;
        QVERIFY(!clock.hasSpans());
        QVERIFY(!clock.running());
        QCOMPARE(clock.positionAt(key(0), 0), 0.0);
    }

    // The running clock reads from its start at its speed; a seek or a stop
    // stops it and keeps what happened for positionAt.
    void runningClockReads()
    {
        RestartClock clock = clockAfter({{0, 10.0, 1.5}});
        QVERIFY(clock.running());
        QCOMPARE(clock.speed(), 1.5);
        QCOMPARE(clock.reading(at(0), 0), 10.0);
        QCOMPARE(clock.reading(at(2000), 0), 13.0);
        QCOMPARE(clock.reading(at(2000), 12.0), 12.0);

        clock.standAt(at(2000), 50.0);
        QVERIFY(!clock.running());
        QCOMPARE(clock.positionAt(key(1000), 0), 11.5);

        clock.start(50.0, at(2100), 1);
        clock.stopRunning();
        QVERIFY(!clock.running());
        QCOMPARE(clock.positionAt(key(2600), 0), 50.5);
    }

    // libmpv's time-pos a little past the clock is jitter; far past it or
    // far behind it, the clock no longer follows the media. The bounds grow
    // with the speed.
    void straysFromTimePos_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("timePos");
        QTest::addColumn<bool>("strays");
        QTest::newRow("same") << 1.0 << 10.0 << false;
        QTest::newRow("3 ms past") << 1.0 << 10.003 << false;
        QTest::newRow("5 ms past") << 1.0 << 10.005 << true;
        QTest::newRow("200 ms behind (a stale update)") << 1.0 << 9.8 << false;
        QTest::newRow("300 ms behind (stalled)") << 1.0 << 9.7 << true;
        QTest::newRow("5 ms past at double speed") << 2.0 << 10.005 << false;
        QTest::newRow("9 ms past at double speed") << 2.0 << 10.009 << true;
        QTest::newRow("300 ms behind at double speed") << 2.0 << 9.7 << false;
        QTest::newRow("200 ms behind at half speed") << 0.5 << 9.8 << true;
    }

    void straysFromTimePos()
    {
        QFETCH(double, speed);
        QFETCH(double, timePos);
        QFETCH(bool, strays);
        const RestartClock clock = clockAfter({{0, 10.0, speed}});
        QCOMPARE(clock.strays(timePos, 10.0), strays);
    }

    // Without spans the player runs libmpv's word back by the time since.
    void runBack_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("agoMs");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("then");
        QTest::newRow("100 ms ago") << 5.0 << 100 << 1.0 << 4.9;
        QTest::newRow("100 ms ago at double speed") << 5.0 << 100 << 2.0 << 4.8;
        QTest::newRow("a time to come: now") << 5.0 << -100 << 1.0 << 5.0;
        QTest::newRow("never before 0") << 0.05 << 100 << 1.0 << 0.0;
    }

    void runBack()
    {
        QFETCH(double, position);
        QFETCH(int, agoMs);
        QFETCH(double, speed);
        QFETCH(double, then);
        QVERIFY(qAbs(positionRunBack(position, std::chrono::milliseconds(agoMs), speed) - then) < 1e-9);
    }
};

QTEST_GUILESS_MAIN(TestRestartClock)
#include "test_restart_clock.moc"
