/*
 * Tests speech detection on the 10 ms level stream. Sound builds mono 16 kHz samples from voice,
 * silence, noise and music, and levels() turns them into the dB levels that PeakStore gives out.
 * Those levels go to findStretches, whose Stretch results (start, voiceEnd, run-on end, inner
 * pauses) then feed nextProposal and align, or hand-built stretches stand in for them. Further
 * tests read Params from settings and check that SpeechAnalysis runs in the background, keeps one
 * result per media path and drops it when cancelled.
 */
#include "tests/support/fakes.h"
#include "waveform/peakstore.h"
#include "waveform/speech.h"
#include "waveform/speechanalysis.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <numbers>

using namespace velmora;
using speech::Stretch;

namespace {

constexpr int kRate = 16000;
// Samples per level bin; with 10 ms bins, as levels() assumes, 16000 * 10 / 1000 = 160.
constexpr int kBinSamples = kRate * kBinMs / 1000;
// Edges found on generated sound lie this close to where it changes.
constexpr double kEdgeSlack = 0.04;

// Decibels to linear gain: -20 dB gives 0.1, -35 dB about 0.0178, -55 dB about 0.0018.
double amplitudeOf(double db) { return std::pow(10.0, db / 20.0); }

// Generated sound, built piece by piece, mono at 16 kHz.
class Sound {
public:
    // A voice-like tone: a 180 Hz buzz with four harmonics, its loudness
    // rising and falling five times a second like syllables, down to 30 dB
    // less between them; RMS about `db`.
    Sound& voice(int ms, double db = -20)
    {
        // Integer arithmetic: at 16 kHz each millisecond is exactly 16 samples, so 1500 ms gives
        // 24000.
        const int n = ms * kRate / 1000;
        // The 1.6 gain and the division by 1.5 below set the overall level that the comment above
        // gives as RMS about db.
        const double a = amplitudeOf(db) * 1.6;
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / kRate;
            // sin² of 5πt repeats every 0.2 s and is zero at t = 0, 0.2, 0.4 and so on. t restarts
            // at each voice() call, so every piece begins in a trough.
            const double syllable = std::pow(std::sin(std::numbers::pi * 5 * t), 2);
            double buzz = 0;
            for (int h = 1; h <= 4; ++h)
                buzz += std::sin(2 * std::numbers::pi * 180 * h * t) / h;
            // The envelope never falls below 0.03, which is about -30 dB, so the troughs stay
            // faintly voiced rather than silent.
            samples_.push_back(float(a * (0.03 + 0.97 * syllable) * buzz / 1.5));
        }
        return *this;
    }
    Sound& silence(int ms)
    {
        // Appends zeros, so a later noise() or music() call also covers these silent stretches.
        samples_.insert(samples_.end(), size_t(ms * kRate / 1000), 0.0f);
        return *this;
    }
    // Adds white noise of RMS `db` over everything so far.
    Sound& noise(double db)
    {
        // Uniform noise in [-a, a] has an RMS of a/√3, so the √3 makes the RMS equal
        // amplitudeOf(db).
        const double a = amplitudeOf(db) * std::sqrt(3.0);
        for (float& s : samples_)
            s += float(a * (rng_.generateDouble() * 2 - 1));
        return *this;
    }
    // Adds a held three-note chord and a kick on every half second, the two
    // together at about `db`, over everything so far.
    Sound& music(double db)
    {
        const double a = amplitudeOf(db);
        for (size_t i = 0; i < samples_.size(); ++i) {
            const double t = double(i) / kRate;
            const double chord =
                (std::sin(2 * std::numbers::pi * 220 * t) + std::sin(2 * std::numbers::pi * 277.2 * t) +
                 std::sin(2 * std::numbers::pi * 329.6 * t)) /
                3;
            // Time since the last half-second mark. The kick decays as exp(-25·beat), down to
            // about 0.08 after 0.1 s.
            const double beat = std::fmod(t, 0.5);
            const double kick = std::exp(-beat * 25) * std::sin(2 * std::numbers::pi * 60 * beat);
            samples_[i] += float(a * (chord + 1.5 * kick));
        }
        return *this;
    }
    // The 10 ms levels, as the waveform keeps them.
    std::vector<float> levels() const
    {
        QVector<LevelBin> bins;
        // The last bin may hold fewer than kBinSamples samples; `last` is clamped to the end of
        // the samples.
        for (size_t first = 0; first < samples_.size(); first += kBinSamples) {
            LevelBin b;
            double squares = 0;
            const size_t last = std::min(first + kBinSamples, samples_.size());
            for (size_t i = first; i < last; ++i) {
                b.min = std::min(b.min, samples_[i]);
                b.max = std::max(b.max, samples_[i]);
                squares += double(samples_[i]) * samples_[i];
            }
            // Divides by the real count, so a short final bin is not diluted by missing samples.
            b.rms = float(std::sqrt(squares / double(last - first)));
            bins.append(b);
        }
        // Passing the bins through PeakStore makes the dB conversion the store's own, as the
        // waveform does it.
        PeakStore store;
        store.addBins(0, bins);
        return store.levelsDb(0, store.binCount());
    }

private:
    std::vector<float> samples_;
    // A fixed seed of 7 keeps noise() reproducible across runs.
    QRandomGenerator rng_{7};
};

