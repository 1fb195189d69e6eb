#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace velmora {

inline const QString kProgressMarker = QStringLiteral("# Subtitle Info");

// The longest header lines a progress file can hold, in bytes without the
// line end: a number line, and the media path as encoded.
inline constexpr qsizetype kProgressNumberLineLimit = 64;
inline constexpr qsizetype kProgressMediaLineLimit = 4096;
// The largest entry count a resume takes.
inline constexpr qint64 kProgressMaxEntryCount = 1000000000;

// Bytes of a kind-2 progress file: " 2", media path, " 0 ", count, position,
// an empty line, the marker, then every line of srt.tmp unchanged.
QByteArray progressFileBytes(const QString& mediaPath, qint64 entryCount, double position,
                             const QStringList& entryLines);

// Why a media path cannot go into a progress file: the reader would end the
// line at its CR, or refuse the line as too long.
enum class MediaPathProblem { None, LineBreak, TooLong };
MediaPathProblem progressMediaPathProblem(const QString& mediaPath);

// Reads srt.tmp and writes the progress file (atomically, or in place where
// no file can be created beside it). False on failure.
bool saveProgress(const QString& path, const QString& mediaPath, qint64 entryCount, double position,
                  const QString& srtTmp);

struct ProgressData {
    enum class Kind { Timing, Dictation, FormatError };
    Kind kind = Kind::FormatError;
    bool namesDictation = false; // the kind line read 2, whatever came after it
    QString mediaPath; // line 2, whole
    QString countText; // line 4, whole (the form takes its leading number)
    double position = 0; // leading number of line 5
    QByteArray entryBytes; // lines 8 to the end, as they are in the file
    QString lastLine; // last non-empty entry line
};

// Reads the header line by line and stops at the first line that breaks the
// format, so a file that is no progress file costs a few KB of reading.
ProgressData readProgress(QIODevice& in);
ProgressData parseProgress(const QByteArray& bytes);
// Anything but a readable regular file is a format error.
ProgressData readProgressFile(const QString& path);

// Writes the entry lines, byte for byte, as the new srt.tmp (atomically).
bool rebuildSrtTmp(const QString& srtTmp, const QByteArray& entryBytes);

} // namespace velmora
