#pragma once
#include "formats/encoding.h"
#include "formats/textimport.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace velmora {

// The line end a file uses: the first one found decides, and the writer uses
// it for every line.
enum class SrtLineEnd { CrLf, Lf, Cr };

struct SrtSource;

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
    // Where it came from in the file read; null for an entry made here. An
    // entry whose fields still equal its source's is written with the
    // source's bytes, so what the decode could not read survives a save.
    std::shared_ptr<const SrtSource> source;

    // The content; where it came from does not count.
    bool operator==(const SrtEntry& other) const;
};

// One block of a file as it was read.
struct SrtSource {
    QByteArray bytes; // from its first line through the empty lines after it
    qsizetype numberBytes = 0; // its number line's bytes at the start; 0 for none
    QString number; // that number as written; empty for none
    qsizetype index = 0; // its place among the file's entries
    bool endsWithLineEnd = true;
    bool endsWithEmptyLine = true;
    SrtEntry read; // the entry as read, without a source
};

struct SrtDocument {
    ImportEncoding encoding = ImportEncoding::Utf8;
    SrtLineEnd lineEnd = SrtLineEnd::CrLf;
    // The last entry was followed by an empty line; kept so that files of
    // both common endings come back byte for byte.
    bool endsWithEmptyLine = true;
    std::vector<SrtEntry> entries;
    // What came before the first entry in the file read (the mark, empty
    // lines), the encoding it was read in and its number of entries; the
    // entries' sources are only used while the encoding is that one.
    QByteArray sourcePrefix;
    ImportEncoding sourceEncoding = ImportEncoding::Utf8;
    qsizetype sourceCount = -1; // -1: not read from a file

    // The content; where it came from does not count.
    bool operator==(const SrtDocument& other) const;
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
    qsizetype replaced = 0; // bytes the decode could not read (U+FFFD)
};

// Reads SRT text already decoded (encoding and BOM are left at their
// defaults). Numbers missing, wrong or out of order, '.' for ',', extra
// empty lines and trailing blanks are all taken.
SrtReadResult parseSrtText(const QString& text);

// Decodes (see decodeText) and reads, keeping each entry's bytes.
SrtReadResult parseSrt(const QByteArray& bytes, EncodingChoice choice = EncodingChoice::Auto);

// A subtitle file's bytes: a plain file of at most kSrtMaxBytes, decided
// before any open; Ok with `bytes` filled, else why not.
SrtReadStatus readSubtitleBytes(const QString& path, QByteArray& bytes);
// Reads an SRT file so; `bytes`, when given, receives the file's bytes.
SrtReadResult readSrtFile(const QString& path, QByteArray* bytes = nullptr,
                          EncodingChoice choice = EncodingChoice::Auto);

// An unreadable entry made an ordinary one: the times where its block has
// them readable (0 where not), the text without the number and time lines.
SrtEntry repairedEntry(const SrtEntry& entry);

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

// The document's bytes in its own encoding, BOM and line ends. An entry
// unchanged since it was read, in the encoding it was read in, is its bytes
// as read. Entries keep the file's numbers while they stand as they were read
// (none inserted, removed or moved); after such a change every entry that
// shows a number is numbered 1..N. GBK takes the GB18030 form for a
// character it cannot hold.
QByteArray writeSrt(const SrtDocument& document);

// Whether writeSrt will give an entry read from the file another number than
// the file gave it (or one where it had none).
bool srtRenumbers(const SrtDocument& document);
// The N of a renumbering: the entries that will show a number.
qsizetype srtNumberedCount(const SrtDocument& document);
// Rows whose new text `encoding` cannot hold (entries kept as read are
// their own bytes and always fit).
std::vector<qsizetype> srtUnwritableRows(const SrtDocument& document, ImportEncoding encoding);

// The byte-order mark writeSrt starts with (empty for GBK and UTF-8 by content).
QByteArray srtMark(ImportEncoding encoding);

// Writes the bytes of writeSrt atomically; false when it fails (the old file
// then stays whole).
bool saveSrtFile(const QString& path, const SrtDocument& document);

} // namespace velmora
