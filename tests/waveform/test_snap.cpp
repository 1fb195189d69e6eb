/*
 * Checks snap::snapStart and snap::snapEnd, which move a key time to a nearby speech onset or
 * offset found in 10 ms level bins, or give nothing. Levels builds synthetic dB runs from steady
 * holds, linear fades and NaN gaps for bins not decoded yet, and oneWord gives the common case of
 * silence with one second of speech from 2.0 s to 3.0 s. Each data row gives an expected interval,
 * or NaN for no move, and check tests the result against it. fromStore feeds the same levels to a
 * PeakStore as RMS bins, so the store overloads must agree and give nothing where bins have not
 * arrived.
 */
#include "waveform/peakstore.h"
#include "waveform/snap.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <limits>

using namespace velmora;

namespace {

// A NaN lo in a data row means the call must return no time.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
// A previous end of minus infinity puts no lower bound on where the onset may lie.
constexpr double kNoBound = -std::numeric_limits<double>::infinity();
constexpr float kSilence = -120.0f;

// A generated run of 10 ms levels, built piece by piece.
class Levels {
public:
    // `ms` of a steady level, with a seeded wander of +-`wander` dB (a
    // noise floor's 10 ms levels are never quite flat).
    Levels& hold(int ms, float db, float wander = 0)
    {
        // ms is split into whole bins, so any remainder under kBinMs is dropped; each bin wanders
        // uniformly within db ± wander, from a generator seeded with 42, so every fresh Levels
        // gives the same run.
        for (int i = 0; i < ms / kBinMs; ++i)
            db_.push_back(db + wander * float(rng_.generateDouble() * 2 - 1));
        return *this;
    }
    // A linear fade in dB over `ms`, from `from` to `to`.
    Levels& fade(int ms, float from, float to)
    {
        // For 400 ms, n is 40 and the step is (to - from) / 39, so the first bin is exactly from
        // and the last exactly to.
        const int n = ms / kBinMs;
        for (int i = 0; i < n; ++i)
            db_.push_back(from + (to - from) * float(i) / float(n - 1));
        return *this;
    }
    // Bins [fromMs, toMs) not decoded yet.
    Levels& missing(int fromMs, int toMs)
    {
        // The loop stops at the end of the run, so a range reaching past it marks only bins that
        // exist.
        for (int b = fromMs / kBinMs; b < toMs / kBinMs && b < int(db_.size()); ++b)
            db_[size_t(b)] = std::numeric_limits<float>::quiet_NaN();
        return *this;
    }
    // The span covers the whole run from bin 0, with the media length equal to the number of
    // generated bins.
    snap::LevelSpan span() const { return {0, db_, qint64(db_.size())}; }
    const std::vector<float>& db() const { return db_; }

private:
    std::vector<float> db_;
    QRandomGenerator rng_{42};
};

// Silence, then speech from 2.0 s to 3.0 s, then silence to 5 s.
Levels oneWord(float floorDb = kSilence, float speechDb = -20, float wander = 0)
{
    // In 10 ms bins, silence fills 0 to 199, speech 200 to 299 and silence 300 to 499; the speech
    // always wanders by 2 dB, the floor only by the given amount.
    return Levels().hold(2000, floorDb, wander).hold(1000, speechDb, 2).hold(2000, floorDb, wander);
}

} // namespace

// Registered so that LevelSpan can serve as a QTest data column.
Q_DECLARE_METATYPE(snap::LevelSpan)

