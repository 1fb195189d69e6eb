/*
 * Keeps the lines being timed and their marks in two 1-based vectors, and applies the marking
 * rules to them. markStart() and markEnd() move CurrentLine forward, with DoneCount trailing it;
 * takeBackFrom() and jumpBack() clear the marks after a chosen line. Line edits shift only the
 * texts, so a mark stays with its slot.
 */
#include "timing/timingmodel.h"

#include <algorithm>

namespace velmora {

namespace {
const QString kEndEntry = QStringLiteral("(结束)");
}

void TimingModel::load(const QStringList& lines)
{
    LineCount = lines.size();
    // Two lines a and b give the texts {"", a, b, "(结束)"} and four empty times, which is LineCount
    // + 2 slots.
    LineTexts.assign(1, QString());
    LineTexts.insert(LineTexts.end(), lines.cbegin(), lines.cend());
    LineTexts.push_back(kEndEntry);
    LineTimes.assign(LineTexts.size(), LineTime{});
    CurrentLine = 1;
    DoneCount = 0;
    Finished = false;
}

QString TimingModel::lineText(qint64 slot) const
{
    if (slot < 0 || slot >= qint64(LineTexts.size()))
        return QString();
    return LineTexts[size_t(slot)];
}

void TimingModel::ensureSlots(qint64 count)
{
    if (qint64(LineTexts.size()) < count)
        LineTexts.resize(size_t(count));
    if (qint64(LineTimes.size()) < count)
        LineTimes.resize(size_t(count));
}

bool TimingModel::takeBackFrom(const TimeParts& at)
{
    qint64 k = DoneCount;
    while (k >= 1 && k < qint64(LineTimes.size()) && !partsEarlier(LineTimes[size_t(k)].start, at))
        --k;
    bool changed = k < DoneCount;
    if (changed) {
        for (qint64 i = k + 1; i <= DoneCount && i < qint64(LineTimes.size()); ++i)
            LineTimes[size_t(i)] = LineTime{};
        CurrentLine = k + 1;
        DoneCount = k;
    }
    if (k >= 1 && k < qint64(LineTimes.size()) && partsEarlier(at, LineTimes[size_t(k)].end)) {
        LineTimes[size_t(k)].end = at;
        changed = true;
    }
    return changed;
}

bool TimingModel::endBeforeStart(const TimeParts& at) const
{
    return CurrentLine < qint64(LineTimes.size()) && partsEarlier(at, LineTimes[size_t(CurrentLine)].start);
}

void TimingModel::markStart(const TimeParts& at)
{
    takeBackFrom(at);
    ensureSlots(CurrentLine + 1);
    LineTimes[size_t(CurrentLine)].start = at;
}

bool TimingModel::markEnd(const TimeParts& at)
{
    ensureSlots(CurrentLine + 1);
    LineTimes[size_t(CurrentLine)].end = at;
    ++CurrentLine;
    // Only running past the last line ends the timing; a line that happens
    // to read "(结束)" is timed like any other.
    if (CurrentLine > LineCount) {
        Finished = true;
        return true;
    }
    // With two lines, the second end leaves CurrentLine at 3 and Finished set, while DoneCount
    // stays at 1.
    ++DoneCount;
    return false;
}

void TimingModel::jumpBack(double position)
{
    // The last line's end is not counted as done; while taking back it is.
    const bool finished = Finished && LineCount > 0;
    // For the take-back the last line counts as done; if it still starts before the position, the
    // timing stays finished with the counts restored below.
    if (finished)
        DoneCount = LineCount;
    // k: the last timed line that starts before the position. At or below 0
    // no start lies before it.
    qint64 k = 0;
    if (position > 0) {
        const TimeParts now = timingSplit(position);
        for (qint64 i = 1; i <= DoneCount && i < qint64(LineTimes.size()); ++i)
            if (partsEarlier(LineTimes[size_t(i)].start, now))
                k = i;
    }
    for (qint64 i = k + 1; i <= DoneCount && i < qint64(LineTimes.size()); ++i)
        LineTimes[size_t(i)] = LineTime{};
    CurrentLine = k + 1;
    DoneCount = k;
    if (finished && k == LineCount) {
        CurrentLine = LineCount + 1;
        DoneCount = LineCount - 1;
    } else if (finished) {
        Finished = false;
    }
}

void TimingModel::insertAfterCurrent(const QString& text)
{
    // Texts after the current line move up one slot, the end entry with them.
    ensureSlots(LineCount + 2);
    // With no lines, CurrentLine is 1 and LineCount + 1 is also 1, so the text goes before the end
    // entry.
    const qint64 slot = std::min(CurrentLine + 1, LineCount + 1);
    LineTexts.insert(LineTexts.begin() + slot, text);
    ++LineCount;
    ensureSlots(LineCount + 2);
}

bool TimingModel::canDeleteNext() const { return !(CurrentLine > LineCount - 3 || LineCount == 1); }

void TimingModel::deleteNext()
{
    LineTexts.erase(LineTexts.begin() + (CurrentLine + 1));
    --LineCount;
    // LineTimes keeps its length, since ensureSlots never shrinks, so the later marks stay in
    // their slots.
    ensureSlots(LineCount + 2);
}

TimedLinesView TimingModel::lines() const
{
    if (LineTexts.empty() || LineTimes.empty())
        return {};
    return {std::span<const QString>(LineTexts).subspan(1), std::span<const LineTime>(LineTimes).subspan(1)};
}

} // namespace velmora
