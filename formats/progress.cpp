#include "formats/progress.h"

#include "formats/textfile.h"

#include <cmath>

namespace velmora {

namespace {

QStringList headerLines(const QString& mediaPath, qint64 entryCount, double position)
{
    return {QStringLiteral(" 2"),
            mediaPath,
            numberItem(0),
            numberItem(double(entryCount)),
            numberItem(position),
            QString(),
            kProgressMarker};
}

} // namespace

QByteArray progressFileBytes(const QString& mediaPath, qint64 entryCount, double position,
                             const QStringList& entryLines)
{
    return joinLines(headerLines(mediaPath, entryCount, position) + entryLines);
}

bool saveProgress(const QString& path, const QString& mediaPath, qint64 entryCount, double position,
                  const QString& srtTmp)
{
    const auto entries = readFileBytes(srtTmp);
    if (!entries)
        return false;
    // The entries go over byte for byte, one line each.
    return writeFileAtomic(path,
                           joinLines(headerLines(mediaPath, entryCount, position))
                               + copyLines(*entries));
}

ProgressData parseProgress(const QByteArray& bytes)
{
    ProgressData data;
    const QStringList lines = splitLines(decodeGbk(bytes));
    if (lines.isEmpty())
        return data;
    const qint64 kind = leadingWholeNumber(lines[0]);
    if (kind == 1) {
        data.kind = ProgressData::Kind::Timing;
        return data;
    }
    if (kind != 2 || lines.size() < 7 || lines[6] != kProgressMarker)
        return data;
    const double position = leadingNumber(lines[4]);
    if (!std::isfinite(position))
        return data;

    data.kind = ProgressData::Kind::Dictation;
    data.mediaPath = lines[1];
    data.countText = lines[3];
    data.position = position;
    data.entryLines = lines.mid(7);
    for (qsizetype i = data.entryLines.size() - 1; i >= 0; --i) {
        if (!data.entryLines[i].isEmpty()) {
            data.lastLine = data.entryLines[i];
            break;
        }
    }
    return data;
}

ProgressData readProgressFile(const QString& path)
{
    const auto bytes = readFileBytes(path);
    if (!bytes)
        return {};
    return parseProgress(*bytes);
}

bool rebuildSrtTmp(const QString& srtTmp, const QStringList& entryLines)
{
    return writeFileAtomic(srtTmp, joinLines(entryLines));
}

} // namespace velmora
