#include "waveform/snap.h"

#include "waveform/peakstore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::snap {

namespace {

constexpr qint64 binsOf(int ms) { return ms / kBinMs; }
// Around the window, enough bins to tell a pause before an onset and speech
// after it (and the reverse for an offset) from what lies outside.
constexpr qint64 kGuardBins = binsOf(kMinPauseMs + kMinSpeechMs);
constexpr qint64 kContextBins = binsOf(kFloorContextMs);
constexpr double kWindow = kWindowMs / 1000.0;
constexpr double kStartWindow = kStartWindowMs / 1000.0;
// Times are compared with this slack, so that an edge exactly at the
// window's end counts despite rounding.
constexpr double kSlack = 1e-9;

qint64 binAt(double t) { return qint64(std::floor(t * 1000.0 / kBinMs + 1e-6)); }
double timeOf(qint64 bin) { return double(bin) * kBinMs / 1000.0; }

float levelAt(const LevelSpan& l, qint64 bin)
{
    const qint64 i = bin - l.firstBin;
    if (i < 0 || i >= qint64(l.db.size()))
        return std::numeric_limits<float>::quiet_NaN();
    return l.db[size_t(i)];
}

struct Edges {
    std::vector<qint64> onsets;
    std::vector<qint64> offsets;
};

// The analysed bins around a window [from, to] in seconds.
BinRange analysed(double from, double to) { return {binAt(from) - kGuardBins, binAt(to) + 1 + kGuardBins}; }

// Speech onsets and offsets (as bin boundaries) within [first, last), or
// nothing if a bin there is not decoded.
std::optional<Edges> findEdges(const LevelSpan& l, qint64 first, qint64 last)
{
    first = std::max<qint64>(first, 0);
    last = std::min(last, l.mediaBins);
    if (first >= last)
        return std::nullopt;
    for (qint64 b = first; b < last; ++b) {
        if (std::isnan(levelAt(l, b)))
            return std::nullopt;
    }

    std::vector<float> around;
    for (qint64 b = std::max<qint64>(first - kContextBins, 0); b < std::min(last + kContextBins, l.mediaBins); ++b) {
        const float v = levelAt(l, b);
        if (!std::isnan(v))
            around.push_back(v);
    }
    const auto nth = around.begin() + qint64(double(around.size() - 1) * kFloorQuantile);
    std::nth_element(around.begin(), nth, around.end());
    const float floorDb = *nth;
    const float on = std::max(floorDb + kOnAboveFloorDb, kMinOnDb);
    const float off = on - kHysteresisDb;

    // Stretches above `off` that reach `on` somewhere.
    std::vector<BinRange> runs;
    for (qint64 b = first; b < last;) {
        if (!(levelAt(l, b) >= off)) {
            ++b;
            continue;
        }
        const qint64 start = b;
        bool loud = false;
        for (; b < last && levelAt(l, b) >= off; ++b)
            loud = loud || levelAt(l, b) >= on;
        if (loud)
            runs.push_back({start, b});
    }
    std::vector<BinRange> speech;
    for (const BinRange& r : runs) {
        if (!speech.empty() && r.first - speech.back().last < binsOf(kMinPauseMs))
            speech.back().last = r.last;
        else
            speech.push_back(r);
    }
    Edges edges;
    for (const BinRange& r : speech) {
        if (r.last - r.first < binsOf(kMinSpeechMs))
            continue;
        // An edge at the end of what was analysed is no edge, unless the
        // media itself starts or ends there.
        if (r.first > first || first == 0)
            edges.onsets.push_back(r.first);
        if (r.last < last || last == l.mediaBins)
            edges.offsets.push_back(r.last);
    }
    return edges;
}

LevelSpan fetch(const PeakStore& store, BinRange bins)
{
    LevelSpan l;
    l.mediaBins = store.binCount();
    l.firstBin = std::max<qint64>(bins.first - kContextBins, 0);
    l.db = store.levelsDb(l.firstBin, std::min(bins.last + kContextBins, l.mediaBins));
    return l;
}

} // namespace

BinRange snapStartBins(double keyTime) { return analysed(keyTime - kStartWindow, keyTime); }
BinRange snapEndBins(double keyTime) { return analysed(keyTime - kWindow, keyTime + kWindow); }

std::optional<double> snapStart(const LevelSpan& levels, double keyTime, double previousEnd)
{
    if (!std::isfinite(keyTime))
        return std::nullopt;
    const BinRange bins = snapStartBins(keyTime);
    const auto edges = findEdges(levels, bins.first, bins.last);
    if (!edges)
        return std::nullopt;
    std::optional<double> best;
    for (qint64 onset : edges->onsets) {
        const double t = timeOf(onset);
        if (t >= keyTime - kStartWindow - kSlack && t <= keyTime + kSlack && !(t < previousEnd))
            best = t;
    }
    return best;
}

std::optional<double> snapEnd(const LevelSpan& levels, double keyTime, double start)
{
    if (!std::isfinite(keyTime))
        return std::nullopt;
    const BinRange bins = snapEndBins(keyTime);
    const auto edges = findEdges(levels, bins.first, bins.last);
    if (!edges)
        return std::nullopt;
    std::optional<double> best;
    for (qint64 offset : edges->offsets) {
        const double t = timeOf(offset);
        if (t < keyTime - kWindow - kSlack || t > keyTime + kWindow + kSlack || !(t > start))
            continue;
        // On a tie the later edge wins: it keeps the whole of the word.
        if (!best || std::abs(t - keyTime) <= std::abs(*best - keyTime))
            best = t;
    }
    return best;
}

std::optional<double> snapStart(const PeakStore& store, double keyTime, double previousEnd)
{
    if (!std::isfinite(keyTime))
        return std::nullopt;
    return snapStart(fetch(store, snapStartBins(keyTime)), keyTime, previousEnd);
}

std::optional<double> snapEnd(const PeakStore& store, double keyTime, double start)
{
    if (!std::isfinite(keyTime))
        return std::nullopt;
    return snapEnd(fetch(store, snapEndBins(keyTime)), keyTime, start);
}

} // namespace velmora::snap
