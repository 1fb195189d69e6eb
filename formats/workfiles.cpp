/*
 * Builds the paths of the program's work files, refuses destinations that would overwrite one,
 * reads and writes the line-list files, and encodes the timed-lines file. isWorkFile compares the
 * destination, and a symbolic link's target, against each work name by settled folder path with
 * the platform's name case, then asks the file system whether both name one file. TimedLinesFile
 * keeps one encoded group per line between calls, so a repeated write re-encodes only changed
 * lines; writeTimedLines uses a fresh object and so encodes every line.
 */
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

// Example: folder "C:\app\" and name "srt.tmp" give "C:\app\srt.tmp", folder "/opt/app" gives
// "/opt/app/srt.tmp"; an empty folder gives the bare name, relative to the current folder.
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
    // An empty folder means the current one. canonicalFilePath is empty for a path that does not
    // exist, so a missing folder still compares by its cleaned absolute form.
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
    // equivalent sets an error when either path does not exist; that counts as not the same,
    // leaving a work file not yet written to the name comparison.
    return !ec && same;
}

} // namespace

bool isWorkFile(const QString& destination, const QString& workFolder)
{
    if (destination.isEmpty())
        return false;
    const QFileInfo dest(destination);
    // Only the folder is settled, not the file name, so a destination that does not exist yet
    // still compares.
    const QString destFolder = settledFolder(dest.absolutePath());
    const QString folder = settledFolder(workFolder);
    // A link that points at a work file not yet written is caught by its target.
    QStringList names{destFolder + QLatin1Char('/') + dest.fileName()};
    if (dest.isSymLink()) {
        const QFileInfo target(dest.symLinkTarget());
        names.append(settledFolder(target.absolutePath()) + QLatin1Char('/') + target.fileName());
    }
    for (const QString& name : {kSrtTmp, kMakeSrtTmp, kMakeSrt2Tmp, kMakeSrtSav, kReviewJournal, kReviewSubtitles}) {
        const QString work = folder + QLatin1Char('/') + name;
        for (const QString& candidate : names) {
            if (candidate.compare(work, kNameCase) == 0)
                return true;
        }
        // The disk check catches hard links and other paths whose text differs from the work
        // file's.
        if (sameFileOnDisk(destination, workFilePath(workFolder, name)))
            return true;
    }
    return false;
}

bool writeLineList(const QString& path, const QStringList& entries)
{
    // Synced, unlike the timed-lines file, which is only renamed into place.
    return writeTextLines(path, entries, Durability::Synced);
}

std::optional<QStringList> readLineList(const QString& path) { return readTextLines(path); }

QStringList foldEmptyRuns(const QStringList& lines)
{
    QStringList kept;
    // As if an empty line came first: empty lines at the start all go.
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
    // Each group is nine CR LF lines: start hours, minutes, seconds, milliseconds, then the same
    // four for the end, then the text in GBK.
    for (double v : {t.start.hours, t.start.minutes, t.start.seconds, t.start.milliseconds, t.end.hours, t.end.minutes,
                     t.end.seconds, t.end.milliseconds}) {
        appendNumberItem(out, v);
        out += "\r\n";
    }
    out += encodeGbk(text);
    out += "\r\n";
    return out;
}

} // namespace

bool TimedLinesFile::write(const QString& path, TimedLinesView lines, qint64 count)
{
    // Example: count 10 over a view of 7 lines writes 7 groups; a negative count writes an empty
    // file.
    const size_t n = size_t(std::clamp<qint64>(count, 0, lines.size()));
    // Dropping groups past n keeps groups_ exactly the lines of this write, so the loop below can
    // append by index.
    if (groups_.size() > n)
        groups_.resize(n);
    qsizetype total = 0;
    for (size_t i = 0; i < n; ++i) {
        const LineTime& t = lines.times[i];
        const QString& text = lines.texts[i];
        // A new line is encoded and appended; a cached one is re-encoded only when its marks or
        // text differ.
        if (i >= groups_.size())
            groups_.push_back(Group{t, text, timedGroup(t, text)});
        else if (Group& g = groups_[i]; !(g.time == t) || g.text != text)
            g = Group{t, text, timedGroup(t, text)};
        total += groups_[i].bytes.size();
    }
    QByteArray bytes;
    bytes.reserve(total);
    for (size_t i = 0; i < n; ++i)
        bytes += groups_[i].bytes;
    return writeAtomic(path, bytes, Durability::RenameOnly);
}

bool writeTimedLines(const QString& path, TimedLinesView lines, qint64 count)
{
    return TimedLinesFile().write(path, lines, count);
}

} // namespace velmora
