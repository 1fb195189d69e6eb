#pragma once
#include "formats/timecode.h"
#include "formats/workfiles.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace velmora {

// The lines being timed and their marks, with the rules of marking and of
// editing the lines while timing. No widgets: the form shows what this holds.
class TimingModel {
public:
    // Line data, 1-based (slot 0 unused and empty). Slots 1..LineCount hold
    // the lines, slot LineCount + 1 the end entry; both vectors always hold
    // at least LineCount + 2 slots. Texts and marks are separate sequences:
    // editing the lines moves texts only, and a mark stays with its slot.
    std::vector<QString> LineTexts;
    std::vector<LineTime> LineTimes;
    qint64 LineCount = 0;
    qint64 CurrentLine = 1;
    qint64 DoneCount = 0;
    // Set by the end mark that runs past the last line; with no lines at all
    // that is the first one.
    bool Finished = false;

    // Starts afresh on `lines`, the end entry after them, no marks.
    void load(const QStringList& lines);

    // A slot's text; slots past the end read as empty.
    QString lineText(qint64 slot) const;

    // A start at or before the start of a timed line (the user went back to
    // listen again) first takes back every timed line that starts at or after
    // it, as the jump back does, and ends the last line kept no later than
    // it: the lines stay in order and never overlap.
    void markStart(const TimeParts& at);
    // That taking back alone; true when any mark changed.
    bool takeBackFrom(const TimeParts& at);
    // Whether an end at `at` would lie before the current line's start.
    bool endBeforeStart(const TimeParts& at) const;
    // True when this end mark ran past the last line and so ended the timing;
    // such a mark is not counted as done.
    bool markEnd(const TimeParts& at);

    // Back to the last timed line that starts before `position` (seconds):
    // the lines after it lose their marks and are timed again. A finished
    // timing (only an alignment leaves the jump back open then) goes on
    // again when any line is taken back.
    void jumpBack(double position);

    bool canInsert() const { return !Finished; }
    // `text` goes after the current line; with no lines the current slot is
    // the end entry, so it goes before that and is timed next.
    void insertAfterCurrent(const QString& text);

    bool canDeleteNext() const;
    void deleteNext();

    // Marks that an SRT file could be made from (a one-line text finishes at
    // its first end mark without counting it).
    bool holdsMarks() const { return DoneCount > 0 || (Finished && LineCount > 0); }

    // Lines 1 onwards as the file writers read them, in place.
    TimedLinesView lines() const;

private:
    void ensureSlots(qint64 count);
};

} // namespace velmora
