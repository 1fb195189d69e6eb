// Speech the entries leave without a subtitle: "此处有语音但无字幕".
#pragma once
#include "formats/srtreader.h"

#include <QtGlobal>
#include <span>
#include <vector>

namespace velmora {

// Where a stretch of voice starts and stops in the media, in milliseconds.
struct SpeechSpan {
    qint64 startMs = 0;
    qint64 endMs = 0;
    qint64 lengthMs() const { return endMs - startMs; }
    bool operator==(const SpeechSpan&) const = default;
};

// Shorter speech is a word or an exclamation that may well go without one.
inline constexpr qint64 kLeastUncoveredSpeechMs = 1000;

// A stretch counts as shown when entries lie over at least half of it. Less
// is an edge caught by an entry of the speech before or after (a late end
// or an early start reaches a few tenths of a second into it), not a
// subtitle of its own; more is a subtitle that is merely short or long,
// which the other rules and the ear find.
inline constexpr double kLeastShownShare = 0.5;

// One stretch left without a subtitle and the row it is flagged on.
struct UncoveredSpeech {
    qsizetype row = 0;
    SpeechSpan speech;
    bool operator==(const UncoveredSpeech&) const = default;
};

// Every span of `speech` of kLeastUncoveredSpeechMs or more that the
// readable entries cover less than kLeastShownShare of (where entries
// overlap each other, the time counts once), flagged on the entry after it:
// of the readable entries starting at or after the speech starts, the one
// starting first (the lower row on a tie); when none does, the one starting
// last. Ordered by row, then by where the speech starts. Nothing when no
// entry is readable.
std::vector<UncoveredSpeech> uncoveredSpeech(const std::vector<SrtEntry>& entries, std::span<const SpeechSpan> speech);

} // namespace velmora
