// The stretches of voice in a whole file, found on the 10 ms levels the
// waveform keeps, and what the marking forms make of them: the dictation's
// next proposal and the timing's alignment of lines.
#pragma once
#include "waveform/levelbin.h"

#include <QStringList>
#include <atomic>
#include <optional>
#include <vector>

namespace velmora::speech {

// What the user may set (Velmora.ini, group "speech").
struct Params {
    // Quiet shorter than this lies within a stretch (a comma, a breath);
    // longer quiet parts two stretches. A comma under a bed of music read up
    // to 260 ms, a pause of 300 ms between sentences 290 ms (bench/README.md).
    int leastPauseMs = 280;
    // Voice shorter than this, after joining, is no speech (a knock, a beat).
    int leastSpeechMs = 200;
    // How far a stretch's end runs on after its voice stops: a fading vowel
    // and the reader's eye both want a little more.
    int runOnMs = 300;
    // The run-on stops this short of the next stretch.
    int leastGapMs = 80;
};

// A quiet part inside a stretch, shorter than the least pause.
struct Pause {
    double start = 0;
    double end = 0;
    double length() const { return end - start; }
};

struct Stretch {
    double start = 0; // where the voice begins
    double voiceEnd = 0; // where it stops
    double end = 0; // voiceEnd run on, never into the next stretch less the least gap
    std::vector<Pause> pauses; // in order
    double length() const { return voiceEnd - start; }
};

// The thresholds on the levels (dBFS of each 10 ms bin). The floor adapts:
// it is a low quantile of the levels around each place, so a bed of music
// or noise and a quiet recording are treated alike.
// - the floor is the kFloorQuantile of the levels within kFloorReachMs, taken
//   every kFloorStepMs: the quietest tenth of ten seconds is the background
//   even in dense speech;
constexpr double kFloorQuantile = 0.1;
constexpr int kFloorReachMs = 5000;
constexpr int kFloorStepMs = 250;
// - voice stands kOnAboveFloorDb over the floor somewhere in each piece, and
//   the piece holds on down to kHoldAboveFloorDb (soft onsets, decays);
constexpr float kOnAboveFloorDb = 12.0f;
constexpr float kHoldAboveFloorDb = 4.0f;
// - and within kOnBelowTopDb and kHoldBelowTopDb of the loud parts around
//   (the kTopQuantile of the same levels): a tail that far under the voice
//   next to it is not heard as voice, and counting it would shorten the
//   pauses of a clean recording but not those of a noisy one;
constexpr double kTopQuantile = 0.98;
constexpr float kOnBelowTopDb = 35.0f;
constexpr float kHoldBelowTopDb = 40.0f;
// - nothing quieter than kMinOnDb is voice, whatever the floor (hiss in a
//   file of digital silence);
constexpr float kMinOnDb = -65.0f;
// - quiet shorter than kClosureMs is a stop consonant's closure, not a pause;
constexpr int kClosureMs = 80;
// - a loud part shorter than kClickMs is a click.
constexpr int kClickMs = 60;

// The stretches of `levelsDb` (bin n covers n * 10 ms; NaN reads as
// silence). Nothing when `cancel` is set before it is done.
std::optional<std::vector<Stretch>> findStretches(const std::vector<float>& levelsDb, const Params& params,
                                                  const std::atomic<bool>* cancel = nullptr);

// The dictation's proposals: at most kMaxProposalMs long, joined when
// shorter than kLeastProposalMs and the pause to the next is under
// kJoinPauseMs.
constexpr int kMaxProposalMs = 7000;
constexpr int kLeastProposalMs = 833;
constexpr int kJoinPauseMs = 500;

struct Span {
    double start = 0;
    double end = 0;
};

// The next stretch after `position` (the last sentence's end) as a
// sentence: cut at its deepest inner pause while too long, joined with the
// next while too short. Nothing when no voice starts at or after
// `position` (a stretch already under way there counts from `position`).
std::optional<Span> nextProposal(const std::vector<Stretch>& stretches, double position, const Params& params);

// One line's place after an alignment.
struct Placed {
    double start = 0;
    double end = 0;
    // 0..1: how well the line's reading length fits where it was put; lines
    // under kLowConfidence are worth checking by ear.
    double confidence = 0;
};
constexpr double kLowConfidence = 0.5;

// Places `lines` in order on the stretches from `from` on: a
// dynamic-programming choice of which stretches (or parts of one, cut at
// its inner pauses or in proportion to the reading length) each line takes,
// so that the time given to each line fits its reading length best. A line
// may span a short pause. Fewer stretches than lines: the lines left over
// come back empty (start == end == the last end).
std::vector<Placed> align(const QStringList& lines, const std::vector<Stretch>& stretches, double from,
                          const Params& params);

} // namespace velmora::speech
