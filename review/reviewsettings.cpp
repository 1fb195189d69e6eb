/*
 * Keeps the review strip's waveform switch under its own key in the wrapped settings, and lays a
 * preset's review limits over with figures read from a settings group numbered after that preset.
 */
#include "review/reviewsettings.h"

namespace velmora {

namespace {

const QString kWaveformKey = QStringLiteral("review/showWaveform");

} // namespace

// When the key has never been written, the waveform shows.
bool ReviewStripSettings::showWaveform() const { return base_.value(kWaveformKey, true).toBool(); }

void ReviewStripSettings::setShowWaveform(bool on) { base_.setValue(kWaveformKey, on); }

ReviewLimits limitsWithSettings(const ReviewLimits& preset, int index, const Settings& settings)
{
    ReviewLimits out = preset;
    // Groups are numbered from one, so preset index 0 reads its keys under "reviewLimits1/".
    const QString group = QStringLiteral("reviewLimits%1/").arg(index + 1);
    auto number = [&](const char* key, double fallback) {
        bool ok = false;
        const double v = settings.value(group + QString::fromLatin1(key)).toDouble(&ok);
        // A missing, unreadable, zero or negative value keeps the preset's figure, so a stored 0
        // cannot switch a limit off.
        return ok && v > 0 ? v : fallback;
    };
    out.maxCharsPerSecond = number("maxCharsPerSecond", out.maxCharsPerSecond);
    out.maxCharsPerLine = number("maxCharsPerLine", out.maxCharsPerLine);
    // The line count goes through a double and is truncated, so a stored 2.9 gives 2.
    out.maxLines = int(number("maxLines", out.maxLines));
    out.minDurationSeconds = number("minDurationSeconds", out.minDurationSeconds);
    out.maxDurationSeconds = number("maxDurationSeconds", out.maxDurationSeconds);
    out.minGapFrames = number("minGapFrames", out.minGapFrames);
    out.chainGapFrames = number("chainGapFrames", out.chainGapFrames);
    return out;
}

} // namespace velmora
