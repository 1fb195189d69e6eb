#pragma once
#include "formats/subtitleformat.h"

namespace velmora {

// WebVTT: a "WEBVTT" line, header lines, then cues ("[identifier]", the time
// line with its settings, text lines) and NOTE, STYLE and REGION blocks, one
// empty line between. Times "hh:mm:ss.mmm" or "mm:ss.mmm".
SubtitleReadResult parseVttText(const QString& text);
// Decodes as the text import does (BOM, UTF-8 by content, else GBK) and reads.
SubtitleReadResult parseVtt(const QByteArray& bytes);

// The file as WebVTT text with '\n' line ends. Cue settings, identifiers and
// blocks are written only when the file came in as WebVTT; empty lines inside
// an entry's text are left out (they would end the cue) and "-->" in a text
// is written "--&gt;".
QString vttText(const SubtitleFile& file);
// vttText in the file's line ends, UTF-8 (with a byte-order mark only when
// UTF-8 with a mark is asked for or the file had one).
QByteArray writeVtt(const SubtitleFile& file, const SubtitleWriteOptions& options);
QStringList vttLosses(const SubtitleFile& file, const SubtitleWriteOptions& options);

// Milliseconds from "hh:mm:ss.mmm" or "mm:ss.mmm"; -1 when it is none.
qint64 parseVttTime(QStringView text);
// "hh:mm:ss.mmm" (hours grow past two digits), or "mm:ss.mmm" when
// `shortForm` and the hours are zero.
QString formatVttTime(qint64 ms, bool shortForm = false);

} // namespace velmora
