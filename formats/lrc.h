#pragma once
#include "formats/subtitleformat.h"

namespace velmora {

// LRC: lines of time tags "[mm:ss.xx]" followed by the lyric; several tags
// on a line give the lyric at each time. An entry ends where the next one
// starts, or at a time tag with no lyric; lyrics at the same time are one
// entry of several lines. Tag lines ("[ti:…]", "[ar:…]", "[al:…]", "[by:…]",
// "[offset:…]" and any other) are kept; the offset is taken off every time.
// TooLarge for a file whose entries would hold far more text than the file
// (a long lyric tagged at very many times).
SubtitleReadResult parseLrcText(const QString& text);
SubtitleReadResult parseLrc(const QByteArray& bytes);

// What the last entry of a file lasts when no empty tag or [length:] ends it.
inline constexpr qint64 kLrcLastEntryMs = 5000;

// The file as LRC text with '\n' line ends: the kept tag lines (when the
// file came in as LRC), then one line per entry in the document's order,
// its lines joined with a blank, and an empty time tag after an entry that
// ends more than `lrcNearMs` before the next starts (always after the last).
// Entries without text and unreadable ones are left out.
QString lrcText(const SubtitleFile& file, const SubtitleWriteOptions& options);
QByteArray writeLrc(const SubtitleFile& file, const SubtitleWriteOptions& options);
QStringList lrcLosses(const SubtitleFile& file, const SubtitleWriteOptions& options);

// Milliseconds from a time tag's inside "mm:ss", "mm:ss.x" to "mm:ss.xxx" or
// "mm:ss:xx"; -1 when it is none.
qint64 parseLrcTime(QStringView text);
// "mm:ss.xx", rounded to hundredths; minutes grow past two digits (to nine,
// where later times stop).
QString formatLrcTime(qint64 ms);

} // namespace velmora
