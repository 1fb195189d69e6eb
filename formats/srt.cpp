#include "formats/srt.h"

#include "formats/atomicwrite.h"
#include "formats/textfile.h"

#include <algorithm>

namespace velmora {

QByteArray timingSrt(TimedLinesView lines, qint64 count)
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
    return joinLines(out);
}

QByteArray dictationEntry(qint64 number, float startMark, float endMark, const QString& text)
{
    // Whatever a text box hands over as a line break ends a line in the file.
    QString body = text;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    body.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QLatin1String("\r\n"));

    const QString entry = QString::number(number) + QLatin1String("\r\n") + FormatTimeCode(startMark) +
                          QLatin1String(" --> ") + FormatTimeCode(endMark) + QLatin1String("\r\n") + body +
                          QLatin1String("\r\n\r\n");
    return encodeGbk(entry);
}

QString srtTmpPath(const QString& folder) { return workFilePath(folder, kSrtTmp); }

bool copySrtTmp(const QString& srtTmp, const QString& destination)
{
    const auto bytes = readFileBytes(srtTmp);
    if (!bytes)
        return false;
    return writeAtomic(destination, copyLines(*bytes), Durability::SyncedOrInPlace);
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