using Spans = QList<QPair<double, double>>;

// Two sentences with a short pause between, the second at 2.9 s.
Sound twoSentences() { return Sound().silence(500).voice(1500).silence(400).voice(1200).silence(800); }
// 0.5 s silence, then voice to 2.0, 0.4 s silence to 2.4, voice to 3.6, and 0.8 s silence to 4.4.
const Spans kTwoSentences = {{0.5, 2.0}, {2.4, 3.6}};

// Builds a Stretch from bare times, so proposal and alignment tests need no audio.
Stretch stretch(double start, double voiceEnd, double end, std::vector<speech::Pause> pauses = {})
{
    Stretch s;
    s.start = start;
    s.voiceEnd = voiceEnd;
    s.end = end;
    s.pauses = std::move(pauses);
    return s;
}

} // namespace

// Lets Sound and std::vector<Stretch> be used as QTest data columns.
Q_DECLARE_METATYPE(Sound)
Q_DECLARE_METATYPE(std::vector<Stretch>)

class TestSpeech : public QObject {
    Q_OBJECT
private slots:
    void findsStretches_data();
    void findsStretches();
    void runsEndsOnUpToTheNextStretch();
    void stopsWhenCancelled();
    void proposesTheNextSentence_data();
    void proposesTheNextSentence();
    void proposesALongStretchCutAtItsDeepestPause();
    void alignsLines_data();
    void alignsLines();
    void alignsMoreLinesThanThereIsVoice();
    void readsItsValuesFromTheSettings();
    void analysesOffTheGuiThreadOncePerFile();
};

