#pragma once
#include "formats/srtrules.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace velmora {

// The review's tools as pure functions over the entries and the limits: what
// each would change, never the change itself (the review document applies
// it as one undo step).

// New times for one entry.
struct TimeEdit {
    qsizetype row = 0;
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool operator==(const TimeEdit&) const = default;
};

// The one-click fixes by the rules.
enum class TimingFix {
    ExtendTooFast, // "延长过快字幕"
    CloseShortGaps, // "合并短间隔"
    RemoveOverlaps, // "消除重叠"
    MinimumDuration, // "最短时长"
};

// The caption of a fix's button.
QString timingFixName(TimingFix fix);

// "延长过快字幕" moves an end at most this much later.
inline constexpr qint64 kMaxExtendMs = 500;

// What `fix` changes, one edit per entry it changes, in row order. Only ends
// move. `rows` (ascending) are the entries worked on; empty: all of them.
// An unreadable entry is never changed, and the entry after it is looked at
// past it. No fix makes an entry longer than the maximum duration.
// - ExtendTooFast: an entry above the reading speed ends where its text is
//   read at the limit, but at most kMaxExtendMs later and never closer than
//   the minimum gap to the next entry.
// - CloseShortGaps: a gap to the next entry of 0 up to the chaining gap
//   (12 frames) becomes exactly the minimum gap.
// - RemoveOverlaps: an end past the start of any later entry moves to the
//   earliest such start less the minimum gap, so that one pass mends an
//   entry lying inside a long earlier one too. An entry whose end is not
//   after its start, or that would end there, is left as it is (flagged,
//   never guessed at).
// - MinimumDuration: an entry shorter than the minimum lasts the minimum, as
//   far as the minimum gap to the next entry allows.
std::vector<TimeEdit> timingFixEdits(TimingFix fix, const std::vector<SrtEntry>& entries, const ReviewLimits& limits,
                                     std::span<const qsizetype> rows = {});

// t -> t * factor + offsetMs, rounded to the millisecond.
struct LinearMap {
    double factor = 1;
    double offsetMs = 0;
    qint64 map(qint64 ms) const;
    bool operator==(const LinearMap&) const = default;
};

// The map taking from1 to to1 and from2 to to2; none when the two points
// coincide or the map would run backwards (factor not above 0).
std::optional<LinearMap> twoPointMap(qint64 from1, qint64 to1, qint64 from2, qint64 to2);

struct MapResult {
    std::vector<TimeEdit> edits; // the entries whose times change
    // The first row whose start would fall before zero; then no edits.
    qsizetype refusedRow = -1;
    qint64 refusedStartMs = 0; // where that start would have gone
};

// Every entry of `rows` (ascending; empty: all) mapped; unreadable ones are
// left as they are.
MapResult mapTimes(const std::vector<SrtEntry>& entries, const LinearMap& map, std::span<const qsizetype> rows = {});

// How many entries would start before an earlier one ends (an overlap, one
// place each) with `edits` (rows ascending) applied that do not now.
qsizetype overlapsCreated(const std::vector<SrtEntry>& entries, const std::vector<TimeEdit>& edits);

// An offset as people type it: "+1.250", "-0,5", "2", "00:00:01,250",
// "-0:00:01.5", "1.5s"; none when it does not read.
std::optional<qint64> parseOffset(QStringView text);
// "+1.250", "-0.500", "+0.000".
QString formatOffset(qint64 ms);

// Where a text splits: at `cursor` when it lies inside the text, else at the
// line break nearest the middle, else after the Chinese comma nearest the
// middle, else after other sentence punctuation (。！？；), else at the space,
// else at the character nearest the middle. Blanks and the line break at the
// cut are dropped.
std::pair<QString, QString> splitText(const QString& text, qsizetype cursor = -1);

// `entry` cut at `atMs` (strictly inside it): the second part starts there,
// the first ends the minimum gap before (or there, when the first part would
// then last no time). None for an unreadable entry or a time outside it.
std::optional<std::pair<SrtEntry, SrtEntry>> splitEntry(const SrtEntry& entry, qint64 atMs, qsizetype cursor,
                                                        const ReviewLimits& limits);

// The start of the first, the end of the second, the texts joined with a
// line break (an empty text adds no empty line).
SrtEntry mergedEntry(const SrtEntry& first, const SrtEntry& second);

// An empty entry to insert after `selected` (none: the document is empty or
// nothing is selected, and it goes at 0): in the free gap before `next` (a
// minimum gap on either side, at most the maximum duration), or when there
// is no gap of 0.2 s, from a minimum gap after the selected end to 1 s after it.
SrtEntry entryToInsertAfter(const SrtEntry* selected, const SrtEntry* next, const ReviewLimits& limits);

// The file a player draws over the video: what a save writes (srtText), as
// UTF-8 with its byte-order mark so that no player has to guess.
QByteArray subtitleFileBytes(const SrtDocument& document);

// ---- reaction time --------------------------------------------------------

inline constexpr qsizetype kReactionMinRemarks = 10;
inline constexpr qint64 kReactionMinLateMs = 60;

// What the re-marked starts say of the first marks. `differences`: for each
// re-marked start, new start less old start (negative: the old mark was late).
struct ReactionEstimate {
    qsizetype count = 0;
    qint64 medianMs = 0; // of the differences
    qint64 spreadMs = 0; // their interquartile range
    // Offered when there are at least kReactionMinRemarks, the old marks were
    // late by more than kReactionMinLateMs at the median (median below
    // -kReactionMinLateMs), and the middle half of the differences lies within
    // a band no wider than that lateness (spread <= -median): more a steady
    // delay than scatter.
    bool offer = false;
    qint64 lateMs() const { return -medianMs; }
};
ReactionEstimate reactionEstimate(std::vector<qint64> differences);

// Starts moved `amountMs` earlier, except the entries of `keep` (indexed by
// row, shorter means the rest are not kept) and unreadable ones; a start
// never goes below 0 nor closer than the minimum gap to the previous entry's
// end (one already closer stays where it is).
std::vector<TimeEdit> advanceStarts(const std::vector<SrtEntry>& entries, qint64 amountMs,
                                    const std::vector<bool>& keep, const ReviewLimits& limits);

} // namespace velmora
