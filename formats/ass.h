#pragma once
#include "formats/subtitleformat.h"

namespace velmora {

// ASS (v4.00+): a script header for a 384×288 frame, one style "Default"
// from the options' font, and one Dialogue line per entry with "\N" between
// its lines; <i>, <b>, <u> and <s> become the matching override tags.
QString assText(const SubtitleFile& file, const SubtitleWriteOptions& options);
QByteArray writeAss(const SubtitleFile& file, const SubtitleWriteOptions& options);
QStringList assLosses(const SubtitleFile& file, const SubtitleWriteOptions& options);

// "h:mm:ss.cc", rounded to hundredths.
QString formatAssTime(qint64 ms);

} // namespace velmora
