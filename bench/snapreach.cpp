// How far back the start snap reaches: generated speech (bench/fixtures,
// ten sentences after pauses, onsets known from how the file was made) is
// decoded as the strip's form decodes it, then F9 is "pressed" at fixed
// delays after each onset and the snapped start is compared with the onset.
//   ./snapreach [fixture.opus onsets.txt]
#include "waveform/peakstore.h"
#include "waveform/snap.h"
#include "waveform/waveformdecoding.h"

#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

using namespace velmora;

namespace {

// A snap lands on the onset when it is this close.
constexpr double kHitSeconds = 0.030;
constexpr int kDelaysMs[] = {150, 300, 450, 550};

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

std::vector<double> readOnsets(const QString& path)
{
    std::vector<double> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        bool ok = false;
        const double t = f.readLine().trimmed().toDouble(&ok);
        if (ok)
            out.push_back(t);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QStringLiteral(VELMORA_BENCH_FIXTURES);
    const QString media = argc > 2 ? QString::fromLocal8Bit(argv[1]) : dir + QStringLiteral("/speech.opus");
    const QString onsetsFile = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir + QStringLiteral("/speech-onsets.txt");
    const std::vector<double> onsets = readOnsets(onsetsFile);
    PeakStore store;
    if (onsets.empty() || !decode(media, store)) {
        std::fprintf(stderr, "cannot read %s or %s\n", qPrintable(media), qPrintable(onsetsFile));
        return 1;
    }
    std::printf("start window %d ms, %zu onsets, a hit within %.0f ms\n", snap::kStartWindowMs, onsets.size(),
                kHitSeconds * 1000);
    std::printf("%-10s %6s %8s %10s   errors of the hits (ms)\n", "delay", "hits", "moved", "not moved");
    int allHits = 0;
    for (const int delay : kDelaysMs) {
        int hits = 0;
        int missed = 0;
        int stayed = 0;
        QString errors;
        for (const double onset : onsets) {
            const double key = onset + delay / 1000.0;
            // No line before bounds it: the snap alone must keep off the previous sentence.
            const auto t = snap::snapStart(store, key, -std::numeric_limits<double>::infinity());
            if (!t) {
                ++stayed;
                continue;
            }
            const double error = *t - onset;
            if (std::abs(error) <= kHitSeconds) {
                ++hits;
                errors += QStringLiteral(" %1").arg(error * 1000, 0, 'f', 0);
            } else {
                ++missed;
            }
        }
        allHits += hits;
        std::printf("%4d ms    %3d/%zu %8d %10d  %s\n", delay, hits, onsets.size(), missed, stayed, qPrintable(errors));
    }
    std::printf("all delays: %d of %zu presses on the onset\n", allHits, onsets.size() * std::size(kDelaysMs));
    return 0;
}
