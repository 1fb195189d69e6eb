#pragma once
#include <cstdint>

namespace velmora {

// Places and sizes are given in twips (1/1440 inch): 15 to a pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;

// The nearest whole pixel; a twip count never falls on a half pixel, and
// negative counts (controls parked out of sight) mirror positive ones.
constexpr int px(std::int64_t twips)
{
    const std::int64_t magnitude = ((twips < 0 ? -twips : twips) * 2 + kTwipsPerPixel) / (2 * kTwipsPerPixel);
    return int(twips < 0 ? -magnitude : magnitude);
}

// Exact: every pixel is a whole number of twips.
constexpr std::int32_t pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

} // namespace velmora
