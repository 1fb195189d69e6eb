#include "formats/workfiles.h"

#include "formats/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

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

bool writeLineList(const QString& path, const QStringList& entries)
{
    return writeTextLines(path, entries);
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

bool replaceFile(const QString& path, const QByteArray& bytes)
{
    // Rewritten after every end mark: a plain file renamed over the old one,
    // so a reader never sees half a file, but no wait for the disk.
    if (QFileInfo(path).isDir())
        return false;
    QTemporaryFile temp(path + QLatin1String(".XXXXXX"));
    if (!temp.open())
        return false;
    // A temporary file is private to its owner; a work file is not.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    if (temp.write(bytes) != bytes.size() || !temp.flush())
        return false;
    temp.close();
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temp.fileName()).toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (ec)
        return false; // the temporary file removes itself
    temp.setAutoRemove(false);
    return true;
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
    return replaceFile(path, bytes);
}

bool writeTimedLines(const QString& path, const std::vector<QString>& texts,
                     const std::vector<LineTime>& times, qint64 doneCount)
{
    return TimedLinesFile().write(path, texts, times, doneCount);
}

} // namespace velmora
