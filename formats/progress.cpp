/*
 * Writes and reads progress files: a seven-line header (" 2", the media path, a zero, the entry
 * count, the position, an empty line, the marker) followed by the entry lines of srt.tmp, copied
 * unchanged. Writing joins the header lines and appends the entry bytes through an atomic write.
 * Reading goes through HeaderReader, which takes each header line in bounded pieces and stops at
 * the first line that breaks the format, then hands every remaining byte over as the entries.
 * parseProgress and readProgressFile both end in readProgress; the file version also drops the
 * result on a read error, keeping only whether the kind line said 2.
 */
#include "formats/progress.h"

#include "formats/atomicwrite.h"
#include "formats/textfile.h"

#include <QBuffer>
#include <QFile>

#include <cmath>
#include <optional>

namespace velmora {

namespace {

QStringList headerLines(const QString& mediaPath, qint64 entryCount, double position)
{
    return {QStringLiteral(" 2"), mediaPath, numberItem(0),  numberItem(double(entryCount)),
            numberItem(position), QString(), kProgressMarker};
}

// Lines of a device, read in small pieces, each refused once it passes its
// limit: a file of zeros or a pipe that never ends its line is given up
// after a few KB.
class HeaderReader {
public:
    explicit HeaderReader(QIODevice& in) : in_(in) {}

    // The next line without its end (CR LF or a lone CR); std::nullopt at the
    // end of the input, on a read error, or when it passes `limit` bytes.
    std::optional<QByteArray> line(qsizetype limit)
    {
        QByteArray line;
        bool started = false;
        for (;;) {
            // When the buffered bytes run out a new chunk is read; with no more input, a line
            // already begun is returned and an untouched one gives nullopt.
            if (pos_ == buf_.size() && !fill())
                return started ? std::optional<QByteArray>(line) : std::nullopt;
            // A CR that was the last byte of a chunk leaves skipLf_ set, so an LF opening the next
            // chunk is dropped rather than read as an empty line.
            if (skipLf_) {
                skipLf_ = false;
                if (buf_[pos_] == '\n') {
                    ++pos_;
                    continue;
                }
            }
            started = true;
            // Only CR ends a line; a lone LF stays inside it.
            const qsizetype cr = buf_.indexOf('\r', pos_);
            const qsizetype end = cr < 0 ? buf_.size() : cr;
            // The limit holds for the whole line gathered across chunks: with limit 64, 40 bytes
            // gathered and 30 more before the CR make 70, and the line is refused.
            if (line.size() + (end - pos_) > limit)
                return std::nullopt;
            line.append(buf_.constData() + pos_, end - pos_);
            if (cr >= 0) {
                pos_ = cr + 1;
                skipLf_ = true;
                return line;
            }
            // No CR in this chunk: all of it belongs to the line, and the loop reads on.
            pos_ = buf_.size();
        }
    }

    // Everything after the last line read.
    QByteArray rest()
    {
        // When the last line ended with the chunk's final byte, a following LF is still unread;
        // filling first lets it be dropped.
        if (skipLf_ && pos_ == buf_.size())
            fill();
        QByteArray out = buf_.mid(pos_);
        if (skipLf_ && out.startsWith('\n'))
            out.remove(0, 1);
        pos_ = buf_.size();
        out += in_.readAll();
        return out;
    }

private:
    static constexpr qsizetype kChunk = 4096;

    bool fill()
    {
        buf_.resize(kChunk);
        const qint64 n = in_.read(buf_.data(), kChunk);
        // A read error (-1) and the end of input both leave an empty buffer, so line() treats them
        // alike.
        buf_.resize(n > 0 ? qsizetype(n) : 0);
        pos_ = 0;
        return n > 0;
    }