void TestSpeech::findsStretches_data()
{
    QTest::addColumn<Sound>("sound");
    QTest::addColumn<Spans>("expected");
    // Number of pauses expected inside each found stretch, index for index with `expected`.
    QTest::addColumn<QList<int>>("innerPauses");
    QTest::addColumn<double>("slack");

    QTest::newRow("short pause between sentences") << twoSentences() << kTwoSentences << QList<int>{0, 0} << kEdgeSlack;
    // A 150 ms gap stays inside one stretch as an inner pause: 0.5 + 1.5 + 0.15 + 1.0 gives a
    // voice end of 3.15.
    QTest::newRow("comma") << Sound().silence(500).voice(1500).silence(150).voice(1000).silence(500)
                           << Spans{{0.5, 3.15}} << QList<int>{1} << kEdgeSlack;
    // The voice is at -20 dB, so noise at -35 dB lies 15 dB below it.
    QTest::newRow("under noise, 15 dB below")
        << twoSentences().noise(-35) << kTwoSentences << QList<int>{0, 0} << kEdgeSlack;
    // A beat right at an edge may stay with the voice.
    QTest::newRow("under music, 15 dB below") << twoSentences().music(-35) << kTwoSentences << QList<int>{0, 0} << 0.06;
    // The same timing at -55 dB must give the same spans as at -20 dB.
    QTest::newRow("quiet file") << Sound().silence(500).voice(1500, -55).silence(400).voice(1200, -55).silence(800)
                                << kTwoSentences << QList<int>{0, 0} << kEdgeSlack;
    QTest::newRow("music only") << Sound().silence(8000).music(-20) << Spans{} << QList<int>{} << kEdgeSlack;
    QTest::newRow("noise only") << Sound().silence(8000).noise(-30) << Spans{} << QList<int>{} << kEdgeSlack;
    QTest::newRow("silence only") << Sound().silence(5000) << Spans{} << QList<int>{} << kEdgeSlack;
    // 150 ms of voice alone yields no stretch.
    QTest::newRow("file shorter than one stretch") << Sound().voice(150) << Spans{} << QList<int>{} << kEdgeSlack;
    // Voice runs to the last sample, 1.0 + 1.5 = 2.5 s, with no silence after it.
    QTest::newRow("voice up to the file's end")
        << Sound().silence(1000).voice(1500) << Spans{{1.0, 2.5}} << QList<int>{0} << kEdgeSlack;
    // A 40 ms burst between silences yields nothing.
    QTest::newRow("a click is no speech")
        << Sound().silence(1000).voice(40).silence(1000) << Spans{} << QList<int>{} << kEdgeSlack;
}

void TestSpeech::findsStretches()
{
    QFETCH(Sound, sound);
    QFETCH(Spans, expected);
    QFETCH(QList<int>, innerPauses);
    QFETCH(double, slack);
    // Default Params; the result is checked for presence before it is dereferenced.
    const auto found = speech::findStretches(sound.levels(), speech::Params{});
    QVERIFY(found);
    QCOMPARE(qsizetype(found->size()), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Stretch& s = (*found)[size_t(i)];
        QVERIFY2(std::abs(s.start - expected[i].first) <= slack, qPrintable(QString::number(s.start)));
        QVERIFY2(std::abs(s.voiceEnd - expected[i].second) <= slack, qPrintable(QString::number(s.voiceEnd)));
        QCOMPARE(int(s.pauses.size()), innerPauses[i]);
        // The end runs on, but never past the media.
        QVERIFY(s.end >= s.voiceEnd && s.end <= double(sound.levels().size()) * kBinMs / 1000);
    }
}

void TestSpeech::runsEndsOnUpToTheNextStretch()
{
    speech::Params params;
    // The same stretches as kTwoSentences, now checking how far their ends run on.
    const auto found = speech::findStretches(twoSentences().levels(), params);
    QVERIFY(found);
    QCOMPARE(found->size(), size_t(2));
    // The pause is 400 ms: the first end runs on 300 ms; the second has room.
    const Stretch& first = (*found)[0];
    const Stretch& second = (*found)[1];
    // QCOMPARE on doubles is a fuzzy compare, so 2.0 + 0.3 need not match bit for bit. The second
    // end, 3.6 + 0.3 = 3.9, still lies before the media's end at 4.4.
    QCOMPARE(first.end, first.voiceEnd + 0.3);
    QCOMPARE(second.end, second.voiceEnd + 0.3);
    // With more run-on than the pause holds, the end stops the least gap
    // before the next stretch.
    params.runOnMs = 1000;
    // A 1000 ms run-on is larger than the 400 ms pause before the next stretch.
    const auto longer = speech::findStretches(twoSentences().levels(), params);
    QVERIFY(longer);
    // The first end is clipped to 0.08 s before the second start, about 2.4 - 0.08 = 2.32.
    QCOMPARE((*longer)[0].end, (*longer)[1].start - 0.08);
    // Never past the media's end (3.6 s of voice, 0.8 s of silence after).
    QCOMPARE((*longer)[1].end, 4.4);
}

