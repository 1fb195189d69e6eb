// Speech stretches against generated Mandarin whose sentence times are known
// from how the files were made (bench/fixtures/make_mandarin.sh): each file
// is decoded as the strip decodes it, then the stretches are found, the
// sentences' lines aligned to them and the dictation's proposals taken one
// after the other, and each is compared with the truth. Last, an hour made
// by repeating the clean and the bed file's levels is analysed and aligned,
// timed.
//   ./speechbench [leastPauseMs leastSpeechMs runOnMs]
#include "waveform/peakstore.h"
#include "waveform/speech.h"
#include "waveform/waveformdecoding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace velmora;

namespace {

// A start counts when it lies this close to the voice's onset; an end when
// it lies this far before or after the voice's end.
constexpr double kStartHit = 0.100;
constexpr double kEndBefore = 0.200;
constexpr double kEndAfter = 0.600;

struct Sentence {
    double start = 0;
    double end = 0;
    QString text;
};

bool decode(const QString& file, PeakStore& store)
{
    WaveformDecoding d;
    bool done = false;
    DecodeEnd how = DecodeEnd::Failed;
    QObject::connect(&d, &WaveformDecoding::durationKnown, [&](double seconds) { store.setDuration(seconds); });
    QObject::connect(&d, &WaveformDecoding::binsReady,
                     [&](qint64 first, const QVector<LevelBin>& bins) { store.addBins(first, bins); });
    QObject::connect(&d, &WaveformDecoding::finished, [&](DecodeEnd end) {
        how = end;
        done = true;
    });
    d.start(file, 0);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return how == DecodeEnd::Completed;
}

std::vector<Sentence> readTruth(const QString& path)
{
    std::vector<Sentence> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        const QStringList parts = QString::fromUtf8(f.readLine()).trimmed().split(QLatin1Char('\t'));
        if (parts.size() == 3)
            out.push_back({parts[0].toDouble(), parts[1].toDouble(), parts[2]});
    }
    return out;
}

