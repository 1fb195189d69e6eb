#pragma once
#include "formats/srtreader.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace velmora {

// The limits an entry is checked against. Seconds and frames as people give
// them; the rules compare in whole milliseconds.
struct ReviewLimits {
    QString name;
    double maxCharsPerSecond = 9;
    double maxCharsPerLine = 16;
    int maxLines = 2;
    double minDurationSeconds = 0.833;
    double maxDurationSeconds = 7;
    double minGapFrames = 2;
    // A gap shorter than this is closed to minGapFrames ("合并短间隔"): 12
    // frames, half a second at 24 fps.
    double chainGapFrames = 12;
    double frameRate = 24; // of the media; 24 when unknown or audio only

    qint64 minDurationMs() const;
    qint64 maxDurationMs() const;
    qint64 minGapMs() const;
    qint64 chainGapMs() const;
    bool operator==(const ReviewLimits&) const = default;
};

// "简体中文（成人）": 9 characters a second, 16 a line, 2 lines, 0.833 s to
// 7 s, 2 frames between entries.
ReviewLimits adultChineseLimits();
// "简体中文（儿童）": as the adult one with 7 characters a second.
ReviewLimits childChineseLimits();
// Both, adults first.
QList<ReviewLimits> limitPresets();

// East Asian width W or F (Unicode 14).
bool isWideCharacter(char32_t codePoint);

// Reading length: a wide or full-width character 1, any other 0.5; line
// breaks and tags ("<i>", "{\an8}") nothing.
double readingLength(QStringView text);
// The reading length of each line of the text ('\n' between lines).
QList<double> lineLengths(QStringView text);
// Characters a second; 0 when the entry lasts no time.
double readingSpeed(const SrtEntry& entry);
// Above the limit as the table shows it (one decimal): flagged "字/秒".
bool isTooFast(const SrtEntry& entry, const ReviewLimits& limits);

enum class ProblemKind {
    Unreadable,
    EndNotAfterStart,
    Overlap,
    TooShort,
    TooLong,
    TooFast,
    GapTooSmall,
    EmptyText,
    LineTooLong,
    TooManyLines,
};

struct Problem {
    ProblemKind kind;
    QString text; // short Chinese with the figure, e.g. "字/秒 11.2>9"
    bool operator==(const Problem&) const = default;
};

// Everything wrong with `entry` given the entries before and after it (null
// at either end of the list). Unreadable neighbours have no times to compare.
QList<Problem> entryProblems(const SrtEntry* previous, const SrtEntry& entry, const SrtEntry* next,
                             const ReviewLimits& limits);

// The problems as one cell text, "；" between them; empty when there is none.
QString problemsText(const QList<Problem>& problems);

} // namespace velmora
