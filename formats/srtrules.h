#pragma once
#include "formats/speechrules.h"
#include "formats/srtreader.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {

// The limits an entry is checked against. Seconds and frames as people give
// them; the rules compare in whole milliseconds.
struct ReviewLimits {
    QString name;
    // Where the figures can be changed in Velmora.ini: "reviewLimits1".
    QString settingsGroup;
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
    SpeechWithoutSubtitle, // "此处有语音但无字幕"
};

struct Problem {
    ProblemKind kind;
    QString text; // a short Chinese sentence with its figures, e.g. "每秒11.2字，超过9字"
    bool operator==(const Problem&) const = default;
};

// The entries one entry overlaps, by the numbers the table shows them under.
struct Overlaps {
    std::optional<qint64> earlier; // an earlier entry that ends after this one starts
    std::optional<qint64> later; // a later entry that starts before this one ends
    bool operator==(const Overlaps&) const = default;
};

// Everything wrong with `entry` given the entry after it (null at the end of
// the list; an unreadable one has no time to compare), the entries it
// overlaps, and the speech without a subtitle flagged on it (uncoveredSpeech).
QList<Problem> entryProblems(const SrtEntry& entry, const SrtEntry* next, const ReviewLimits& limits,
                             const Overlaps& overlaps = {}, std::span<const SpeechSpan> speechWithout = {});

// The problems as one cell text, "；" between them; empty when there is none.
QString problemsText(const QList<Problem>& problems);

// The rule behind a kind of problem with its limit, and the setting the limit
// comes from, e.g. "每行不超过16字。标准“简体中文（成人）”，Velmora.ini 的
// [reviewLimits1] maxCharsPerLine".
QString problemRule(ProblemKind kind, const ReviewLimits& limits);

// Overlaps in list order: an entry overlaps every earlier entry that ends
// after it starts (so an entry out of order counts too), and each of those
// overlaps it. Kept for every entry at once from the furthest end before it
// and the earliest start after it; unreadable entries take no part.
class OverlapIndex {
public:
    void rebuild(const std::vector<SrtEntry>& entries);
    // After the entries first..last changed in place (times, readability):
    // the first and last row whose overlaps may have changed. Walks only as
    // far as the change reaches.
    std::pair<qsizetype, qsizetype> update(const std::vector<SrtEntry>& entries, qsizetype first, qsizetype last);
    qsizetype size() const { return qsizetype(furthestEnd_.size()); }

    // The earlier entry that ends last, when it ends after `row` starts; -1 for none.
    qsizetype earlierPartner(const std::vector<SrtEntry>& entries, qsizetype row) const;
    // The later entry that starts first, when it starts before `row` ends; -1 for none.
    qsizetype laterPartner(const std::vector<SrtEntry>& entries, qsizetype row) const;

private:
    // [j]: of the readable entries 0..j, the one that ends last; -1 for none.
    std::vector<qint32> furthestEnd_;
    // [j]: of the readable entries j..n-1, the one that starts first.
    std::vector<qint32> earliestStart_;
};

} // namespace velmora
