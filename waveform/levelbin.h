#pragma once

namespace velmora {

// Length of one bin of the mono mix, the finest step of the waveform.
constexpr int kBinMs = 10;

// One 10 ms stretch of the mono mix: its lowest and highest sample (-1..1)
// and its RMS level.
struct LevelBin {
    float min = 0;
    float max = 0;
    float rms = 0;
};

} // namespace velmora
