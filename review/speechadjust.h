// "按语音调整": the entries' starts and ends moved onto the speech, with the
// snap's own search for edges and its windows.
#pragma once
#include "formats/srtrules.h"
#include "formats/srttools.h"

#include <span>
#include <vector>

namespace velmora {

class PeakStore;

// The command's caption, the name of its undo step and journal record.
QString adjustToSpeechName();

struct SpeechAdjustment {
    std::vector<TimeEdit> edits; // rows ascending
    qsizetype moved = 0; // starts and ends moved, each counted once
};

// Each start of `rows` (ascending; empty: all) moved to the speech onset the
// snap finds for a key pressed there, each end to the offset it finds, on
// the levels of `levels`. Nothing moves an entry into an overlap or closer
// than the minimum gap to its neighbours: a start moves only where it stays
// a minimum gap after every earlier entry's end, an end moves later only
// where it stays a minimum gap before every later entry's (new) start, and
// a mark whose edge lies beyond stays where it is. An end never reaches its
// start. Unreadable entries and entries that end no later than they start
// are left alone.
SpeechAdjustment speechAdjustment(const std::vector<SrtEntry>& entries, std::span<const qsizetype> rows,
                                  const ReviewLimits& limits, const PeakStore& levels);

} // namespace velmora
