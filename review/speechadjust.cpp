/*
 * Works out the 按语音调整 edits without changing the entries: starts and ends are copied into working
 * arrays, starts are snapped in a forward pass and ends in a backward pass, and only rows whose
 * times changed are reported. The end pass must come second because it reads the starts the first
 * pass left. `moved` counts each changed edge, so one entry can add two.
 */
#include "review/speechadjust.h"

#include "waveform/peakstore.h"
#include "waveform/snap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace velmora {

namespace {

// Rounds to the nearest millisecond, so 2.5004 s becomes 2500 ms.
qint64 toMs(double seconds) { return std::llround(seconds * 1000); }
double toSeconds(qint64 ms) { return double(ms) / 1000.0; }

} // namespace

QString adjustToSpeechName() { return QStringLiteral("按语音调整"); }

SpeechAdjustment speechAdjustment(const std::vector<SrtEntry>& entries, std::span<const qsizetype> rows,
                                  const ReviewLimits& limits, const PeakStore& levels)
{
    const qsizetype n = qsizetype(entries.size());
    // With no rows given, every entry starts out chosen; otherwise only listed rows are, and
    // indices outside 0..n-1 are skipped.
    std::vector<bool> chosen(static_cast<size_t>(n), rows.empty());
    for (const qsizetype r : rows)
        if (r >= 0 && r < n)
            chosen[size_t(r)] = true;
    auto movable = [&](qsizetype r) {
        const SrtEntry& e = entries[size_t(r)];
        return chosen[size_t(r)] && !e.unreadable && e.endMs > e.startMs;
    };
    const qint64 gap = limits.minGapMs();
    std::vector<qint64> starts(static_cast<size_t>(n));
    std::vector<qint64> ends(static_cast<size_t>(n));
    for (qsizetype r = 0; r < n; ++r) {
        starts[size_t(r)] = entries[size_t(r)].startMs;
        ends[size_t(r)] = entries[size_t(r)].endMs;
    }
    SpeechAdjustment out;

    // Starts first: the snap looks back from a start, so a start only moves
    // earlier, never before the latest end above it and a gap.
    std::optional<qint64> furthestEnd;
    for (qsizetype r = 0; r < n; ++r) {
        const SrtEntry& e = entries[size_t(r)];
        if (movable(r)) {
            // Before any readable entry the floor is 0 ms; a latest end of 5000 ms and a gap of
            // 100 ms put it at 5100 ms.
            const qint64 floorMs = furthestEnd ? *furthestEnd + gap : 0;
            const auto onset = snap::snapStart(levels, toSeconds(e.startMs), toSeconds(floorMs));
            if (onset) {
                const qint64 at = toMs(*onset);
                if (at != e.startMs && at >= floorMs && at < e.endMs) {
                    starts[size_t(r)] = at;
                    ++out.moved;
                }
            }
        }
        // Every readable entry raises the latest end, chosen or not, so unchosen neighbours still
        // bound the moved starts.
        if (!e.unreadable)
            furthestEnd = std::max(furthestEnd.value_or(std::numeric_limits<qint64>::min()), e.endMs);
    }

    // Then ends, up to the earliest start below them (as it now is) less a gap.
    std::optional<qint64> earliestStart;
    for (qsizetype r = n - 1; r >= 0; --r) {
        const SrtEntry& e = entries[size_t(r)];
        if (movable(r)) {
            const auto offset = snap::snapEnd(levels, toSeconds(e.endMs), toSeconds(starts[size_t(r)]));
            if (offset) {
                const qint64 at = toMs(*offset);
                // An end that moves earlier always has room, and so does the last readable entry's
                // end; otherwise, with a start of 9000 ms below and a gap of 100 ms, the end may
                // reach 8900 ms at most.
                const bool room = at <= e.endMs || !earliestStart || at <= *earliestStart - gap;
                if (at != e.endMs && room && at > starts[size_t(r)]) {
                    ends[size_t(r)] = at;
                    ++out.moved;
                }
            }
        }
        if (!e.unreadable)
            earliestStart = std::min(earliestStart.value_or(std::numeric_limits<qint64>::max()), starts[size_t(r)]);
    }

    // Rows are walked in order, which keeps the edits in ascending row order.
    for (qsizetype r = 0; r < n; ++r)
        if (starts[size_t(r)] != entries[size_t(r)].startMs || ends[size_t(r)] != entries[size_t(r)].endMs)
            out.edits.push_back({r, starts[size_t(r)], ends[size_t(r)]});
    return out;
}

} // namespace velmora
