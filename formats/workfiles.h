#pragma once
#include "formats/timecode.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

inline const QString kMakeSrtSav = QStringLiteral("makesrt.sav");
inline const QString kMakeSrtTmp = QStringLiteral("makesrt.tmp");
inline const QString kMakeSrt2Tmp = QStringLiteral("makesrt2.tmp");
inline const QString kSrtTmp = QStringLiteral("srt.tmp");
// The changes made while reviewing an SRT file, until it is saved.
inline const QString kReviewJournal = QStringLiteral("review.journal");
// The entries under review as UTF-8 SRT, for the player to draw over the video.
inline const QString kReviewSubtitles = QStringLiteral("review-subtitles.srt");

// A work file's path in the application folder, with no doubled separator.
QString workFilePath(const QString& folder, const QString& name);

// True when `destination` is one of the program's work files (srt.tmp,
// makesrt.tmp, makesrt2.tmp, makesrt.sav) of `workFolder`, whether it exists
// yet or not: the same canonical folder and name, or the same file on disk
// (a hard or symbolic link to it).
bool isWorkFile(const QString& destination, const QString& workFolder);
// What the user is told when such a destination is refused.
inline const QString kWorkFileRefused = QStringLiteral("不能覆盖程序的工作文件，请另选文件名！");

// makesrt.sav / makesrt.tmp: one line per entry.
bool writeLineList(const QString& path, const QStringList& entries);
// Every line becomes one entry (as the text-entry step reads it).
std::optional<QStringList> readLineList(const QString& path);
// Drops an empty line whenever the line kept before it is empty too (as the
// timing step reads it; empty lines at the start all go).
QStringList foldEmptyRuns(const QStringList& lines);

struct LineTime {
    TimeParts start;
    TimeParts end;
    bool operator==(const LineTime&) const = default;
};

// Timed lines read where their owner keeps them, with no copy: line n (from
// 1) is texts[n - 1] with the marks times[n - 1].
struct TimedLinesView {
    std::span<const QString> texts;
    std::span<const LineTime> times;
    // Lines that have both a text and marks.
    qint64 size() const { return qint64(std::min(texts.size(), times.size())); }
};

// makesrt2.tmp: nine lines per timed line for lines 1..count of `lines`
// (fewer when the view holds fewer). Written beside the target and renamed
// over it, without forcing it to disk.
bool writeTimedLines(const QString& path, TimedLinesView lines, qint64 count);

// makesrt2.tmp rewritten again and again by one owner: remembers the bytes of
// each group it wrote, so a rewrite encodes only the groups whose marks or
// text changed and copies the others.
class TimedLinesFile {
public:
    bool write(const QString& path, TimedLinesView lines, qint64 count);

private:
    struct Group {
        LineTime time;
        QString text;
        QByteArray bytes;
    };
    std::vector<Group> groups_; // groups_[n - 1] is line n
};

} // namespace velmora
