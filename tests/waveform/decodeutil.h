#pragma once
#include "waveform/waveformdecoding.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace velmora::test {

// Everything one decode delivered, bins stored by index (a later copy of a
// bin replaces the earlier, as the store that keeps them does).
struct Decoded {
    std::optional<DecodeEnd> end;
    double duration = -1;
    std::vector<LevelBin> bins;
    std::vector<bool> filled;
    std::vector<qint64> arrivals; // firstBin of each delivery, in order
    std::vector<double> progress;

    void take(qint64 first, const QVector<LevelBin>& part)
    {
        arrivals.push_back(first);
        const size_t end = static_cast<size_t>(first + part.size());
        if (bins.size() < end) {
            bins.resize(end);
            filled.resize(end, false);
        }
        for (qsizetype i = 0; i < part.size(); ++i) {
            bins[first + i] = part[i];
            filled[first + i] = true;
        }
    }
    bool allFilled() const
    {
        return std::all_of(filled.begin(), filled.end(), [](bool b) { return b; });
    }
    static float peak(const LevelBin& b) { return std::max(std::fabs(b.min), std::fabs(b.max)); }

    // Times (seconds) where the sound crosses `threshold`: an onset at the
    // start of its first loud bin, an end at the end of its last loud bin.
    std::vector<double> edges(float threshold) const
    {
        std::vector<double> out;
        bool loud = false;
        for (size_t i = 0; i < bins.size(); ++i) {
            const bool now = filled[i] && peak(bins[i]) > threshold;
            if (now != loud)
                out.push_back(i * kBinMs / 1000.0);
            loud = now;
        }
        return out;
    }
};

// Connects `d` to `into`; the connections end with `receiver`.
inline void record(WaveformDecoding& d, Decoded& into, QObject* receiver)
{
    QObject::connect(&d, &WaveformDecoding::durationKnown, receiver, [&into](double s) { into.duration = s; });
    QObject::connect(&d, &WaveformDecoding::binsReady, receiver,
                     [&into](qint64 first, const QVector<LevelBin>& bins) { into.take(first, bins); });
    QObject::connect(&d, &WaveformDecoding::progress, receiver, [&into](double f) { into.progress.push_back(f); });
    QObject::connect(&d, &WaveformDecoding::finished, receiver, [&into](DecodeEnd e) { into.end = e; });
}

// Runs the event loop until `done()` or `timeoutMs`.
template <typename F>
bool spinUntil(F done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// One whole decode of `path` from `start`; `end` stays empty on a time-out.
inline Decoded decodeFile(const QString& path, double start = 0, int timeoutMs = 60000)
{
    Decoded result;
    QObject receiver;
    WaveformDecoding d;
    record(d, result, &receiver);
    d.start(path, start);
    spinUntil([&] { return result.end.has_value(); }, timeoutMs);
    return result;
}

} // namespace velmora::test