class TestSnap : public QObject {
    Q_OBJECT

private:
    // Expected: nothing (lo is NaN), one time (lo == hi) or a time in [lo, hi].
    static void check(std::optional<double> got, double lo, double hi)
    {
        // With lo NaN, any returned time fails, and the message shows where it moved.
        if (std::isnan(lo)) {
            QVERIFY2(!got, qPrintable(QStringLiteral("moved to %1").arg(got.value_or(0))));
            return;
        }
        QVERIFY2(got, "no move");
        // The 1e-9 slack absorbs rounding when bin indexes turn into seconds, such as bin 212
        // giving 2.12.
        QVERIFY2(*got >= lo - 1e-9 && *got <= hi + 1e-9,
                 qPrintable(QStringLiteral("%1, expected %2..%3").arg(*got).arg(lo).arg(hi)));
    }

private slots:
    // The rows bound the onset window: an onset up to 0.6 s before the key is taken (key 2.6
    // reaches 2.0, 2.61 does not), an onset after the key never is.
    void start_data()
    {
        QTest::addColumn<snap::LevelSpan>("levels");
        QTest::addColumn<double>("key");
        QTest::addColumn<double>("previousEnd");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");

        const auto word = oneWord().span();
        QTest::newRow("onset 150 ms before the key") << word << 2.15 << kNoBound << 2.0 << 2.0;
        // People press 0.2 to 0.5 s after the voice starts.
        QTest::newRow("onset 450 ms before the key") << word << 2.45 << kNoBound << 2.0 << 2.0;
        QTest::newRow("onset just inside the window") << word << 2.6 << kNoBound << 2.0 << 2.0;
        QTest::newRow("onset just outside the window") << word << 2.61 << kNoBound << kNone << kNone;
        // Speech from 1.5 s to 1.8 s and from 2.0 s; key 2.05 must land on 2.0, not on the earlier
        // onset.
        QTest::newRow("a short sentence's onset before the latest one") << Levels()
                                                                               .hold(1500, kSilence)
                                                                               .hold(300, -20)
                                                                               .hold(200, kSilence)
                                                                               .hold(1000, -20)
                                                                               .hold(2000, kSilence)
                                                                               .span()
                                                                        << 2.05 << kNoBound << 2.0 << 2.0;
        QTest::newRow("key on the onset") << word << 2.0 << kNoBound << 2.0 << 2.0;
        QTest::newRow("onset after the key") << word << 1.95 << kNoBound << kNone << kNone;
        // The only onset, 2.0, lies 0.7 s before key 2.7, outside the window.
        QTest::newRow("inside long speech") << word << 2.7 << kNoBound << kNone << kNone;
        QTest::newRow("nothing but silence")
            << Levels().hold(5000, kSilence).span() << 2.15 << kNoBound << kNone << kNone;
        QTest::newRow("nothing but a steady hum")
            << Levels().hold(5000, -25, 1).span() << 2.15 << kNoBound << kNone << kNone;
        QTest::newRow("over a noise floor") << oneWord(-45, -20, 2).span() << 2.2 << kNoBound << 2.0 << 2.0;
        // A floor of -30 dB with speech at -25 dB is too little rise to count, while -45 under -20
        // does.
        QTest::newRow("too little over the floor") << oneWord(-30, -25, 1).span() << 2.2 << kNoBound << kNone << kNone;
        QTest::newRow("nothing reaches -50 dBFS")
            << oneWord(kSilence, -60).span() << 2.15 << kNoBound << kNone << kNone;
        // A fade from the floor: speech starts where it clears the floor's
        // wander, early in the fade, not where it gets loud.
        QTest::newRow("fade in over 400 ms")
            << Levels().hold(2000, -60, 1).fade(400, -60, -15).hold(600, -15, 2).hold(2000, -60, 1).span() << 2.25
            << kNoBound << 2.0 << 2.1;
        // A 20 ms burst at -10 dB is too short to be taken as speech.
        QTest::newRow("a click alone") << Levels().hold(2000, kSilence).hold(20, -10).hold(2980, kSilence).span() << 2.1
                                       << kNoBound << kNone << kNone;
        // The 60 ms dip to -70 dB does not split the speech from 1.5 s to 3.0 s, so the only onset
        // is 1.5, 0.7 s before key 2.2.
        QTest::newRow("a pause too short to end a word") << Levels()
                                                                .hold(1500, kSilence)
                                                                .hold(500, -20, 2)
                                                                .hold(60, -70)
                                                                .hold(940, -20, 2)
                                                                .hold(2000, kSilence)
                                                                .span()
                                                         << 2.2 << kNoBound << kNone << kNone;
        // A 120 ms gap does split speech, unlike the 60 ms one above, so key 2.2 picks the onset
        // at 2.12 over the one at 1.9.
        QTest::newRow("two onsets: the one nearer the key") << Levels()
                                                                   .hold(1900, kSilence)
                                                                   .hold(100, -20)
                                                                   .hold(120, kSilence)
                                                                   .hold(880, -20)
                                                                   .hold(2000, kSilence)
                                                                   .span()
                                                            << 2.2 << kNoBound << 2.12 << 2.12;
        // An onset at bin 0 counts, giving time 0.0.
        QTest::newRow("onset at the start of the media")
            << Levels().hold(1000, -20).hold(2000, kSilence).span() << 0.2 << kNoBound << 0.0 << 0.0;
        // The onset may not lie before the previous line's end; an end exactly on the onset still
        // allows it.
        QTest::newRow("previous line ends after the onset") << word << 2.2 << 2.05 << kNone << kNone;
        QTest::newRow("previous line ends on the onset") << word << 2.2 << 2.0 << 2.0 << 2.0;
        QTest::newRow("previous line ends before the onset") << word << 2.2 << 1.95 << 2.0 << 2.0;
        // With the previous end at 2.15, both onsets (1.9 and 2.12) lie before it, so nothing is
        // returned.
        QTest::newRow("previous line ends after both onsets") << Levels()
                                                                     .hold(1900, kSilence)
                                                                     .hold(100, -20)
                                                                     .hold(120, kSilence)
                                                                     .hold(880, -20)
                                                                     .hold(2000, kSilence)
                                                                     .span()
                                                              << 2.2 << 2.15 << kNone << kNone;
        // Undecoded bins around the onset or just after the key give no move, while a gap far
        // beyond the key leaves the answer at 2.0.
        QTest::newRow("not decoded at the onset")
            << oneWord().missing(1950, 2100).span() << 2.15 << kNoBound << kNone << kNone;
        QTest::newRow("not decoded just after the key")
            << oneWord().missing(2200, 5000).span() << 2.15 << kNoBound << kNone << kNone;
        QTest::newRow("not decoded far away") << oneWord().missing(3500, 5000).span() << 2.15 << kNoBound << 2.0 << 2.0;
        // An empty span that still names a 500-bin media length.
        snap::LevelSpan nothing;
        nothing.mediaBins = 500;
        QTest::newRow("nothing decoded") << nothing << 2.15 << kNoBound << kNone << kNone;
    }
    void start()
    {
        QFETCH(snap::LevelSpan, levels);
        QFETCH(double, key);
        QFETCH(double, previousEnd);
        QFETCH(double, lo);
        QFETCH(double, hi);
        check(snap::snapStart(levels, key, previousEnd), lo, hi);
    }

