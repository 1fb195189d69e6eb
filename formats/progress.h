#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora {

inline const QString kProgressMarker = QStringLiteral("# Subtitle Info");

// Bytes of a kind-2 progress file: " 2", media path, " 0 ", count, position,
// an empty line, the marker, then every line of srt.tmp unchanged.
QByteArray progressFileBytes(const QString& mediaPath, qint64 entryCount, double position,
                             const QStringList& entryLines);

// Reads srt.tmp and writes the progress file (atomically). False on failure;
// an earlier file at `path` then stays whole.
bool saveProgress(const QString& path, const QString& mediaPath, qint64 entryCount, double position,
                  const QString& srtTmp);

struct ProgressData {
    enum class Kind { Timing, Dictation, FormatError };
    Kind kind = Kind::FormatError;
    QString mediaPath;       // line 2, whole
    QString countText;       // line 4, whole (the form takes its leading number)
    double position = 0;     // leading number of line 5
    QStringList entryLines;  // lines 8 to the end
    QString lastLine;        // last non-empty entry line
};

ProgressData parseProgress(const QByteArray& bytes);
// An unreadable file is a format error.
ProgressData readProgressFile(const QString& path);

// Writes the entry lines as the new srt.tmp (atomically).
bool rebuildSrtTmp(const QString& srtTmp, const QStringList& entryLines);

} // namespace velmora
