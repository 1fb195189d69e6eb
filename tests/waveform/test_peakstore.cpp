#include "waveform/peakstore.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>

#include <unistd.h>

using namespace velmora;

namespace {

// Bins of a varied signal: loud and quiet stretches, some digital silence,
// values past full scale now and then.
QVector<LevelBin> signalBins(qint64 count, quint32 seed)
{
    QRandomGenerator rng(seed);
    QVector<LevelBin> bins;
    bins.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const double loudness = (i / 37) % 3 == 0 ? 0.0 : (i / 37) % 3 == 1 ? 0.02 : 1.1;
        LevelBin b;
        b.min = float(-loudness * rng.generateDouble());
        b.max = float(loudness * rng.generateDouble());
        b.rms = float(loudness * 0.5 * rng.generateDouble());
        bins.append(b);
    }
    return bins;
}

// Resident memory of this process in kB.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// The store's quantised finest entries, and which arrived, from scratch.
struct Reference {
    std::vector<qint8> min, max;
    std::vector<bool> filled;

    explicit Reference(qint64 count) : min(size_t(count), 0), max(size_t(count), 0), filled(size_t(count), false) {}
    void add(qint64 first, const QVector<LevelBin>& bins)
    {
        for (qint64 i = 0; i < bins.size(); ++i) {
            min[size_t(first + i)] = PeakStore::quantiseMin(bins[i].min);
            max[size_t(first + i)] = PeakStore::quantiseMax(bins[i].max);
            filled[size_t(first + i)] = true;
        }
    }
    // Brute-force min/max over [from, to) of what arrived.
    PeakColumn range(qint64 from, qint64 to) const
    {
        PeakColumn c;
        for (qint64 b = std::max<qint64>(from, 0); b < std::min<qint64>(to, qint64(min.size())); ++b) {
            if (!filled[size_t(b)])
                continue;
            c.min = std::min(c.min, min[size_t(b)]);
            c.max = std::max(c.max, max[size_t(b)]);
        }
        return c;
    }
};

bool sameColumn(const PeakColumn& a, const PeakColumn& b)
{
    return (a.empty() && b.empty()) || (a.min == b.min && a.max == b.max);
}

QString describe(const PeakColumn& c) { return QStringLiteral("(%1, %2)").arg(c.min).arg(c.max); }

} // namespace