    // The rows bound the offset window to 0.3 s either side of the key: offset 3.0 is reached from
    // 2.7 and from 3.3 but not from 2.69 or 3.31.
    void end_data()
    {
        QTest::addColumn<snap::LevelSpan>("levels");
        QTest::addColumn<double>("key");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");

        const auto word = oneWord().span();
        QTest::newRow("offset 200 ms after the key") << word << 2.8 << 2.0 << 3.0 << 3.0;
        QTest::newRow("offset 200 ms before the key") << word << 3.2 << 2.0 << 3.0 << 3.0;
        QTest::newRow("offset just inside after") << word << 2.7 << 2.0 << 3.0 << 3.0;
        QTest::newRow("offset just outside after") << word << 2.69 << 2.0 << kNone << kNone;
        QTest::newRow("offset just outside before") << word << 3.31 << 2.0 << kNone << kNone;
        QTest::newRow("inside long speech")
            << Levels().hold(1000, kSilence).hold(3000, -20, 2).hold(1000, kSilence).span() << 2.5 << 1.0 << kNone
            << kNone;
        QTest::newRow("over a noise floor") << oneWord(-45, -20, 2).span() << 3.1 << 2.0 << 3.0 << 3.0;
        // The fade falls from -15 to -60 dB between 3.0 s and 3.4 s; the offset is expected late
        // in it, from 3.2 s on, where it sinks into the floor.
        QTest::newRow("fade out over 400 ms")
            << Levels().hold(2000, -60, 1).hold(1000, -15, 2).fade(400, -15, -60).hold(1600, -60, 1).span() << 3.2
            << 2.0 << 3.2 << 3.4;
        // Speech ends at 2.5 and at 3.0; key 2.7 is 0.2 s from 2.5 and 0.3 s from 3.0, so 2.5 is
        // nearer.
        QTest::newRow("two offsets: the nearer") << Levels()
                                                        .hold(1000, kSilence)
                                                        .hold(1500, -20)
                                                        .hold(200, kSilence)
                                                        .hold(300, -20)
                                                        .hold(2000, kSilence)
                                                        .span()
                                                 << 2.7 << 1.0 << 2.5 << 2.5;
        // Key 2.75 is 0.25 s from both offsets, and the tie goes to 3.0.
        QTest::newRow("two offsets equally near: the later") << Levels()
                                                                    .hold(1000, kSilence)
                                                                    .hold(1500, -20)
                                                                    .hold(200, kSilence)
                                                                    .hold(300, -20)
                                                                    .hold(2000, kSilence)
                                                                    .span()
                                                             << 2.75 << 1.0 << 3.0 << 3.0;
        // The offset must come strictly after the line's own start: a start at 3.0 or later leaves
        // no offset at 3.0.
        QTest::newRow("offset before the line's own start") << word << 3.1 << 3.05 << kNone << kNone;
        QTest::newRow("offset on the line's own start") << word << 3.1 << 3.0 << kNone << kNone;
        // A start of 2.6 rules out the offset at 2.5 but keeps the one at 3.0, 0.3 s after the
        // key.
        QTest::newRow("own start skips only the earlier offset") << Levels()
                                                                        .hold(1000, kSilence)
                                                                        .hold(1500, -20)
                                                                        .hold(200, kSilence)
                                                                        .hold(300, -20)
                                                                        .hold(2000, kSilence)
                                                                        .span()
                                                                 << 2.7 << 2.6 << 3.0 << 3.0;
        // Speech running to the last bin ends at the media end, 3.0 s.
        QTest::newRow("speech to the end of the media")
            << Levels().hold(2000, kSilence).hold(1000, -20).span() << 2.85 << 2.0 << 3.0 << 3.0;
        // Undecoded bins after the key or between the start and the key both give no move.
        QTest::newRow("not decoded after the key")
            << oneWord().missing(3050, 5000).span() << 2.85 << 2.0 << kNone << kNone;
        QTest::newRow("not decoded before the key")
            << oneWord().missing(2500, 2600).span() << 2.85 << 2.0 << kNone << kNone;
    }
    void end()
    {
        QFETCH(snap::LevelSpan, levels);
        QFETCH(double, key);
        QFETCH(double, start);
        QFETCH(double, lo);
        QFETCH(double, hi);
        check(snap::snapEnd(levels, key, start), lo, hi);
    }

