#pragma once
#include <QString>
#include <QtGlobal>

namespace velmora {

// Hours, minutes, seconds, milliseconds of a position; whole values.
struct TimeParts {
    double hours = 0;
    double minutes = 0;
    double seconds = 0;
    double milliseconds = 0;
    bool operator==(const TimeParts&) const = default;
};

// Timing-workflow split of a double-precision player position. A negative
// position (the player's -1 included) gives zeros; the clock decides itself
// whether to keep its last parts instead.
TimeParts timingSplit(double position);

// Dictation-workflow split of a single-precision position (marks, clock,
// entries all use this one conversion). Each step is formed in double
// precision from the float; nothing is rounded back to single precision, so
// 1.51f (1.5099999...) gives 509 ms. A negative position gives zeros; hours
// have no upper limit.
TimeParts dictationSplit(float position);

// hh:mm:ss<sep>mmm; hours have no upper width.
QString FormatTimeParts(const TimeParts& parts, QChar separator);

// Display time code of a single-precision position (dictation split, ".").
QString FormatTimeCode(float position);

// The parts as whole milliseconds.
qint64 partsMilliseconds(const TimeParts& parts);

// True when `a` lies before `b`, comparing hours first down to milliseconds.
bool partsEarlier(const TimeParts& a, const TimeParts& b);

inline const QString kZeroTimeCode = QStringLiteral("00:00:00.000");

} // namespace velmora