void TestSpeech::stopsWhenCancelled()
{
    // The flag is already set before the call, so findStretches must return nothing.
    const std::atomic<bool> cancel{true};
    QVERIFY(!speech::findStretches(twoSentences().levels(), speech::Params{}, &cancel));
}

void TestSpeech::proposesTheNextSentence_data()
{
    QTest::addColumn<std::vector<Stretch>>("stretches");
    QTest::addColumn<double>("position");
    QTest::addColumn<bool>("some");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");

    // Voice 1–3 s ending at 3.3, and voice 4–6 s ending at 6.3.
    const std::vector<Stretch> two = {stretch(1, 3, 3.3), stretch(4, 6, 6.3)};
    QTest::newRow("the first from the beginning") << two << 0.0 << true << 1.0 << 3.3;
    QTest::newRow("the next after the last end") << two << 3.3 << true << 4.0 << 6.3;
    // A position inside the first stretch becomes the proposal's start: 2.0 to 3.3.
    QTest::newRow("one under way counts from the position") << two << 2.0 << true << 2.0 << 3.3;
    // 6.3 is the last end, so nothing is left to propose.
    QTest::newRow("none left") << two << 6.3 << false << 0.0 << 0.0;
    QTest::newRow("none at all") << std::vector<Stretch>{} << 0.0 << false << 0.0 << 0.0;
    // The first stretch has only 0.5 s of voice, and just 0.1 s lies between 1.8 and 1.9, so the
    // two join into 1.0–3.3.
    QTest::newRow("a short one joined with the next across a short pause")
        << std::vector<Stretch>{stretch(1, 1.5, 1.8), stretch(1.9, 3, 3.3)} << 0.0 << true << 1.0 << 3.3;
    // Here 0.7 s lies between 1.8 and 2.5, so the short stretch is proposed alone.
    QTest::newRow("a short one alone before a long pause")
        << std::vector<Stretch>{stretch(1, 1.5, 1.8), stretch(2.5, 4, 4.3)} << 0.0 << true << 1.0 << 1.8;
}

void TestSpeech::proposesTheNextSentence()
{
    QFETCH(std::vector<Stretch>, stretches);
    QFETCH(double, position);
    QFETCH(bool, some);
    const auto p = speech::nextProposal(stretches, position, speech::Params{});
    QCOMPARE(p.has_value(), some);
    if (some) {
        QTEST(p->start, "start");
        QTEST(p->end, "end");
    }
}

void TestSpeech::proposesALongStretchCutAtItsDeepestPause()
{
    // Nine seconds of voice with a comma at 3.5 s and a longer breath at
    // 6.5 s: too long for one sentence, cut at the breath.
    const Sound sound =
        Sound().silence(500).voice(3000).silence(120).voice(2880).silence(200).voice(2800).silence(1000);
    const speech::Params params;
    const auto found = speech::findStretches(sound.levels(), params);
    QVERIFY(found);
    // The 120 ms and 200 ms gaps stay inner pauses: one stretch from 0.5 s, with voice ending at
    // 9.5 s.
    QCOMPARE(found->size(), size_t(1));
    const auto first = speech::nextProposal(*found, 0, params);
    QVERIFY(first);
    QVERIFY(std::abs(first->start - 0.5) <= kEdgeSlack);
    // The end runs on into the breath, the least gap short of the voice after it.
    QVERIFY2(std::abs(first->end - (6.7 - 0.08)) <= kEdgeSlack, qPrintable(QString::number(first->end)));
    // Asks again from the first proposal's end, as the user would step on.
    const auto second = speech::nextProposal(*found, first->end, params);
    QVERIFY(second);
    QVERIFY(std::abs(second->start - 6.7) <= kEdgeSlack);
    // The last piece ends at its voice end plus the 0.3 s run-on.
    QVERIFY(std::abs(second->end - (9.5 + 0.3)) <= kEdgeSlack);
    // After the second proposal nothing remains.
    QVERIFY(!speech::nextProposal(*found, second->end, params));
}

