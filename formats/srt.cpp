#include "formats/srt.h"

#include "formats/atomicwrite.h"
#include "formats/textfile.h"

#include <QRegularExpression>
#include <QStringEncoder>

#include <algorithm>

namespace velmora {

namespace {

// UTF-8 without a byte-order mark; a lone surrogate becomes U+FFFD, as it
// does in GBK files.
QByteArray encodeUtf8(const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

} // namespace

QByteArray timingSrt(TimedLinesView lines, qint64 count, SrtEncoding encoding)
{
    const qint64 n = std::clamp<qint64>(count, 0, lines.size());
    QStringList out;
    out.reserve(n * 4);
    for (qint64 i = 0; i < n; ++i) {
        const LineTime& t = lines.times[size_t(i)];
        out.append(QString::number(i + 1));
        out.append(FormatTimeParts(t.start, QLatin1Char(',')) + QLatin1String(" --> ") +
                   FormatTimeParts(t.end, QLatin1Char(',')));
        out.append(lines.texts[size_t(i)]);
        out.append(QString());
    }
    if (encoding == SrtEncoding::Gbk)
        return joinLines(out);
    QString text;
    for (const QString& line : out) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return encodeUtf8(text);
}

QString entryText(const QString& typed)
{
    QString body = typed;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    body.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    QStringList kept;
    for (const QString& line : body.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            kept.append(line);
    return kept.join(QLatin1Char('\n'));
}

QByteArray dictationEntry(qint64 number, float startMark, float endMark, const QString& text)
{
    QString body = entryText(text);
    body.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QString entry = QString::number(number) + QLatin1String("\r\n") + FormatTimeCode(startMark) +
                          QLatin1String(" --> ") + FormatTimeCode(endMark) + QLatin1String("\r\n") + body +
                          QLatin1String("\r\n\r\n");
    return encodeGbk(entry);
}

QString srtTmpPath(const QString& folder) { return workFilePath(folder, kSrtTmp); }

namespace {

bool isBlankLine(const QByteArray& line) { return decodeGbk(line).trimmed().isEmpty(); }

bool isNumberLine(const QByteArray& line)
{
    if (line.isEmpty())
        return false;
    return std::all_of(line.cbegin(), line.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

// hh:mm:ss.mmm --> hh:mm:ss.mmm (hours two digits or more), as the
// dictation writes its time lines.
bool isDictationTimeLine(const QByteArray& line)
{
    static const QRegularExpression re(
        QStringLiteral("^\\d{2,}:\\d{2}:\\d{2}[.,]\\d{3} --> \\d{2,}:\\d{2}:\\d{2}[.,]\\d{3}$"));
    return re.match(QString::fromLatin1(line)).hasMatch();
}

QByteArray srtFormTimeLine(QByteArray line)
{
    // Only the separators before the milliseconds: the fourth character from
    // the end of each time code.
    const qsizetype arrow = line.indexOf(" --> ");
    line[arrow - 4] = ',';
    line[line.size() - 4] = ',';
    return line;
}

} // namespace

QByteArray dictationSrt(const QByteArray& srtTmpBytes, SrtEncoding encoding)
{
    // Line by line, so the line ends stay where the GBK copy has them: CR LF
    // and a lone CR end a line, a lone LF stays inside it.
    const QList<QByteArray> lines = splitByteLines(srtTmpBytes);
    const qsizetype n = lines.size();
    // An entry starts at a number line followed by a time line, at the start
    // of the file or after an empty line.
    auto entryAt = [&](qsizetype i) {
        return i + 1 < n && isNumberLine(lines[i]) && isDictationTimeLine(lines[i + 1]) &&
               (i == 0 || isBlankLine(lines[i - 1]));
    };
    QList<QByteArray> out;
    out.reserve(n);
    qsizetype i = 0;
    // Whatever precedes the first entry is not the dictation's; it comes over as it is.
    while (i < n && !entryAt(i))
        out.append(lines[i++]);
    while (i < n) {
        out.append(lines[i]);
        out.append(srtFormTimeLine(lines[i + 1]));
        i += 2;
        for (; i < n && !entryAt(i); ++i)
            if (!isBlankLine(lines[i]))
                out.append(lines[i]);
        out.append(QByteArray());
    }

    QByteArray bytes;
    bytes.reserve(srtTmpBytes.size() + 2);
    for (const QByteArray& line : out) {
        bytes += encoding == SrtEncoding::Gbk ? line : encodeUtf8(decodeGbk(line));
        bytes += "\r\n";
    }
    return bytes;
}

bool copySrtTmp(const QString& srtTmp, const QString& destination, SrtEncoding encoding)
{
    const auto bytes = readFileBytes(srtTmp);
    if (!bytes)
        return false;
    return writeAtomic(destination, dictationSrt(*bytes, encoding), Durability::SyncedOrInPlace);
}

bool WorkFileStream::open(const QString& path, bool truncate)
{
    if (file_.isOpen())
        file_.close();
    file_.setFileName(path);
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::Unbuffered | (truncate ? QIODevice::Truncate : QIODevice::Append);
    return file_.open(mode);
}

bool WorkFileStream::append(const QByteArray& bytes)
{
    if (!file_.isOpen())
        return false;
    // Unbuffered: the entry goes to the file in one write call, never half of
    // it sitting in a buffer when the program dies.
    const qint64 before = file_.size();
    if (file_.write(bytes) == bytes.size() && file_.flush())
        return true;
    // A full disk may take part of the entry: cut it off again, so the file
    // never holds a torn entry that the next one would follow.
    file_.resize(before);
    return false;
}

void WorkFileStream::close()
{
    if (file_.isOpen())
        file_.close();
}

} // namespace velmora
