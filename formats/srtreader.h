#pragma once
#include "formats/textimport.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace velmora {

// The line end a file uses: the first one found decides, and the writer uses
// it for every line.
enum class SrtLineEnd { CrLf, Lf, Cr };

// One entry of an SRT file as people write them. Times are whole milliseconds.
struct SrtEntry {
    qint64 startMs = 0;
    qint64 endMs = 0;
    // The text lines joined with '\n', tags and spacing as they were. For an
    // unreadable entry: every raw line of its block, the number line included.
    QString text;
    // What followed the end time on the time line (position coordinates such
    // as " X1:40 X2:600 Y1:20 Y2:50"), verbatim; empty when only blanks.
    QString timeTail;
    // The block had no time line that could be read; it is kept, not dropped.
    bool unreadable = false;

    bool operator==(const SrtEntry&) const = default;
};

struct SrtDocument {
    ImportEncoding encoding = ImportEncoding::Utf8;
    SrtLineEnd lineEnd = SrtLineEnd::CrLf;
    // The last entry was followed by an empty line; kept so that files of
    // both common endings come back byte for byte.
    bool endsWithEmptyLine = true;
    std::vector<SrtEntry> entries;

    bool operator==(const SrtDocument&) const = default;
};

enum class SrtReadStatus {
    Ok,
    NotSrt, // empty, binary, or no time line anywhere
    TooLarge, // above kSrtMaxBytes
    NotAFile, // missing, a folder, a device or a pipe
    CannotRead,
};

inline constexpr qint64 kSrtMaxBytes = 100LL * 1024 * 1024;

struct SrtReadResult {
    SrtReadStatus status = SrtReadStatus::NotSrt;
    SrtDocument document;
    qsizetype unreadableCount = 0; // entries flagged unreadable
};

// Reads SRT text already decoded (encoding and BOM are left at their
// defaults). Numbers missing, wrong or out of order, '.' for ',', extra
// empty lines and trailing blanks are all taken.
SrtReadResult parseSrtText(const QString& text);

// Decodes as the text import does (BOM, UTF-8 by content, else GBK) and reads.
SrtReadResult parseSrt(const QByteArray& bytes);

// Reads a plain file of at most kSrtMaxBytes, deciding before any open.
// `bytes`, when given, receives the file's bytes.
SrtReadResult readSrtFile(const QString& path, QByteArray* bytes = nullptr);

// Milliseconds from a time code "h:mm:ss,mmm" ('.' also taken, one to three
// millisecond digits); -1 when it is none. Blanks around it are allowed.
qint64 parseSrtTime(QStringView text);

// "hh:mm:ss,mmm"; hours grow past two digits when needed. Negative times
// show as zero.
QString formatSrtTime(qint64 ms);

// The document as SRT text with '\n' line ends: readable entries numbered
// 1..N, each with at least one text line (empty for no text), an unreadable
// one as its raw lines; one empty line between entries.
QString srtText(const SrtDocument& document);

// The document's bytes in its own encoding, BOM and line ends. GBK takes the
// GB18030 form for a character it cannot hold.
QByteArray writeSrt(const SrtDocument& document);

// The byte-order mark writeSrt starts with (empty for GBK and UTF-8 by content).
QByteArray srtMark(ImportEncoding encoding);
// The part of writeSrt that holds entries [first, last), the first readable
// one of them numbered `firstNumber`: the mark followed by the parts of
// consecutive ranges is writeSrt. Lets a saver re-encode only what changed.
QByteArray writeSrtEntries(const SrtDocument& document, size_t first, size_t last, qint64 firstNumber);

// Writes the bytes of writeSrt atomically; false when it fails (the old file
// then stays whole).
bool saveSrtFile(const QString& path, const SrtDocument& document);

} // namespace velmora
