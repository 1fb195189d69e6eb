// Moves a mark taken by key to the nearest edge of speech: people press a
// little after a voice starts, and about when it stops.
#pragma once
#include "waveform/levelbin.h"

#include <QtGlobal>
#include <optional>
#include <vector>

namespace velmora {

class PeakStore;

namespace snap {

// How far from the key an edge may lie: F10 is pressed up to this early or
// late, F9 up to kStartWindowMs late (a key's reaction to a voice commonly
// takes 0.2 to 0.5 s; bench/snapreach measures the reach).
constexpr int kWindowMs = 300;
constexpr int kStartWindowMs = 600;

// The thresholds work on the 10 ms RMS levels in dBFS, relative to the
// noise floor around the key, so that a quiet room and a noisy street
// recording are treated alike. They were set on generated level runs (steps
// of tone and silence, tones over noise floors from digital silence to
// -30 dBFS, linear fades) and on what speech looks like at this resolution:
// - a bin is loud when it stands kOnAboveFloorDb over the floor: the
//   nucleus of a syllable stands 20 to 40 dB over a usable recording's
//   background, while a steady background's 10 ms levels wander by a few dB;
// - speech holds on down to kHysteresisDb less, so the soft beginning and
//   the decay of a word (fricatives, a fading vowel) belong to it, while
//   still clear of the background's wandering;
constexpr float kOnAboveFloorDb = 12.0f;
constexpr float kHysteresisDb = 6.0f;
// - loud is never quieter than kMinOnDb: in a file of digital silence
//   (floor at -120 dB) dither and hiss are not speech, and speech recorded
//   at any usable level peaks well above -50 dBFS;
constexpr float kMinOnDb = -50.0f;
// - the floor is this quantile of the decoded levels within kFloorContextMs
//   of the window: the quietest tenth of two seconds and more is background
//   even in dense speech with short pauses;
constexpr double kFloorQuantile = 0.1;
constexpr int kFloorContextMs = 1000;
// - quieter stretches shorter than kMinPauseMs lie within speech (the
//   closure before p, t, k lasts 50 to 100 ms), so they start nothing;
constexpr int kMinPauseMs = 100;
// - loud stretches shorter than kMinSpeechMs (after joining across short
//   pauses) are clicks and taps, not words.
constexpr int kMinSpeechMs = 50;

// Levels of consecutive bins, from bin `firstBin` of the media on; NaN for
// a bin not decoded yet. Bins of the media outside `db` count as not
// decoded; `mediaBins` is where the media ends.
struct LevelSpan {
    qint64 firstBin = 0;
    std::vector<float> db;
    qint64 mediaBins = 0;
};

// The latest speech onset before `keyTime` within kStartWindowMs, not before
// `previousEnd` (the end of the line or entry before; -infinity for none).
// An onset always follows at least kMinPauseMs of quiet, so the start of a
// sentence that ended inside the window is passed over. Nothing when there is no such onset or the levels around it are not
// all decoded: the mark stays where the key put it.
std::optional<double> snapStart(const LevelSpan& levels, double keyTime, double previousEnd);
// The speech offset nearest to `keyTime` within kWindowMs either way,
// after `start` (the line's own start mark).
std::optional<double> snapEnd(const LevelSpan& levels, double keyTime, double start);

// The same on a store's levels.
std::optional<double> snapStart(const PeakStore& store, double keyTime, double previousEnd);
std::optional<double> snapEnd(const PeakStore& store, double keyTime, double start);

// The bins a snap at `keyTime` reads, for a caller that fetches levels
// itself: [first, last).
struct BinRange {
    qint64 first = 0;
    qint64 last = 0;
};
BinRange snapStartBins(double keyTime);
BinRange snapEndBins(double keyTime);

} // namespace snap
} // namespace velmora
