#pragma once
// Pieces the subtitle readers and writers share (no part of the interface).
#include "formats/subtitleformat.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace velmora::subtitle_text {

struct Lines {
    std::vector<QStringView> lines; // views into the text split
    SrtLineEnd firstEnd = SrtLineEnd::CrLf;
};

// Splits at CR LF, a lone CR or a lone LF alike; the first one found is the
// file's line end. A last line without an end is a line too.
Lines splitLines(const QString& text);

bool isBlank(QChar c);
bool isDigit(QChar c);
bool isBlankLine(QStringView line);

// Reads up to `maxDigits` digits at `i`; -1 when there is none.
qint64 readNumber(QStringView s, qsizetype& i, int maxDigits, int* digits = nullptr);

// Text written with '\n' between lines, in `lineEnd`, encoded as `encoding`
// with its byte-order mark. GBK takes the GB18030 form for a character it
// cannot hold.
QByteArray encodeLines(const QString& text, SrtLineEnd lineEnd, ImportEncoding encoding);

// Milliseconds rounded to the nearest hundredth of a second (halves up).
qint64 roundToCentiseconds(qint64 ms);

// Appends to `out` what `target` cannot hold of what the file's own format
// kept: WebVTT cue settings, identifiers and blocks, SRT coordinates, LRC tags.
void keptLosses(const SubtitleFile& file, SubtitleFormat target, QStringList& out);
// The message for `count` entries whose times are rounded to hundredths of a
// second in `target`; nothing when count is 0.
void centisecondLoss(const SubtitleFile& file, SubtitleFormat target, QStringList& out);
// The message for an encoding asked for (or the file's own, when it came in
// this format) that `target` cannot be written in.
void encodingLoss(const SubtitleFile& file, SubtitleFormat target, const SubtitleWriteOptions& options,
                  QStringList& out);
// The message for unreadable entries `target` leaves out.
void unreadableLoss(const SubtitleFile& file, SubtitleFormat target, QStringList& out);

} // namespace velmora::subtitle_text