double overlap(double a0, double a1, double b0, double b1)
{
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

// The sentence a span covers most of; -1 for none.
int sentenceOf(const std::vector<Sentence>& truth, double start, double end)
{
    int best = -1;
    double most = 0;
    for (size_t i = 0; i < truth.size(); ++i) {
        const double o = overlap(start, end, truth[i].start, truth[i].end);
        if (o > most) {
            most = o;
            best = int(i);
        }
    }
    return best;
}

struct Score {
    int starts = 0;
    int ends = 0;
    int wrong = 0;
    int count = 0;
};

bool startHits(double t, const Sentence& s) { return std::abs(t - s.start) <= kStartHit + 1e-9; }
bool endHits(double t, const Sentence& s) { return t >= s.end - kEndBefore - 1e-9 && t <= s.end + kEndAfter + 1e-9; }

Score scoreAlignment(const std::vector<Sentence>& truth, const std::vector<speech::Placed>& placed, int* low)
{
    Score s;
    s.count = int(truth.size());
    *low = 0;
    for (size_t i = 0; i < truth.size(); ++i) {
        const auto& p = placed[i];
        if (startHits(p.start, truth[i]))
            ++s.starts;
        if (endHits(p.end, truth[i]))
            ++s.ends;
        if (sentenceOf(truth, p.start, p.end) != int(i))
            ++s.wrong;
        if (p.confidence < speech::kLowConfidence)
            ++*low;
    }
    return s;
}

// The proposals taken one after the other, as "本句完成" takes them. Each
// sentence is scored on the first proposal that covers most of it; a
// proposal that covers no sentence, or one already covered, or more than
// one (a join), is on the wrong sentence.
Score scoreProposals(const std::vector<Sentence>& truth, const std::vector<speech::Stretch>& stretches,
                     const speech::Params& params, int* proposals)
{
    Score s;
    s.count = int(truth.size());
    std::vector<bool> seen(truth.size());
    double position = 0;
    *proposals = 0;
    while (const auto p = speech::nextProposal(stretches, position, params)) {
        ++*proposals;
        position = p->end;
        const int i = sentenceOf(truth, p->start, p->end);
        int covered = 0;
        for (const Sentence& t : truth) {
            if (overlap(p->start, p->end, t.start, t.end) > 0.5 * (t.end - t.start))
                ++covered;
        }
        if (i < 0 || seen[size_t(i)] || covered > 1) {
            ++s.wrong;
            continue;
        }
        seen[size_t(i)] = true;
        if (startHits(p->start, truth[size_t(i)]))
            ++s.starts;
        if (endHits(p->end, truth[size_t(i)]))
            ++s.ends;
    }
    return s;
}

QString share(int n, int of) { return QStringLiteral("%1/%2 %3%").arg(n).arg(of).arg(100.0 * n / of, 0, 'f', 1); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    speech::Params params;
    if (argc > 3) {
        params.leastPauseMs = std::atoi(argv[1]);
        params.leastSpeechMs = std::atoi(argv[2]);
        params.runOnMs = std::atoi(argv[3]);
    }
    // SPEECH_FIXTURES: another folder of fixtures made by make_mandarin.sh.
    const QString dir = qEnvironmentVariable("SPEECH_FIXTURES", QStringLiteral(VELMORA_BENCH_FIXTURES));
    const std::vector<Sentence> truth = readTruth(dir + QStringLiteral("/mandarin-truth.txt"));
    if (truth.empty()) {
        std::fprintf(stderr, "no mandarin-truth.txt in %s\n", qPrintable(dir));
        return 1;
    }
    QStringList lines;
    for (const Sentence& s : truth)
        lines << s.text;
    std::printf("least pause %d ms, least speech %d ms, run-on %d ms; %zu sentences\n", params.leastPauseMs,
                params.leastSpeechMs, params.runOnMs, truth.size());
    std::printf("%-6s %9s | %-16s %-16s %-6s %4s | %9s %-16s %-16s %-6s\n", "file", "stretches", "aligned starts",
                "aligned ends", "wrong", "low", "proposals", "starts", "ends", "wrong");
    std::vector<float> hourParts;
    for (const char* name : {"clean", "bed", "low"}) {
        PeakStore store;
        const QString file = dir + QStringLiteral("/mandarin-%1.opus").arg(QLatin1String(name));
        if (!decode(file, store)) {
            std::fprintf(stderr, "cannot decode %s\n", qPrintable(file));
            return 1;
        }
        const std::vector<float> levels = store.levelsDb(0, store.binCount());
        if (QLatin1String(name) != QLatin1String("low"))
            hourParts.insert(hourParts.end(), levels.begin(), levels.end());
        const auto stretches = speech::findStretches(levels, params);
        const auto placed = speech::align(lines, *stretches, 0, params);
        int low = 0;
        const Score a = scoreAlignment(truth, placed, &low);
        int proposals = 0;
        const Score p = scoreProposals(truth, *stretches, params, &proposals);
        std::printf("%-6s %9zu | %-16s %-16s %-6d %4d | %9d %-16s %-16s %-6d\n", name, stretches->size(),
                    qPrintable(share(a.starts, a.count)), qPrintable(share(a.ends, a.count)), a.wrong, low, proposals,
                    qPrintable(share(p.starts, p.count)), qPrintable(share(p.ends, p.count)), p.wrong);
        if (std::getenv("SPEECH_DETAIL")) {
            for (const auto& s : *stretches)
                std::printf("   stretch %8.3f %8.3f %8.3f  pauses %zu\n", s.start, s.voiceEnd, s.end, s.pauses.size());
            for (size_t i = 0; i < truth.size(); ++i)
                std::printf("   line %2zu truth %8.3f %8.3f placed %8.3f %8.3f (%+.3f %+.3f) conf %.2f\n", i + 1,
                            truth[i].start, truth[i].end, placed[i].start, placed[i].end,
                            placed[i].start - truth[i].start, placed[i].end - truth[i].end, placed[i].confidence);
        }
    }

    // An hour: the clean and the bed file's levels over and over, with their
    // lines.
    const qint64 hourBins = 3600 * 1000 / kBinMs;
    std::vector<float> hour;
    hour.reserve(size_t(hourBins));
    QStringList hourLines;
    while (qint64(hour.size()) < hourBins) {
        hour.insert(hour.end(), hourParts.begin(), hourParts.end());
        hourLines << lines << lines;
    }
    // The GUI thread's share when the analysis starts: the levels copied out
    // of the store.
    PeakStore hourStore;
    {
        QVector<LevelBin> bins;
        bins.reserve(qsizetype(hour.size()));
        for (const float db : hour)
            bins.append({0, 0, float(std::pow(10.0, db / 20.0))});
        hourStore.addBins(0, bins);
    }
    const int runs = 5;
    std::vector<double> copyMs;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const std::vector<float> copy = hourStore.levelsDb(0, hourStore.binCount());
        copyMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (copy.size() != hour.size())
            return 1;
    }
    std::vector<double> analyse;
    std::vector<double> alignMs;
    std::vector<double> proposeMs;
    size_t stretchCount = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const auto stretches = speech::findStretches(hour, params);
        analyse.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const auto placed = speech::align(hourLines, *stretches, 0, params);
        alignMs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        double position = 0;
        int n = 0;
        while (const auto p = speech::nextProposal(*stretches, position, params)) {
            position = p->end;
            if (++n == 100)
                break;
        }
        proposeMs.push_back(double(t.nsecsElapsed()) / 1e6 / n);
        stretchCount = stretches->size();
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("hour (%.0f s, %zu stretches, %lld lines), median of %d: levels copied %.1f ms, stretches %.1f ms, "
                "alignment %.1f ms, one proposal %.3f ms\n",
                double(hour.size()) * kBinMs / 1000.0, stretchCount, qint64(hourLines.size()), runs, median(copyMs),
                median(analyse), median(alignMs), median(proposeMs));
    return 0;
}
