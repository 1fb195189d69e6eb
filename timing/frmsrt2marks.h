// What FrmSrt_2's files share about marks and the labels' look.
#pragma once
#include "formats/timecode.h"
#include "window/look.h"

#include <QColor>
#include <QLabel>

#include <cmath>

namespace velmora::frmsrt2 {

inline const QColor kGrey(0xC0, 0xC0, 0xC0);
inline const QColor kBlack(0x00, 0x00, 0x00);

inline void setTextColour(QLabel* label, const QColor& colour) { setLabelLook(label, colour, true); }

// A mark in seconds, formed from whole milliseconds as the snap's times are,
// so that equal marks compare equal.
inline double markSeconds(const TimeParts& t)
{
    return (((t.hours * 60 + t.minutes) * 60 + t.seconds) * 1000 + t.milliseconds) / 1000.0;
}

// The parts of a snapped time. It lies on a whole millisecond, which the
// clock's split could miss by one (1.13 s is stored as 1.12999...).
inline TimeParts snappedParts(double seconds)
{
    const qint64 ms = std::llround(seconds * 1000);
    return TimeParts{double(ms / 3600000), double(ms / 60000 % 60), double(ms / 1000 % 60), double(ms % 1000)};
}

} // namespace velmora::frmsrt2