    QIODevice& in_;
    QByteArray buf_;
    qsizetype pos_ = 0;
    bool skipLf_ = false;
};

// The last line that is not empty, line ends as the line reader takes them.
QByteArray lastNonEmptyLine(const QByteArray& b)
{
    // Walks back from the end: e strips the line end, the line starts after the previous CR and
    // its LF. "a\r\nb\r\n\r\n" first finds the empty last line, moves back, and returns "b".
    qsizetype end = b.size(); // one past the line, its end included
    while (end > 0) {
        qsizetype e = end;
        if (e >= 2 && b[e - 1] == '\n' && b[e - 2] == '\r')
            e -= 2;
        else if (b[e - 1] == '\r')
            e -= 1;
        const qsizetype cr = e > 0 ? b.lastIndexOf('\r', e - 1) : -1;
        qsizetype start = cr + 1;
        if (cr >= 0 && start < e && b[start] == '\n')
            ++start;
        if (start < e)
            return b.sliced(start, e - start);
        if (start >= end)
            break;
        // An empty line is passed over; the walk moves to the end of the line before it.
        end = start;
    }
    return {};
}

} // namespace

QByteArray progressFileBytes(const QString& mediaPath, qint64 entryCount, double position,
                             const QStringList& entryLines)
{
    return joinLines(headerLines(mediaPath, entryCount, position) + entryLines);
}

MediaPathProblem progressMediaPathProblem(const QString& mediaPath)
{
    if (mediaPath.contains(QLatin1Char('\r')))
        return MediaPathProblem::LineBreak;
    if (encodeGbk(mediaPath).size() > kProgressMediaLineLimit)
        return MediaPathProblem::TooLong;
    return MediaPathProblem::None;
}

bool saveProgress(const QString& path, const QString& mediaPath, qint64 entryCount, double position,
                  const QString& srtTmp)
{
    // An unreadable srt.tmp fails before the progress file is touched.
    const auto entries = readFileBytes(srtTmp);
    if (!entries)
        return false;
    // The entries go over byte for byte, one line each.
    return writeAtomic(path, joinLines(headerLines(mediaPath, entryCount, position)) + copyLines(*entries),
                       Durability::SyncedOrInPlace);
}

ProgressData readProgress(QIODevice& in)
{
    ProgressData data;
    HeaderReader reader(in);
    const auto kindLine = reader.line(kProgressNumberLineLimit);
    if (!kindLine)
        return data;
    const qint64 kind = leadingWholeNumber(decodeGbk(*kindLine));
    // Kind 1 is a timing file with nothing more read; any kind but 1 or 2 stays FormatError.
    if (kind == 1) {
        data.kind = ProgressData::Kind::Timing;
        return data;
    }
    if (kind != 2)
        return data;
    // Set before the rest is checked, so a kind-2 file with a broken header still reports that its
    // kind line named dictation.
    data.namesDictation = true;

    const auto media = reader.line(kProgressMediaLineLimit);
    // Each line is read only when the one before it was, so the first missing or over-long line
    // leaves marker empty and the file a format error.
    const auto zero = media ? reader.line(kProgressNumberLineLimit) : std::nullopt;
    const auto count = zero ? reader.line(kProgressNumberLineLimit) : std::nullopt;
    const auto position = count ? reader.line(kProgressNumberLineLimit) : std::nullopt;
    const auto separator = position ? reader.line(kProgressNumberLineLimit) : std::nullopt;
    const auto marker = separator ? reader.line(kProgressNumberLineLimit) : std::nullopt;
    if (!marker || decodeGbk(*marker) != kProgressMarker)
        return data;

    const QString countText = decodeGbk(*count);
    const qint64 entryCount = leadingWholeNumber(countText);
    // A negative count or one above kProgressMaxEntryCount refuses the file; countText is still
    // kept whole.
    if (entryCount < 0 || entryCount > kProgressMaxEntryCount)
        return data;
    const double at = leadingNumber(decodeGbk(*position));
    // A position of infinity or NaN refuses the file.
    if (!std::isfinite(at))
        return data;

    // The entry bytes are read only once the whole header passes: everything after the marker
    // line.
    data.entryBytes = reader.rest();
    data.kind = ProgressData::Kind::Dictation;
    data.mediaPath = decodeGbk(*media);
    data.countText = countText;
    data.position = at;
    data.lastLine = decodeGbk(lastNonEmptyLine(data.entryBytes));
    return data;
}

ProgressData parseProgress(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readProgress(buffer);
}

ProgressData readProgressFile(const QString& path)
{
    if (!isRegularFile(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    ProgressData data = readProgress(file);
    // A read error anywhere, in the header or the entries, drops everything but namesDictation,
    // leaving FormatError.
    if (file.error() != QFileDevice::NoError) {
        const bool names = data.namesDictation;
        data = ProgressData{};
        data.namesDictation = names;
    }
    return data;
}

bool rebuildSrtTmp(const QString& srtTmp, const QByteArray& entryBytes)
{
    // Durability::Synced, without the in-place fallback saveProgress allows.
    return writeAtomic(srtTmp, copyLines(entryBytes), Durability::Synced);
}

} // namespace velmora