    // The same answers from a store fed as the decoder feeds it (RMS values,
    // kept in half-decibel steps), and none where it has not arrived yet.
    void fromStore_data()
    {
        // decodedFrom is a bin index: 230 is 2.3 s, after the onset at 2.0 but before the offset
        // at 3.0, and 400 is past both.
        QTest::addColumn<qint64>("decodedFrom");
        QTest::addColumn<double>("startKey");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("endKey");
        QTest::addColumn<double>("end");
        QTest::newRow("all decoded") << qint64(0) << 2.2 << 2.0 << 2.9 << 3.0;
        QTest::newRow("decoded from 2.3 s on") << qint64(230) << 2.2 << kNone << 2.9 << 3.0;
        QTest::newRow("decoded from 4 s on") << qint64(400) << 2.2 << kNone << 2.9 << kNone;
    }
    void fromStore()
    {
        QFETCH(qint64, decodedFrom);
        QFETCH(double, startKey);
        QFETCH(double, start);
        QFETCH(double, endKey);
        QFETCH(double, end);
        // Floor at -50 dB and speech at -18 dB; each dB value becomes a linear RMS by 10^(dB/20),
        // so -20 dB gives 0.1, with fixed peaks of ±0.1.
        const Levels levels = oneWord(-50, -18, 2);
        QVector<LevelBin> bins;
        for (float db : levels.db())
            bins.append(LevelBin{-0.1f, 0.1f, float(std::pow(10.0, db / 20))});
        PeakStore store;
        store.setDuration(double(bins.size()) * kBinMs / 1000.0);
        // Only bins from decodedFrom to the end are delivered, at their own indexes, leaving the
        // earlier ones missing.
        store.addBins(decodedFrom, bins.mid(decodedFrom));
        // A NaN expected start makes check require that nothing is returned.
        check(snap::snapStart(store, startKey, kNoBound), start, start);
        check(snap::snapEnd(store, endKey, 2.0), end, end);
    }
};

QTEST_APPLESS_MAIN(TestSnap)
#include "test_snap.moc"
