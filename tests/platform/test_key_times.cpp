// Key-downs carry the time the key went down, on the steady clock: the clock
// mapping behind every reader, and the reader of the program's own key events.
#include "platform/keystate.h"
#include "platform/x11keystate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace velmora;

namespace {
using Samples = QList<QPair<qint64, qint64>>; // stamp, arrival
using Times = QList<qint64>;
} // namespace

class KeyTimesTest : public QObject {
    Q_OBJECT
private slots:
    // Each event in turn: its stamp on the other clock and when it arrived,
    // then the steady time the mapping gives it.
    void clockMapping_data()
    {
        QTest::addColumn<Samples>("events");
        QTest::addColumn<Times>("mapped");
        QTest::newRow("first event: its arrival") << Samples{{500, 10'000}} << Times{10'000};
        QTest::newRow("a later event delayed: back to its stamp")
            << Samples{{500, 10'000}, {800, 10'340}} << Times{10'000, 10'300};
        QTest::newRow("a quicker delivery narrows the offset")
            << Samples{{500, 10'000}, {800, 10'290}, {900, 10'395}} << Times{10'000, 10'290, 10'390};
        QTest::newRow("lags older than the last minute go")
            << Samples{{500, 10'000}, {30'600, 40'200}, {61'000, 70'700}} << Times{10'000, 40'100, 70'600};
        QTest::newRow("the other clock wrapped: afresh")
            << Samples{{4'294'967'000, 10'000}, {200, 10'600}} << Times{10'000, 10'600};
        QTest::newRow("the other clock jumped on: afresh")
            << Samples{{500, 10'000}, {900, 12'400}, {1000, 12'520}} << Times{10'000, 12'400, 12'500};
    }

    void clockMapping()
    {
        QFETCH(Samples, events);
        QFETCH(Times, mapped);
        ClockMapping mapping;
        Times got;
        for (const auto& [stamp, arrival] : events)
            got << mapping.map(stamp, arrival);
        QCOMPARE(got, mapped);
    }

    // A round trip bounds the offset: events are never put before their time,
    // and one delayed past the bound comes back to its stamp without a restart.
    void clockMappingFromRoundTrip()
    {
        ClockMapping mapping;
        mapping.measure(1000, 50'000, 50'002);
        QCOMPARE(mapping.offset(), qint64(49'002));
        QCOMPARE(mapping.map(1500, 50'503, false), qint64(50'502));
        QCOMPARE(mapping.map(2000, 53'500, false), qint64(51'002));
    }

    // The reader of the program's own key events takes each F9/F10 press
    // once, at the event's own time: a press stamped 100 ms after the first
    // is timed 100 ms after it, though it came 400 ms later. Auto-repeat and
    // a held key give no second key-down; other keys none at all.
    void focusReaderTimesPostedKeyEvents()
    {
        QWidget w;
        FocusKeyState keys;
        QSignalSpy downs(&keys.notifier(), &KeyNotifier::keyDown);
        const auto post = [&](QEvent::Type type, int key, ulong stamp, bool repeat = false) {
            auto* e = new QKeyEvent(type, key, Qt::NoModifier, QString(), repeat);
            e->setTimestamp(stamp);
            QCoreApplication::postEvent(&w, e);
        };

        const qint64 sent = steadyNowMs();
        post(QEvent::KeyPress, Qt::Key_F9, 70'000);
        QVERIFY(QTest::qWaitFor([&] { return downs.size() == 1; }, 2000));
        const qint64 arrived = steadyNowMs();
        const qint64 first = downs[0][1].toLongLong();
        QCOMPARE(downs[0][0].toInt(), kVkF9);
        QVERIFY(first >= sent && first <= arrived);

        post(QEvent::KeyPress, Qt::Key_F9, 70'030, true);
        post(QEvent::KeyPress, Qt::Key_F9, 70'060);
        post(QEvent::KeyPress, Qt::Key_A, 70'070);
        post(QEvent::KeyRelease, Qt::Key_F9, 70'080);
        QTest::qWait(400);
        QCOMPARE(downs.size(), 1);
        QVERIFY(!keys.keyIsDown(kVkF9));

        post(QEvent::KeyPress, Qt::Key_F10, 70'100);
        QVERIFY(QTest::qWaitFor([&] { return downs.size() == 2; }, 2000));
        QCOMPARE(downs[1][0].toInt(), kVkF10);
        QCOMPARE(downs[1][1].toLongLong() - first, qint64(100));
    }
};

QTEST_MAIN(KeyTimesTest)
#include "test_key_times.moc"
