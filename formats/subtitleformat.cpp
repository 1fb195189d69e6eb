/*
 * Keeps one table of subtitle formats, each row pairing a name, extensions, dialog filter and the
 * encodings it may be written in with its read, write and losses functions; every public call here
 * finds a row and goes through its function pointers. Reading a file picks the row its extension
 * names, or, when it names none, tries each readable row in table order until one reads Ok.
 * Writing and loss reporting go through the target's row, and the shared loss helpers compare what
 * the file's own format kept with what the target can hold. The cue identifiers and block
 * positions kept beside the entries must be moved in step with every row insert and removal.
 */
#include "formats/subtitleformat.h"

#include "formats/encoding.h"

#include "formats/ass.h"
#include "formats/atomicwrite.h"
#include "formats/lrc.h"
#include "formats/subtitletext.h"
#include "formats/textfile.h"
#include "formats/webvtt.h"

#include <QFileInfo>
#include <algorithm>

namespace velmora {

namespace {

// The SRT reader's result in the common form; `kept` stays default, whose format is Srt, so later
// encoding and loss checks treat the file as SRT.
SubtitleReadResult readSrt(const QByteArray& bytes)
{
    SrtReadResult srt = parseSrt(bytes);
    SubtitleReadResult result;
    result.status = srt.status;
    result.unreadableCount = srt.unreadableCount;
    result.file.document = std::move(srt.document);
    return result;
}

QByteArray writeSrtFormat(const SubtitleFile& file, const SubtitleWriteOptions& options)
{
    const ImportEncoding encoding = subtitleWriteEncoding(file, SubtitleFormat::Srt, options);
    // WebVTT's cue settings are no SRT coordinates.
    const bool dropTails = file.kept.format != SubtitleFormat::Srt;
    // A file that came in as SRT and keeps its own encoding is written straight from the document;
    // otherwise a copy is changed, so the caller's encoding and tails stay as they were.
    if (!dropTails && encoding == file.document.encoding)
        return writeSrt(file.document);
    SrtDocument out = file.document;
    out.encoding = encoding;
    if (dropTails) {
        for (SrtEntry& e : out.entries)
            e.timeTail.clear();
    }
    return writeSrt(out);
}

// SRT reports only what the origin format kept and an encoding it cannot hold.
QStringList srtLosses(const SubtitleFile& file, const SubtitleWriteOptions& options)
{
    QStringList out;
    subtitle_text::keptLosses(file, SubtitleFormat::Srt, out);
    subtitle_text::encodingLoss(file, SubtitleFormat::Srt, options, out);
    return out;
}

// The encodings SRT may be written in; GBK comes first, so it is the fallback when an asked-for
// encoding is not in the list.
const std::vector<ImportEncoding> kAnyEncoding{
    ImportEncoding::Gbk,        ImportEncoding::Utf8, ImportEncoding::Utf8Bom,    ImportEncoding::Utf16LeBom,
    ImportEncoding::Utf16BeBom, ImportEncoding::Big5, ImportEncoding::Windows1252};

bool allows(const SubtitleFormatInfo& info, ImportEncoding encoding)
{
    return std::find(info.encodings.begin(), info.encodings.end(), encoding) != info.encodings.end();
}

// Only the file name is searched, so a dot in a folder name is ignored: "a.b/track" gives "",
// "x.SRT" gives "SRT" (case is ignored later). A name ending in a dot also gives "", which counts
// as no extension.
QString extensionOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace

// Built once on first use. The order is the save filter's order, which subtitleFormatOfSave
// indexes, and the order in which a file with an unknown extension is tried.
const std::vector<SubtitleFormatInfo>& subtitleFormats()
{
    static const std::vector<SubtitleFormatInfo> formats{
        {SubtitleFormat::Srt,
         QStringLiteral("SRT"),
         {QStringLiteral("srt")},
         QStringLiteral("application/x-subrip"),
         QStringLiteral("SRT字幕文件 (*.srt)"),
         true,
         QStringLiteral("不是SRT字幕文件！"),
         kAnyEncoding,
         readSrt,
         writeSrtFormat,
         srtLosses},
        {SubtitleFormat::WebVtt,
         QStringLiteral("WebVTT"),
         {QStringLiteral("vtt")},
         QStringLiteral("text/vtt"),
         QStringLiteral("WebVTT字幕文件 (*.vtt)"),
         true,
         QStringLiteral("不是WebVTT字幕文件！"),
         {ImportEncoding::Utf8, ImportEncoding::Utf8Bom},
         parseVtt,
         writeVtt,
         vttLosses},
        {SubtitleFormat::Lrc,
         QStringLiteral("LRC"),
         {QStringLiteral("lrc")},
         QString(),
         QStringLiteral("LRC歌词文件 (*.lrc)"),
         true,
         QStringLiteral("不是LRC歌词文件！"),
         {ImportEncoding::Utf8, ImportEncoding::Utf8Bom, ImportEncoding::Gbk},
         parseLrc,
         writeLrc,
         lrcLosses},
        {SubtitleFormat::Ass,
         QStringLiteral("ASS"),
         {QStringLiteral("ass")},
         QStringLiteral("text/x-ssa"),
         QStringLiteral("ASS字幕文件 (*.ass)"),
         false,
         QStringLiteral("不是ASS字幕文件！"),
         {ImportEncoding::Utf8Bom, ImportEncoding::Utf8, ImportEncoding::Gbk},
         nullptr,
         writeAss,
         assLosses},
    };
    return formats;
}

const SubtitleFormatInfo& subtitleFormatInfo(SubtitleFormat format)
{
    for (const SubtitleFormatInfo& info : subtitleFormats()) {
        if (info.format == format)
            return info;
    }
    // An unknown value falls back to the first row, SRT.
    return subtitleFormats().front();
}

const SubtitleFormatInfo* subtitleFormatForPath(const QString& path)
{
    const QString extension = extensionOf(path);
    if (extension.isEmpty())
        return nullptr;
    for (const SubtitleFormatInfo& info : subtitleFormats()) {
        if (info.extensions.contains(extension, Qt::CaseInsensitive))
            return &info;
    }
    return nullptr;
}

// Each format adds a caption and a pattern, so pair i is row i of the table; unreadable formats
// are included, keeping that match for subtitleFormatOfSave.
QString subtitleSaveFilter()
{
    QStringList parts;
    for (const SubtitleFormatInfo& info : subtitleFormats())
        parts << info.filter << QStringLiteral("*.") + info.extensions.join(QStringLiteral(";*."));
    return parts.join(QLatin1Char('|'));
}

QString subtitleOpenFilter()
{
    QStringList each, patterns;
    for (const SubtitleFormatInfo& info : subtitleFormats()) {
        if (!info.canRead)
            continue;
        for (const QString& extension : info.extensions)
            patterns << QStringLiteral("*.") + extension;
        each << info.filter << QStringLiteral("*.") + info.extensions.join(QStringLiteral(";*."));
    }
    return QStringList{QStringLiteral("所有字幕文件 (%1)").arg(patterns.join(QLatin1Char(' '))),
                       patterns.join(QLatin1Char(';')), each.join(QLatin1Char('|')), QStringLiteral("所有文件 (*)|*")}
        .join(QLatin1Char('|'));
}

SubtitleFormat subtitleFormatOfSave(const QString& fileName, int fileType)
{
    if (const SubtitleFormatInfo* typed = subtitleFormatForPath(fileName))
        return typed->format;
    const std::vector<SubtitleFormatInfo>& formats = subtitleFormats();
    // The file type counts pairs of the save filter; one out of range gives SRT.
    return fileType >= 0 && size_t(fileType) < formats.size() ? formats[size_t(fileType)].format : SubtitleFormat::Srt;
}

ImportEncoding subtitleWriteEncoding(const SubtitleFile& file, SubtitleFormat format,
                                     const SubtitleWriteOptions& options)
{
    const SubtitleFormatInfo& info = subtitleFormatInfo(format);
    // An asked-for encoding the format cannot hold gives way to the format's default, not to the
    // file's own.
    if (options.encoding)
        return allows(info, *options.encoding) ? *options.encoding : info.encodings.front();
    // Without a request, the file's encoding survives only when it came in this format or the
    // target is SRT, and the format allows it: a GBK file read as LRC and saved as WebVTT is
    // written in UTF-8, the first of WebVTT's list.
    const bool own = file.kept.format == format || format == SubtitleFormat::Srt;
    return own && allows(info, file.document.encoding) ? file.document.encoding : info.encodings.front();
}

void keptEntryInserted(SubtitleKept& kept, size_t row)
{
    // A file without identifiers keeps an empty list; otherwise an empty id goes in at `row`,
    // clamped to the list's end.
    if (!kept.cueIds.empty())
        kept.cueIds.insert(kept.cueIds.begin() + qsizetype(std::min(row, kept.cueIds.size())), QString());
    // A block standing before the entry now at `row` moves down one, so the new entry goes ahead
    // of it.
    for (VttBlock& block : kept.vttBlocks)
        block.beforeEntry += block.beforeEntry >= row ? 1 : 0;
}

void keptEntryRemoved(SubtitleKept& kept, size_t row)
{
    // A row past the id list removes nothing from it.
    if (row < kept.cueIds.size())
        kept.cueIds.erase(kept.cueIds.begin() + qsizetype(row));
    // A block right before the removed entry keeps its index and so comes before the entry that
    // followed.
    for (VttBlock& block : kept.vttBlocks)
        block.beforeEntry -= block.beforeEntry > row ? 1 : 0;
}

SubtitleReadResult readSubtitle(SubtitleFormat format, const QByteArray& bytes)
{
    const SubtitleFormatInfo& info = subtitleFormatInfo(format);
    // ASS has no reader, so it gives a default result whose status is NotSrt.
    return info.read ? info.read(bytes) : SubtitleReadResult{};
}

SubtitleReadResult readSubtitleFile(const QString& path, QByteArray* bytesOut)
{
    SubtitleReadResult result;
    QByteArray bytes;
    result.status = readSubtitleBytes(path, bytes);
    // When the file cannot be read, `bytesOut` is left untouched.
    if (result.status != SrtReadStatus::Ok)
        return result;
    if (bytesOut)
        *bytesOut = bytes;
    // A recognised extension decides alone; a failed read is not retried as another format.
    if (const SubtitleFormatInfo* named = subtitleFormatForPath(path))
        return readSubtitle(named->format, bytes);
    // A name that says nothing: the first format that reads it.
    for (const SubtitleFormatInfo& format : subtitleFormats()) {
        if (!format.canRead)
            continue;
        result = format.read(bytes);
        if (result.status == SrtReadStatus::Ok)
            return result;
    }
    // When no format reads it, a fresh result replaces the last attempt, so no partial entries or
    // counts are returned.
    return SubtitleReadResult{};
}

QByteArray writeSubtitle(SubtitleFormat format, const SubtitleFile& file, const SubtitleWriteOptions& options)
{
    // subtitleFormatInfo always returns a row, and every row has a writer and a losses function.
    return subtitleFormatInfo(format).write(file, options);
}

QStringList subtitleLosses(SubtitleFormat format, const SubtitleFile& file, const SubtitleWriteOptions& options)
{
    return subtitleFormatInfo(format).losses(file, options);
}

bool saveSubtitleFile(const QString& path, SubtitleFormat format, const SubtitleFile& file,
                      const SubtitleWriteOptions& options)
{
    // The bytes are built in full before anything touches the file.
    return writeAtomic(path, writeSubtitle(format, file, options), Durability::SyncedOrInPlace);
}

namespace subtitle_text {

void keptLosses(const SubtitleFile& file, SubtitleFormat target, QStringList& out)
{
    const SubtitleKept& kept = file.kept;
    // A file saved in its own format loses nothing of what it kept.
    if (kept.format == target)
        return;
    const QString name = subtitleFormatInfo(target).name;
    const std::vector<SrtEntry>& entries = file.document.entries;
    qsizetype tails = 0;
    for (const SrtEntry& e : entries)
        tails += !e.unreadable && !e.timeTail.isEmpty() ? 1 : 0;
    switch (kept.format) {
    case SubtitleFormat::WebVtt: {
        if (tails > 0)
            out << QStringLiteral("%1不能保存WebVTT的字幕设置（位置、对齐等）：%2条字幕的设置将不写入。")
                       .arg(name)
                       .arg(tails);
        qsizetype ids = 0;
        // Only indices present in both the ids and the entries count, skipping empty ids and
        // unreadable entries.
        for (size_t k = 0; k < kept.cueIds.size() && k < entries.size(); ++k)
            ids += kept.cueIds[k].isEmpty() || entries[k].unreadable ? 0 : 1;
        if (ids > 0)
            out << QStringLiteral("%1不能保存WebVTT的字幕标识：%2条字幕的标识将不写入。").arg(name).arg(ids);
        if (!kept.vttBlocks.empty())
            out << QStringLiteral("%1不能保存WebVTT的注释和样式块（NOTE、STYLE等）：%2个块将不写入。")
                       .arg(name)
                       .arg(kept.vttBlocks.size());
        // Anything beyond the bare six-character "WEBVTT" line, on that line or on further lines,
        // is lost: "WEBVTT - 标题" counts.
        if (kept.vttHeader.contains(QLatin1Char('\n')) || kept.vttHeader.size() > 6)
            out << QStringLiteral("%1不能保存WebVTT的文件头：“WEBVTT”之后的文件头内容将不写入。").arg(name);
        break;
    }
    case SubtitleFormat::Srt:
        if (tails > 0)
            out << QStringLiteral("%1不能保存SRT时间行后的位置坐标：%2条字幕的坐标将不写入。").arg(name).arg(tails);
        break;
    case SubtitleFormat::Lrc: {
        // The [offset:] tag is not counted, as the header comment says the entries' times already
        // carry it.
        const auto tags = std::count_if(kept.lrcTags.begin(), kept.lrcTags.end(), [](const LrcTag& tag) {
            return tag.name.compare(QLatin1String("offset"), Qt::CaseInsensitive) != 0;
        });
        if (tags > 0)
            out << QStringLiteral("%1不能保存LRC的标签（如[ti:]、[ar:]）：%2个标签将不写入。").arg(name).arg(tags);
        break;
    }
    case SubtitleFormat::Ass:
        break;
    }
}

void centisecondLoss(const SubtitleFile& file, SubtitleFormat target, QStringList& out)
{
    qsizetype count = 0;
    for (const SrtEntry& e : file.document.entries)
        count += !e.unreadable && (e.startMs % 10 != 0 || e.endMs % 10 != 0) ? 1 : 0;
    if (count > 0)
        out << QStringLiteral("%1的时间只精确到百分之一秒：%2条字幕的时间将舍入。")
                   .arg(subtitleFormatInfo(target).name)
                   .arg(count);
}

void unreadableLoss(const SubtitleFile& file, SubtitleFormat target, QStringList& out)
{
    qsizetype count = 0;
    for (const SrtEntry& e : file.document.entries)
        count += e.unreadable ? 1 : 0;
    if (count > 0)
        out << QStringLiteral("%1不能保存无法读取的字幕：%2条将不写入。")
                   .arg(subtitleFormatInfo(target).name)
                   .arg(count);
}

void encodingLoss(const SubtitleFile& file, SubtitleFormat target, const SubtitleWriteOptions& options,
                  QStringList& out)
{
    const SubtitleFormatInfo& info = subtitleFormatInfo(target);
    std::optional<ImportEncoding> wanted = options.encoding;
    // A file from another format with no requested encoding reports nothing here; it simply gets
    // the target's default.
    if (!wanted && file.kept.format == target)
        wanted = file.document.encoding;
    if (!wanted || allows(info, *wanted))
        return;
    QStringList names;
    // Each name is listed once even when two encodings give the same name.
    for (const ImportEncoding e : info.encodings) {
        if (!names.contains(encodingName(e)))
            names << encodingName(e);
    }
    // The encoding named is the format's default, which subtitleWriteEncoding falls back to.
    out << QStringLiteral("%1只能用%2编码：文件将以%3写入。")
               .arg(info.name, names.join(QStringLiteral("或")), encodingName(info.encodings.front()));
}

} // namespace subtitle_text

} // namespace velmora