void TestSpeech::alignsLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<std::vector<Stretch>>("stretches");
    QTest::addColumn<Spans>("expected");
    QTest::addColumn<QList<int>>("low");

    // Each line takes its own stretch, run-on end included.
    QTest::newRow("one line a stretch") << QStringList{QStringLiteral("今天早上下了小雨"),
                                                       QStringLiteral("请把窗户关上好吗")}
                                        << std::vector<Stretch>{stretch(0, 2, 2.3), stretch(3, 5, 5.3)}
                                        << Spans{{0, 2.3}, {3, 5.3}} << QList<int>{};
    // Both lines fall in one stretch with a pause at 2.0–2.2. The first ends 0.08 s before the
    // pause ends, at 2.12, and the second starts at 2.2.
    QTest::newRow("two lines cut at the inner pause")
        << QStringList{QStringLiteral("今天早上下了小雨"), QStringLiteral("请把窗户关上好吗")}
        << std::vector<Stretch>{stretch(0, 4.2, 4.5, {{2.0, 2.2}})} << Spans{{0, 2.12}, {2.2, 4.5}} << QList<int>{};
    // Ten characters against four, with no pause: the voice is split at 3.0 · 10/14 ≈ 2.14 s. Both
    // lines are expected below kLowConfidence.
    QTest::newRow("two lines cut in proportion where no pause lies")
        << QStringList{QStringLiteral("我们先吃饭然后再去看"), QStringLiteral("电影好吗")}
        << std::vector<Stretch>{stretch(0, 3, 3.3)} << Spans{{0, 3.0 * 10 / 14}, {3.0 * 10 / 14, 3.3}}
        << QList<int>{0, 1};
    // A 20-character line spans the first two stretches across the 0.08 s gap from 2.72 to 2.8.
    // The second line takes the third stretch.
    QTest::newRow("a line spans a short pause")
        << QStringList{QStringLiteral("这条路一直往前走就是学校旁边的那家书店门"), QStringLiteral("谢谢你的帮助")}
        << std::vector<Stretch>{stretch(0, 2.5, 2.72), stretch(2.8, 5, 5.3), stretch(6, 7.5, 7.8)}
        << Spans{{0, 5.3}, {6, 7.8}} << QList<int>{};
    // The 0.25 s stretch at 2.6–2.85 is given to no line.
    QTest::newRow("a noise between is left out")
        << QStringList{QStringLiteral("今天早上下了小雨"), QStringLiteral("请把窗户关上好吗")}
        << std::vector<Stretch>{stretch(0, 2, 2.3), stretch(2.6, 2.85, 3.15), stretch(3.5, 5.5, 5.8)}
        << Spans{{0, 2.3}, {3.5, 5.8}} << QList<int>{};
    QTest::newRow("Latin words count as read")
        << QStringList{QStringLiteral("OK see you"), QStringLiteral("明天见")}
        << std::vector<Stretch>{stretch(0, 1.2, 1.5), stretch(2, 3, 3.3)} << Spans{{0, 1.5}, {2, 3.3}} << QList<int>{};
}

void TestSpeech::alignsLines()
{
    QFETCH(QStringList, lines);
    QFETCH(std::vector<Stretch>, stretches);
    QFETCH(Spans, expected);
    QFETCH(QList<int>, low);
    // Aligns from position 0; every line gets a placement, even where no voice is left for it.
    const auto placed = speech::align(lines, stretches, 0, speech::Params{});
    QCOMPARE(qsizetype(placed.size()), lines.size());
    QList<int> lowFound;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto& p = placed[size_t(i)];
        QVERIFY2(std::abs(p.start - expected[i].first) < 1e-6 && std::abs(p.end - expected[i].second) < 1e-6,
                 qPrintable(QStringLiteral("line %1: %2 - %3").arg(i + 1).arg(p.start).arg(p.end)));
        // Gathers the indexes of low-confidence lines, which must equal `low` exactly, in order.
        if (p.confidence < speech::kLowConfidence)
            lowFound << int(i);
    }
    QCOMPARE(lowFound, low);
}

