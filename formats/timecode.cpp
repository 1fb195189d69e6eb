#include "formats/timecode.h"

#include <cmath>

namespace velmora {

TimeParts timingSplit(double position)
{
    // Negative positions give zeros: no SRT file holds a negative time. NaN and
    // infinity are no positions either, and a zero of either sign gives zeros
    // directly, so floor(-0.0) never leaves a "-0" behind.
    if (!(position > 0) || !std::isfinite(position))
        return {};
    const double p = position;
    TimeParts t;
    t.hours = std::floor(p / 3600);
    t.minutes = std::floor(p / 60) - 60 * t.hours;
    t.seconds = std::floor(p) - 60 * std::floor(p / 60);
    t.milliseconds = std::floor((p - std::floor(p)) * 1000);
    return t;
}

TimeParts dictationSplit(float position)
{
    if (!(position > 0) || !std::isfinite(position))
        return {};
    // Every step is formed in double precision from the single-precision value;
    // nothing is rounded back to single precision before floor.
    const double t = position;
    TimeParts parts;
    parts.hours = std::floor(t / 3600);
    parts.minutes = std::floor(t / 60) - 60 * parts.hours;
    parts.seconds = std::fmod(std::floor(t), 60.0);
    parts.milliseconds = std::floor((t - std::floor(t)) * 1000);
    return parts;
}

namespace {

QString digits(double value) { return QString::number(value + 0.0, 'f', 0); }

QString twoWide(double value) { return value < 10 ? QLatin1Char('0') + digits(value) : digits(value); }

QString threeWide(double value)
{
    if (value < 10)
        return QLatin1String("00") + digits(value);
    if (value < 100)
        return QLatin1Char('0') + digits(value);
    return digits(value);
}

} // namespace

QString FormatTimeParts(const TimeParts& parts, QChar separator)
{
    return twoWide(parts.hours) + QLatin1Char(':') + twoWide(parts.minutes) + QLatin1Char(':') +
           twoWide(parts.seconds) + separator + threeWide(parts.milliseconds);
}

QString FormatTimeCode(float position) { return FormatTimeParts(dictationSplit(position), QLatin1Char('.')); }

qint64 partsMilliseconds(const TimeParts& parts)
{
    return qint64(std::llround(((parts.hours * 60 + parts.minutes) * 60 + parts.seconds) * 1000 + parts.milliseconds));
}

bool partsEarlier(const TimeParts& a, const TimeParts& b)
{
    if (a.hours != b.hours)
        return a.hours < b.hours;
    if (a.minutes != b.minutes)
        return a.minutes < b.minutes;
    if (a.seconds != b.seconds)
        return a.seconds < b.seconds;
    return a.milliseconds < b.milliseconds;
}

} // namespace velmora
