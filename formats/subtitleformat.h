#pragma once
#include "formats/srtreader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace velmora {

// Every subtitle file is read into an SrtDocument (its entries, encoding and
// line ends) plus what its own format keeps beyond the entries, and written
// from the same two. The entries' `timeTail` holds what followed the end time
// on the time line of the format the file came in: SRT's position
// coordinates, or WebVTT's cue settings.

enum class SubtitleFormat { Srt, WebVtt, Lrc, Ass };

// A WebVTT block that is no cue (NOTE, STYLE, REGION), written back where it was.
struct VttBlock {
    QString text; // its lines joined with '\n', verbatim
    size_t beforeEntry = 0; // the entry it came before; the entry count for after the last
    bool operator==(const VttBlock&) const = default;
};

// An LRC tag line such as "[ti:标题]": the name before the colon and the
// value after it, both verbatim.
struct LrcTag {
    QString name;
    QString value;
    bool operator==(const LrcTag&) const = default;
};

// What a format keeps of a file beyond its entries.
struct SubtitleKept {
    SubtitleFormat format = SubtitleFormat::Srt; // the format the file came in

    // WebVTT: the "WEBVTT" line and the header lines after it ('\n'-joined).
    QString vttHeader;
    std::vector<VttBlock> vttBlocks;
    // One per entry, in step with the entries (see keptEntryInserted); an
    // empty one is a cue without an identifier.
    std::vector<QString> cueIds;
    // Every time was written without hours ("mm:ss.mmm"); hours are then left
    // out where they are zero.
    bool vttShortTimes = false;

    // LRC: the tag lines in file order, [offset:] among them.
    std::vector<LrcTag> lrcTags;
    // [offset:] in milliseconds: the file's time tags are the entries' times
    // plus this (a positive offset shows the lyrics sooner).
    qint64 lrcOffsetMs = 0;

    bool operator==(const SubtitleKept&) const = default;
};

// Keep the per-entry parts in step when an entry is inserted at or removed
// from `row` of the document.
void keptEntryInserted(SubtitleKept& kept, size_t row);
void keptEntryRemoved(SubtitleKept& kept, size_t row);

struct SubtitleFile {
    SrtDocument document;
    SubtitleKept kept;
    bool operator==(const SubtitleFile&) const = default;
};

// SrtReadStatus::NotSrt reads as "not a file of the format asked for".
struct SubtitleReadResult {
    SrtReadStatus status = SrtReadStatus::NotSrt;
    SubtitleFile file;
    qsizetype unreadableCount = 0;
};

struct SubtitleWriteOptions {
    // None: the file's own encoding when it came in this format, else the
    // format's default (SRT: the file's own; WebVTT, LRC: UTF-8; ASS: UTF-8
    // with a byte-order mark). A format takes only the encodings it can hold.
    std::optional<ImportEncoding> encoding;
    // ASS: the default style's font and size (in the script's pixels on its
    // 384×288 frame).
    QString assFontName = QStringLiteral("黑体");
    int assFontSize = 20;
    bool assBold = false;
    // LRC: an entry ending this close to the next start (or later) is taken
    // to end there; one ending earlier gets an empty time tag.
    qint64 lrcNearMs = 500;
};

struct SubtitleFormatInfo {
    SubtitleFormat format;
    QString name; // "SRT", "WebVTT", "LRC", "ASS"
    QStringList extensions; // without the dot, the first the one a save adds
    QString mimeType; // empty where the desktop knows none (LRC)
    QString filter; // "SRT字幕文件 (*.srt)"
    bool canRead;
    QString notThisFormat; // the message for a file that is not of it
    std::vector<ImportEncoding> encodings; // what it can be written in, the default first

    SubtitleReadResult (*read)(const QByteArray& bytes); // null when !canRead
    QByteArray (*write)(const SubtitleFile& file, const SubtitleWriteOptions& options);
    // What the file loses when written in this format, in plain words; empty
    // when nothing is lost.
    QStringList (*losses)(const SubtitleFile& file, const SubtitleWriteOptions& options);
};

// Every format, in the order the save dialogs list them.
const std::vector<SubtitleFormatInfo>& subtitleFormats();
const SubtitleFormatInfo& subtitleFormatInfo(SubtitleFormat format);
// The format a name's extension names (case ignored); null for none.
const SubtitleFormatInfo* subtitleFormatForPath(const QString& path);

// "SRT字幕文件 (*.srt)|*.srt|WebVTT字幕文件 (*.vtt)|*.vtt|…": entry i is
// subtitleFormats()[i].
QString subtitleSaveFilter();
// The readable formats, all of them together first, then each, then all files.
QString subtitleOpenFilter();
// The format of a save dialog's answer: the extension typed decides, else the
// file type chosen.
SubtitleFormat subtitleFormatOfSave(const QString& fileName, int fileType);

// The encoding `format` is written in for `options`.
ImportEncoding subtitleWriteEncoding(const SubtitleFile& file, SubtitleFormat format,
                                     const SubtitleWriteOptions& options);

// Reads `bytes` as `format`; NotSrt when the format cannot be read.
SubtitleReadResult readSubtitle(SubtitleFormat format, const QByteArray& bytes);
// Reads a plain file of at most kSrtMaxBytes as the format its extension
// names (SRT for any other); `bytes`, when given, receives the file's bytes.
SubtitleReadResult readSubtitleFile(const QString& path, QByteArray* bytes = nullptr);
QByteArray writeSubtitle(SubtitleFormat format, const SubtitleFile& file, const SubtitleWriteOptions& options = {});
QStringList subtitleLosses(SubtitleFormat format, const SubtitleFile& file, const SubtitleWriteOptions& options = {});
// Writes atomically; false when it fails (the old file then stays whole).
bool saveSubtitleFile(const QString& path, SubtitleFormat format, const SubtitleFile& file,
                      const SubtitleWriteOptions& options = {});

} // namespace velmora