class TestPeakStore : public QObject {
    Q_OBJECT

private slots:
    // Every pyramid entry, arbitrary ranges and drawn columns agree with a
    // min/max taken bin by bin, whatever the order and completeness of the
    // deliveries.
    void pyramidMatchesBruteForce_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("durationFirst");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("skipEvery");
        QTest::addColumn<qint64>("startAt");
        QTest::newRow("one bin") << qint64(1) << true << 1 << 0 << qint64(0);
        QTest::newRow("one level's worth plus one") << qint64(5) << true << 2 << 0 << qint64(0);
        QTest::newRow("uneven tail, in order") << qint64(1001) << true << 100 << 0 << qint64(0);
        QTest::newRow("from the middle, then the rest") << qint64(4097) << true << 97 << 0 << qint64(2500);
        QTest::newRow("gaps not delivered yet") << qint64(3000) << true << 50 << 3 << qint64(1200);
        QTest::newRow("length unknown, growing") << qint64(5000) << false << 333 << 0 << qint64(0);
        QTest::newRow("length unknown, from the middle") << qint64(2049) << false << 64 << 0 << qint64(1500);
    }
    void pyramidMatchesBruteForce()
    {
        QFETCH(qint64, count);
        QFETCH(bool, durationFirst);
        QFETCH(int, chunk);
        QFETCH(int, skipEvery);
        QFETCH(qint64, startAt);

        const QVector<LevelBin> all = signalBins(count, quint32(count));
        PeakStore store;
        Reference ref(count);
        if (durationFirst)
            store.setDuration(double(count) * kBinMs / 1000.0);
        // As the decoder delivers: from the start position to the end, then
        // from 0 up to it, in pieces; every skipEvery-th piece is missing.
        std::vector<qint64> starts;
        for (qint64 s = startAt; s < count; s += chunk)
            starts.push_back(s);
        for (qint64 s = 0; s < startAt; s += chunk)
            starts.push_back(s);
        int piece = 0;
        for (qint64 s : starts) {
            const qint64 end = std::min(count, s + chunk);
            const qint64 stop = s < startAt ? std::min(end, startAt) : end;
            ++piece;
            if (skipEvery && piece % skipEvery == 0)
                continue;
            const QVector<LevelBin> part = all.mid(s, stop - s);
            store.addBins(s, part);
            ref.add(s, part);
        }
        if (!durationFirst && skipEvery == 0)
            QCOMPARE(store.binCount(), count);

        // Every entry of every level.
        qint64 factor = 1;
        for (int level = 0; level < store.levelCount(); ++level, factor *= PeakStore::kLevelFactor) {
            for (qint64 i = 0; i * factor < count; ++i) {
                const PeakColumn got = store.entry(level, i);
                const PeakColumn want = ref.range(i * factor, (i + 1) * factor);
                QVERIFY2(sameColumn(got, want), qPrintable(QStringLiteral("level %1 entry %2: %3, expected %4")
                                                               .arg(level)
                                                               .arg(i)
                                                               .arg(describe(got), describe(want))));
            }
        }
        QVERIFY(store.entry(store.levelCount() - 1, 1).empty());

        // Random ranges, including ones reaching outside the store.
        QRandomGenerator rng(7);
        for (int k = 0; k < 2000; ++k) {
            const qint64 a = qint64(rng.bounded(int(count + 20))) - 10;
            const qint64 b = a + qint64(rng.bounded(int(count + 10)));
            QVERIFY2(sameColumn(store.range(a, b), ref.range(a, b)),
                     qPrintable(QStringLiteral("range %1..%2").arg(a).arg(b)));
        }

        // Drawn columns at whole and fractional widths, starting before 0.
        for (double perColumn : {0.37, 1.0, 2.5, 7.0, 64.3}) {
            const int columns = 300;
            const qint64 firstColumn = -3;
            std::vector<PeakColumn> got(columns);
            store.columns(firstColumn, perColumn, got.data(), columns);
            for (int c = 0; c < columns; ++c) {
                const qint64 from = qint64(std::floor(double(firstColumn + c) * perColumn));
                const qint64 to = std::max(from + 1, qint64(std::floor(double(firstColumn + c + 1) * perColumn)));
                QVERIFY2(sameColumn(got[size_t(c)], ref.range(from, to)),
                         qPrintable(QStringLiteral("%1 bins a column, column %2").arg(perColumn).arg(c)));
            }
        }
    }

    // Peaks round outward, so any sound shows at least one step, and are
    // clipped at full scale; silence stays flat.
    void peaksQuantiseOutward_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("asMin");
        QTest::addColumn<int>("asMax");
        QTest::newRow("silence") << 0.0f << 0 << 0;
        QTest::newRow("a whisper up") << 0.001f << 0 << 1;
        QTest::newRow("a whisper down") << -0.001f << -1 << 0;
        QTest::newRow("half") << 0.5f << 63 << 64;
        QTest::newRow("full scale") << 1.0f << 127 << 127;
        QTest::newRow("negative full scale") << -1.0f << -127 << -127;
        QTest::newRow("clipped above") << 1.7f << 127 << 127;
        QTest::newRow("clipped below") << -3.0f << -127 << -127;
    }
    void peaksQuantiseOutward()
    {
        QFETCH(float, value);
        QFETCH(int, asMin);
        QFETCH(int, asMax);
        QCOMPARE(int(PeakStore::quantiseMin(value)), asMin);
        QCOMPARE(int(PeakStore::quantiseMax(value)), asMax);
    }

    // Levels come back in dBFS to within half a step; silence reads as the floor.
    void levelsInDecibels_data()
    {
        QTest::addColumn<float>("rms");
        QTest::addColumn<float>("db");
        QTest::newRow("full scale") << 1.0f << 0.0f;
        QTest::newRow("-20 dB") << 0.1f << -20.0f;
        QTest::newRow("-6 dB") << 0.5012f << -6.0f;
        QTest::newRow("-47.3 dB") << float(std::pow(10.0, -47.3 / 20)) << -47.3f;
        QTest::newRow("-119 dB") << float(std::pow(10.0, -119.0 / 20)) << -119.0f;
        QTest::newRow("below the floor") << 1e-9f << PeakStore::kFloorDb;
        QTest::newRow("digital silence") << 0.0f << PeakStore::kFloorDb;
    }
    void levelsInDecibels()
    {
        QFETCH(float, rms);
        QFETCH(float, db);
        PeakStore store;
        store.addBins(3, {LevelBin{0, 0, rms}});
        QVERIFY(std::abs(store.levelDb(3) - db) <= PeakStore::kDbStep / 2 + 1e-4f);
        QVERIFY(std::isnan(store.levelDb(2)));
        QVERIFY(std::isnan(store.levelDb(4)));
    }

    // What has arrived: single bins, ranges, the fraction, levels of missing
    // bins, and a bin delivered twice counted once.
    void filledRanges_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("any");
        // The store below: 1,000 bins, arrived 300..699 and 900..999.
        QTest::newRow("inside the first piece") << qint64(300) << qint64(700) << true << true;
        QTest::newRow("one bin before it") << qint64(299) << qint64(700) << false << true;
        QTest::newRow("one bin after it") << qint64(300) << qint64(701) << false << true;
        QTest::newRow("the gap") << qint64(700) << qint64(900) << false << false;
        QTest::newRow("across the gap") << qint64(650) << qint64(950) << false << true;
        QTest::newRow("to the end and past it") << qint64(900) << qint64(5000) << true << true;
        QTest::newRow("before the start") << qint64(-50) << qint64(0) << true << false;
        QTest::newRow("the whole") << qint64(0) << qint64(1000) << false << true;
        QTest::newRow("empty range") << qint64(500) << qint64(500) << true << false;
        QTest::newRow("word-aligned inside") << qint64(320) << qint64(640) << true << true;
    }
    void filledRanges()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(bool, all);
        QFETCH(bool, any);
        PeakStore store;
        store.setDuration(10.0);
        QCOMPARE(store.filledFraction(), 0.0);
        store.addBins(300, signalBins(400, 1));
        store.addBins(900, signalBins(100, 2));
        store.addBins(950, signalBins(50, 3));
        QCOMPARE(store.binCount(), qint64(1000));
        QCOMPARE(store.filledBins(), qint64(500));
        QCOMPARE(store.filledFraction(), 0.5);
        QCOMPARE(store.isFilled(from, to), all);
        QCOMPARE(store.anyFilled(from, to), any);
        for (qint64 b = std::max<qint64>(from, 0); b < std::min<qint64>(to, 1000); ++b)
            QCOMPARE(std::isnan(store.levelDb(b)), !((b >= 300 && b < 700) || b >= 900));
    }

    // An hour of media fits in 2 MB, and the count is of real storage: the
    // finest peaks and the levels alone take three bytes a bin.
    void hourFitsInTwoMegabytes()
    {
        const qint64 hourBins = 3600 * 1000 / kBinMs;
        PeakStore store;
        store.setDuration(3600.0);
        const QVector<LevelBin> second = signalBins(1000 / kBinMs, 5);
        for (qint64 s = 0; s < hourBins; s += second.size())
            store.addBins(s, second);
        QCOMPARE(store.binCount(), hourBins);
        QCOMPARE(store.filledFraction(), 1.0);
        qInfo("one hour: %lld bytes", store.bytes());
        QVERIFY(store.bytes() <= 2 * 1024 * 1024);
        QVERIFY(store.bytes() >= 3 * hourBins);
    }

    // The form makes the store for the whole media as soon as its length is
    // known, on the GUI thread: for two hours that must not write (and so
    // fault in) its megabytes at once. Bins that come later, and a store
    // cleared and made again, still read right.
    void longStoreTakesMemoryAsBinsArrive()
    {
        const qint64 twoHours = 2 * 3600 * 1000 / kBinMs;
        for (int round = 0; round < 2; ++round) {
            PeakStore store;
            if (round == 1) { // memory an earlier store used, given back
                store.setDuration(7200.0);
                store.addBins(0, signalBins(twoHours, 7));
                store.clear();
            }
            const long before = residentKb();
            store.setDuration(7200.0);
            const long risen = residentKb() - before;
            QVERIFY2(risen < 256, qPrintable(QStringLiteral("round %1: %2 kB resident").arg(round).arg(risen)));
            QCOMPARE(store.binCount(), twoHours);
            QCOMPARE(store.filledBins(), 0);
            QVERIFY(store.entry(0, twoHours - 1).empty());
            QVERIFY(store.range(0, twoHours).empty());
            const QVector<LevelBin> bins = signalBins(600, 9);
            store.addBins(360000, bins);
            Reference ref(twoHours);
            ref.add(360000, bins);
            PeakColumn expected;
            for (qint64 b = 360000; b < 360600; ++b) {
                expected.min = std::min(expected.min, ref.min[size_t(b)]);
                expected.max = std::max(expected.max, ref.max[size_t(b)]);
            }
            const PeakColumn all = store.range(0, twoHours);
            QCOMPARE(all.min, expected.min);
            QCOMPARE(all.max, expected.max);
            QVERIFY(store.entry(0, 359999).empty() && store.entry(0, 360600).empty());
            QVERIFY2(std::isnan(store.levelDb(359999)), qPrintable(QString::number(round)));
            QVERIFY2(!std::isnan(store.levelDb(360000)), qPrintable(QString::number(store.levelDb(360000))));
        }
    }
};

QTEST_APPLESS_MAIN(TestPeakStore)
#include "test_peakstore.moc"
