/*
 * Finds stretches of speech the readable entries leave mostly unshown and flags each on a row. The
 * entries' shown time is merged once into ordered disjoint intervals; for each speech span a
 * binary search finds the intervals it meets and sums their overlap. Spans too short or shown
 * enough are dropped; the rest go to the first readable entry starting at or after them, found by
 * binary search in a sorted list of (start, row) pairs.
 */
#include "formats/speechrules.h"

#include <algorithm>

namespace velmora {

namespace {

struct Interval {
    qint64 start;
    qint64 end;
};

// The time the readable entries cover, as disjoint intervals in order.
std::vector<Interval> shownTime(const std::vector<SrtEntry>& entries)
{
    std::vector<Interval> all;
    all.reserve(entries.size());
    for (const SrtEntry& e : entries)
        if (!e.unreadable && e.endMs > e.startMs)
            all.push_back({e.startMs, e.endMs});
    const auto byStart = [](const Interval& a, const Interval& b) { return a.start < b.start; };
    // A file in order needs no sort.
    if (!std::is_sorted(all.begin(), all.end(), byStart))
        std::sort(all.begin(), all.end(), byStart);
    std::vector<Interval> joined;
    // An interval starting at or before the current end extends it, so touching ones join:
    // [0,1000], [1000,2000], [2500,3000] give [0,2000] and [2500,3000].
    for (const Interval& i : all) {
        if (!joined.empty() && i.start <= joined.back().end)
            joined.back().end = std::max(joined.back().end, i.end);
        else
            joined.push_back(i);
    }
    return joined;
}

qint64 shownWithin(const std::vector<Interval>& shown, const SpeechSpan& s)
{
    // The first interval that ends after the speech starts.
    auto it =
        std::upper_bound(shown.begin(), shown.end(), s.startMs, [](qint64 t, const Interval& i) { return t < i.end; });
    qint64 total = 0;
    for (; it != shown.end() && it->start < s.endMs; ++it)
        total += std::min(it->end, s.endMs) - std::max(it->start, s.startMs);
    return total;
}

} // namespace

std::vector<UncoveredSpeech> uncoveredSpeech(const std::vector<SrtEntry>& entries, std::span<const SpeechSpan> speech)
{
    std::vector<UncoveredSpeech> out;
    if (speech.empty())
        return out;
    // The readable rows by start, the lower row first on a tie.
    std::vector<std::pair<qint64, qsizetype>> starts;
    starts.reserve(entries.size());
    for (qsizetype r = 0; r < qsizetype(entries.size()); ++r)
        if (!entries[size_t(r)].unreadable)
            starts.emplace_back(entries[size_t(r)].startMs, r);
    if (starts.empty())
        return out;
    // Pairs compare by start, then by row, so a tie puts the lower row first.
    if (!std::is_sorted(starts.begin(), starts.end()))
        std::sort(starts.begin(), starts.end());
    // Of the entries starting last, the last row.
    const qsizetype lastRow = starts.back().second;

    const std::vector<Interval> shown = shownTime(entries);
    for (const SpeechSpan& s : speech) {
        if (s.lengthMs() < kLeastUncoveredSpeechMs)
            continue;
        // A 2000 ms span needs 1000 ms shown to pass; 600 ms shown flags it.
        if (double(shownWithin(shown, s)) >= kLeastShownShare * double(s.lengthMs()))
            continue;
        // (startMs, -1) sorts before every pair at that start, so this finds the first entry
        // starting at or after the speech, lowest row on a tie.
        const auto after = std::lower_bound(starts.begin(), starts.end(), std::make_pair(s.startMs, qsizetype(-1)));
        out.push_back({after != starts.end() ? after->second : lastRow, s});
    }
    // Stable, so spans equal on both keys keep the order of `speech`.
    std::stable_sort(out.begin(), out.end(), [](const UncoveredSpeech& a, const UncoveredSpeech& b) {
        return a.row < b.row || (a.row == b.row && a.speech.startMs < b.speech.startMs);
    });
    return out;
}

} // namespace velmora
