// The waveform: one repaint of the strip (what each frame costs the GUI
// thread while the media plays), the peak store taking bins as the decoder
// delivers them, and a snap on F9.
#include "waveform/peakstore.h"
#include "waveform/snap.h"
#include "waveform/waveformstrip.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

using namespace velmora;

namespace {

constexpr int kStripWidth = 1280;
constexpr double kTwoHours = 7200.0;

// Bins of a speech-like signal: half a second of sound, a quarter of
// silence, with changing loudness.
QVector<LevelBin> speechBins(qint64 first, qint64 count)
{
    QVector<LevelBin> bins;
    bins.reserve(count);
    for (qint64 b = first; b < first + count; ++b) {
        const bool sound = b % 75 < 50;
        const float a = sound ? 0.2f + 0.6f * float((b * 7919) % 100) / 100.0f : 0.001f;
        bins.append(LevelBin{-a, a * 0.9f, a * 0.5f});
    }
    return bins;
}

// A store of the whole media, filled in one-second deliveries.
const PeakStore& fullStore(double seconds)
{
    static PeakStore store;
    if (store.duration() < seconds) {
        store.clear();
        store.setDuration(seconds);
        const qint64 bins = store.binCount();
        for (qint64 b = 0; b < bins; b += 100)
            store.addBins(b, speechBins(b, std::min<qint64>(100, bins - b)));
    }
    return store;
}

// One paint of a 1280 px strip over a two-hour store with N timed lines
// (three seconds apart), a running line and a loop, in the middle of the
// media; range(1) is the span shown: 10 s (the default) or the whole media.
void BM_Strip_Paint(benchmark::State& state)
{
    const qint64 lineCount = state.range(0);
    const double span = state.range(1) == 0 ? WaveformStrip::kDefaultSpan : kTwoHours;
    const PeakStore& store = fullStore(kTwoHours);
    WaveformStrip strip;
    strip.resize(kStripWidth, WaveformStrip::kDefaultHeight);
    strip.setStore(&store);
    strip.setDuration(kTwoHours);
    strip.setSpan(span);
    QVector<WaveformStrip::Span> lines;
    lines.reserve(lineCount);
    const double step = kTwoHours / double(lineCount + 1);
    for (qint64 i = 0; i < lineCount; ++i)
        lines.append({step * double(i), step * double(i) + step * 0.8, int(i + 1)});
    strip.setTimedLines(lines);
    double position = kTwoHours / 2;
    strip.setRunningLine(position - 1.0, int(lineCount + 1));
    strip.setLoop(position - 3.0, position - 1.5);
    QImage image(strip.size(), QImage::Format_ARGB32_Premultiplied);
    // The first paints load the font database and the glyphs of the line
    // numbers, once per run of the program; then the strip paints again and
    // again.
    for (int i = 0; i < 3; ++i) {
        position += 0.016;
        strip.setPosition(position);
        strip.render(&image);
    }
    for (auto _ : state) {
        // A new position every frame, as while playing.
        position += 0.016;
        strip.setPosition(position);
        strip.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    if (QColor(image.pixel(kStripWidth / 2 - 10, 2)) == WaveformStrip::backgroundColor() && span < kTwoHours)
        state.SkipWithError("the running line is not shaded");
}
BENCHMARK(BM_Strip_Paint)
    ->ArgsProduct({{0, 100000}, {0, 1}})
    ->ArgNames({"lines", "whole"})
    ->Unit(benchmark::kMicrosecond);

// A second of bins (100) into a two-hour store: the store's share of the
// decoder's delivery.
void BM_PeakStore_AddSecond(benchmark::State& state)
{
    PeakStore store;
    store.setDuration(kTwoHours);
    const QVector<LevelBin> second = speechBins(0, 100);
    qint64 at = 0;
    for (auto _ : state) {
        store.addBins(at, second);
        at = (at + 100) % (store.binCount() - 100);
    }
    state.counters["bytes_per_hour"] = double(store.bytes()) / 2.0;
}
BENCHMARK(BM_PeakStore_AddSecond)->Unit(benchmark::kMicrosecond);

// F9 with snapping on a two-hour store.
void BM_Snap_Start(benchmark::State& state)
{
    const PeakStore& store = fullStore(kTwoHours);
    int moved = 0;
    int n = 0;
    for (auto _ : state) {
        // Keys 0.1 s after an onset, all over an hour of the media.
        moved += snap::snapStart(store, 1800.1 + 0.75 * (n++ % 4800), 0).has_value();
    }
    if (moved == 0)
        state.SkipWithError("no snap found");
}
BENCHMARK(BM_Snap_Start)->Unit(benchmark::kMicrosecond);

} // namespace