void TestSpeech::alignsMoreLinesThanThereIsVoice()
{
    const QStringList lines = {QStringLiteral("今天早上下了小雨"), QStringLiteral("请把窗户关上")};
    // Nothing after the position: every line empty there.
    for (const auto& p : speech::align(lines, {stretch(0, 2, 2.3)}, 2.5, speech::Params{})) {
        // Position 2.5 lies past the only stretch's end at 2.3, so each line collapses to 2.5 with
        // zero confidence.
        QCOMPARE(p.start, 2.5);
        QCOMPARE(p.end, 2.5);
        QCOMPARE(p.confidence, 0.0);
    }
    // From inside a stretch: the voice before the position is not used.
    const auto placed = speech::align(lines, {stretch(0, 6, 6.3)}, 1.0, speech::Params{});
    // The first line starts at the position, not at the stretch's start of 0.
    QCOMPARE(placed.front().start, 1.0);
    QCOMPARE(placed.back().end, 6.3);
}

void TestSpeech::readsItsValuesFromTheSettings()
{
    // An empty fake: paramsFrom must fall back to the Params defaults.
    test::FakeSettings settings;
    const speech::Params defaults;
    QCOMPARE(speech::paramsFrom(settings).leastPauseMs, defaults.leastPauseMs);
    QCOMPARE(speech::paramsFrom(settings).runOnMs, 300);
    settings.setValue(speech::kLeastPauseKey, 400);
    // A non-numeric value is ignored and leaves the default.
    settings.setValue(speech::kLeastSpeechKey, QStringLiteral("abc"));
    // An out-of-range value is clamped; 999999 ms becomes 2000.
    settings.setValue(speech::kRunOnKey, 999999);
    settings.setValue(speech::kLeastGapKey, 40);
    const speech::Params p = speech::paramsFrom(settings);
    QCOMPARE(p.leastPauseMs, 400);
    QCOMPARE(p.leastSpeechMs, defaults.leastSpeechMs); // not a number
    QCOMPARE(p.runOnMs, 2000); // held within bounds
    QCOMPARE(p.leastGapMs, 40);
}

void TestSpeech::analysesOffTheGuiThreadOncePerFile()
{
    const std::vector<float> levels = twoSentences().levels();
    PeakStore store;
    QVector<LevelBin> bins;
    // Rebuilds bins from the dB levels (min and max 0, rms back in linear form), so the store
    // yields the same levels as Sound does.
    for (float db : levels)
        bins.append({0, 0, float(std::pow(10.0, db / 20.0))});
    store.addBins(0, bins);

    SpeechAnalysis analysis;
    QSignalSpy done(&analysis, &SpeechAnalysis::finished);
    // start returns at once while the analysis runs elsewhere; the spy's wait spins the event loop
    // for up to 5 s.
    analysis.start(QStringLiteral("/media/a.mp4"), store, speech::Params{});
    QVERIFY(analysis.isRunning());
    QVERIFY(done.wait(5000));
    QCOMPARE(analysis.stretches().size(), size_t(2));
    QCOMPARE(analysis.analysedMedia(), QStringLiteral("/media/a.mp4"));

    // The same file again: the kept result, nothing analysed.
    analysis.start(QStringLiteral("/media/a.mp4"), PeakStore(), speech::Params{});
    // Same path: no new run starts, yet finished still arrives, so the second wait succeeds.
    QVERIFY(!analysis.isRunning());
    QVERIFY(done.wait(5000));
    QCOMPARE(analysis.stretches().size(), size_t(2));

    // Another file, cancelled: no signal, nothing kept.
    analysis.start(QStringLiteral("/media/b.mp4"), store, speech::Params{});
    // Cancelled right after starting, before any result can land.
    analysis.cancel();
    // 300 ms pass with no finished signal, and both the stretches and the media path are cleared.
    QVERIFY(!done.wait(300));
    QVERIFY(analysis.stretches().empty());
    QVERIFY(analysis.analysedMedia().isEmpty());
}

// A core application without GUI is enough; SpeechAnalysis needs only the event loop.
QTEST_GUILESS_MAIN(TestSpeech)
#include "test_speech.moc"
