#include "formats/workfiles.h"

#include "formats/atomicwrite.h"
#include "formats/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace velmora {

QString workFilePath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

namespace {

// The folder's canonical path when it exists, else its cleaned absolute one.
QString settledFolder(const QString& folder)
{
    const QFileInfo info(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseSensitive;
#endif

bool sameFileOnDisk(const QString& a, const QString& b)
{
    std::error_code ec;
    const bool same = std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(a).toStdString()),
                                                  std::filesystem::path(QFile::encodeName(b).toStdString()), ec);
    return !ec && same;
}

} // namespace

bool isWorkFile(const QString& destination, const QString& workFolder)
{
    if (destination.isEmpty())
        return false;
    const QFileInfo dest(destination);
    const QString destFolder = settledFolder(dest.absolutePath());
    const QString folder = settledFolder(workFolder);
    // A link that points at a work file not yet written is caught by its target.
    QStringList names{destFolder + QLatin1Char('/') + dest.fileName()};
    if (dest.isSymLink()) {
        const QFileInfo target(dest.symLinkTarget());
        names.append(settledFolder(target.absolutePath()) + QLatin1Char('/') + target.fileName());
    }
    for (const QString& name : {kSrtTmp, kMakeSrtTmp, kMakeSrt2Tmp, kMakeSrtSav}) {
        const QString work = folder + QLatin1Char('/') + name;
        for (const QString& candidate : names) {
            if (candidate.compare(work, kNameCase) == 0)
                return true;
        }
        if (sameFileOnDisk(destination, workFilePath(workFolder, name)))
            return true;
    }
    return false;
}

bool writeLineList(const QString& path, const QStringList& entries)
{
    return writeTextLines(path, entries, Durability::Synced);
}

std::optional<QStringList> readLineList(const QString& path)
{
    return readTextLines(path);
}

QStringList foldEmptyRuns(const QStringList& lines)
{
    QStringList kept;
    // Slot 0 before the first line counts as an empty line.
    bool lastEmpty = true;
    for (const QString& line : lines) {
        if (line.isEmpty() && lastEmpty)
            continue;
        kept.append(line);
        lastEmpty = line.isEmpty();
    }
    return kept;
}

namespace {

QByteArray timedGroup(const LineTime& t, const QString& text)
{
    QByteArray out;
    out.reserve(64 + text.size() * 2);
    for (double v : {t.start.hours, t.start.minutes, t.start.seconds, t.start.milliseconds, t.end.hours,
                     t.end.minutes, t.end.seconds, t.end.milliseconds}) {
        appendNumberItem(out, v);
        out += "\r\n";
    }
    out += encodeGbk(text);
    out += "\r\n";
    return out;
}

} // namespace

bool TimedLinesFile::write(const QString& path, const std::vector<QString>& texts,
                           const std::vector<LineTime>& times, qint64 doneCount)
{
    const qint64 available = qint64(std::min(texts.size(), times.size())) - 1;
    const qint64 count = std::clamp<qint64>(doneCount, 0, std::max<qint64>(available, 0));
    if (qint64(groups_.size()) > count)
        groups_.resize(size_t(count));
    qsizetype total = 0;
    for (qint64 i = 1; i <= count; ++i) {
        const LineTime& t = times[size_t(i)];
        const QString& text = texts[size_t(i)];
        if (i > qint64(groups_.size()))
            groups_.push_back(Group{t, text, timedGroup(t, text)});
        else if (Group& g = groups_[size_t(i - 1)]; !(g.time == t) || g.text != text)
            g = Group{t, text, timedGroup(t, text)};
        total += groups_[size_t(i - 1)].bytes.size();
    }
    QByteArray bytes;
    bytes.reserve(total);
    for (qint64 i = 0; i < count; ++i)
        bytes += groups_[size_t(i)].bytes;
    return writeAtomic(path, bytes, Durability::RenameOnly);
}

bool writeTimedLines(const QString& path, const std::vector<QString>& texts,
                     const std::vector<LineTime>& times, qint64 doneCount)
{
    return TimedLinesFile().write(path, texts, times, doneCount);
}

} // namespace velmora
