/*
 * Turns the table's selection, and for some tools the play position, into one named change of the
 * document. Each tool reads the entries through the document and computes the new times or entries
 * with free functions such as timingFixEdits, splitEntry and mapTimes. It applies the result in
 * one call, either setTimesBatch for times or applyOps for inserts, removals and replacements, and
 * then moves the view's selection and writes a status line. The only state kept between calls is
 * syncPoint_, the last row aligned by alignToPlayPosition, which lets a second alignment stretch
 * the times instead of shifting them.
 */
#include "review/entrytools.h"

#include "platform/dialogs.h"
#include "platform/mediaplayer.h"
#include "platform/modal.h"
#include "review/reviewdocument.h"
#include "review/reviewtablemodel.h"
#include "review/reviewview.h"
#include "review/speechadjust.h"

#include <QApplication>

#include <cmath>

namespace velmora {

namespace {

// Rounds to the nearest millisecond, not down: 1.2345 s gives 1234.5, which llround turns into
// 1235.
qint64 toMs(double seconds) { return std::llround(seconds * 1000); }

} // namespace

EntryTools::EntryTools(ReviewDocument& document, MediaPlayer& player, ReviewView& view, Dialogs& dialogs, QWidget* form)
    : QObject(form), document_(document), player_(player), view_(view), dialogs_(dialogs), form_(form)
{}

std::vector<qsizetype> EntryTools::toolRows() const
{
    std::vector<qsizetype> rows = view_.selectedRows();
    // A single selected row also gives an empty list, so a tool then works on every entry, not on
    // that one row.
    if (rows.size() < 2)
        rows.clear();
    return rows;
}

qsizetype EntryTools::applyFix(TimingFix fix)
{
    const std::vector<qsizetype> rows = toolRows();
    // The edits are computed from the whole entry list, because a fix on some rows may need their
    // neighbours; the rows only limit which entries change.
    std::vector<TimeEdit> edits = timingFixEdits(fix, document_.document().entries, view_.limits(), rows);
    const qsizetype n = qsizetype(edits.size());
    // No step is recorded when nothing changes, but the status line still reports the count, which
    // may be 0.
    if (n > 0)
        document_.setTimesBatch(std::move(edits), timingFixName(fix));
    view_.showStatus(QStringLiteral("%1：已修正%2处").arg(timingFixName(fix)).arg(n));
    return n;
}

qsizetype EntryTools::adjustToSpeech(const PeakStore& levels)
{
    // a.moved counts moved start and end marks, so it can differ from the number of edits applied.
    SpeechAdjustment a = speechAdjustment(document_.document().entries, toolRows(), view_.limits(), levels);
    if (!a.edits.empty())
        document_.setTimesBatch(std::move(a.edits), adjustToSpeechName());
    view_.showStatus(QStringLiteral("%1：已修正%2处").arg(adjustToSpeechName()).arg(a.moved));
    return a.moved;
}

bool EntryTools::splitSelected()
{
    const qsizetype row = view_.selectedRow();
    if (row < 0)
        return false;
    const SrtEntry& e = document_.entry(row);
    // At the play position when it lies inside the entry, else in the middle.
    qint64 at = e.startMs + (e.endMs - e.startMs) / 2;
    // The play position replaces the midpoint only when it lies strictly inside the entry. For an
    // entry from 1000 to 3000, a position of 2.5 s cuts at 2500, while 3.0 s falls back to 2000.
    if (view_.hasMedia()) {
        const qint64 p = toMs(player_.currentPosition());
        if (p > e.startMs && p < e.endMs)
            at = p;
    }
    // The cursor of this entry's text cell, if it was left in this text.
    const int cursor = view_.textCursor(row, e.text);
    const auto parts = splitEntry(e, at, cursor, view_.limits());
    // splitEntry gives nothing when the entry cannot be cut; the message depends on the unreadable
    // flag, and otherwise says the entry is too short.
    if (!parts) {
        QApplication::beep();
        view_.showStatus(e.unreadable ? QStringLiteral("无法识别的条目不能拆分")
                                      : QStringLiteral("本条太短，无法拆分"));
        return false;
    }
    // The second half lands at row + 1, and the selection goes to its text cell; the same target
    // is handed to applyOps with the ops.
    const ReviewSelection after{row + 1, ReviewTableModel::TextColumn};
    // Set replaces the row with the first half before Insert places the second half after it, so
    // both indexes refer to the list as it was. Both ops form one step named 拆分.
    if (!document_.applyOps({{EntryOp::Set, row, parts->first}, {EntryOp::Insert, row + 1, parts->second}},
                            QStringLiteral("拆分"), after))
        return false;
    // The remembered cursor belonged to the text that was just split, so it is dropped.
    view_.forgetTextCursor();
    view_.selectRow(after.row, after.column);
    return true;
}

bool EntryTools::mergeSelected()
{
    const qsizetype row = view_.selectedRow();
    // Merging needs a following row; with no selection or with the last row selected, it only
    // beeps.
    if (row < 0 || row + 1 >= document_.count()) {
        QApplication::beep();
        return false;
    }
    const SrtEntry& first = document_.entry(row);
    const SrtEntry& second = document_.entry(row + 1);
    if (first.unreadable || second.unreadable) {
        QApplication::beep();
        view_.showStatus(QStringLiteral("无法识别的条目不能合并"));
        return false;
    }
    const ReviewSelection after{row, ReviewTableModel::TextColumn};
    // The selected row takes the merged entry and the next row is removed, so the selection stays
    // on the same row index.
    if (!document_.applyOps({{EntryOp::Set, row, mergedEntry(first, second)}, {EntryOp::Remove, row + 1, {}}},
                            QStringLiteral("合并"), after))
        return false;
    view_.selectRow(after.row, after.column);
    return true;
}

bool EntryTools::insertAfterSelected()
{
    // Nothing is inserted when no file is open.
    if (document_.path().isEmpty())
        return false;
    qsizetype row = view_.selectedRow();
    // With an empty document, row becomes -1, selected and next are both null, and the new entry
    // goes in at 0.
    if (row < 0)
        row = document_.count() - 1; // nothing selected: at the end
    const SrtEntry* selected = row >= 0 ? &document_.entry(row) : nullptr;
    const SrtEntry* next = row + 1 < document_.count() ? &document_.entry(row + 1) : nullptr;
    const SrtEntry e = entryToInsertAfter(selected, next, view_.limits());
    const ReviewSelection after{row + 1, ReviewTableModel::TextColumn};
    if (!document_.applyOps({{EntryOp::Insert, row + 1, e}}, QStringLiteral("插入"), after))
        return false;
    view_.selectRow(after.row, after.column);
    // Ready for its text.
    view_.editCell(after.row, after.column);
    return true;
}

bool EntryTools::deleteSelected()
{
    const std::vector<qsizetype> rows = view_.selectedRows();
    if (rows.empty())
        return false;
    std::vector<EntryOp> ops;
    ops.reserve(rows.size());
    // The list is walked backwards, so when it is ascending, higher rows are removed first and the
    // lower indexes still to be removed stay valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        ops.push_back({EntryOp::Remove, *it, {}});
    const qsizetype left = document_.count() - qsizetype(rows.size());
    const int column = view_.currentColumn();
    // The selection goes to the first removed row, clamped to the last remaining one. With 10
    // entries and rows {7, 8, 9}, left is 7 and the new row is min(7, 6) = 6. Removing all entries
    // gives -1.
    const ReviewSelection after{left > 0 ? qMin(rows.front(), left - 1) : -1, column};
    if (!document_.applyOps(std::move(ops), QStringLiteral("删除"), after))
        return false;
    view_.selectRow(after.row, after.column);
    view_.showStatus(QStringLiteral("已删除%1条").arg(rows.size()));
    return true;
}

void EntryTools::shiftDialog()
{
    ShiftDialog dialog(form_, view_.selectedRow() >= 0);
    int result = QDialog::Rejected;
    {
        // The ModalScope lasts only for exec, so shiftBy and any message box it shows run after
        // the scope has ended.
        const ModalScope modal;
        result = dialog.exec();
    }
    if (result == QDialog::Accepted)
        shiftBy(dialog.offsetMs(), dialog.scope());
}

bool EntryTools::shiftBy(qint64 offsetMs, ShiftScope scope)
{
    std::vector<qsizetype> rows;
    // Selected uses every selected row, even a single one, unlike toolRows. Any scope other than
    // the two handled here leaves rows empty when it is passed to mapTimes.
    if (scope == ShiftScope::Selected) {
        rows = view_.selectedRows();
        if (rows.empty())
            return false;
    } else if (scope == ShiftScope::FromSelected) {
        const qsizetype from = view_.selectedRow();
        if (from < 0)
            return false;
        rows.reserve(size_t(document_.count() - from));
        for (qsizetype r = from; r < document_.count(); ++r)
            rows.push_back(r);
    }
    // A factor of 1 with offsetMs as the offset makes a pure shift of every chosen start and end.
    MapResult result = mapTimes(document_.document().entries, LinearMap{1, double(offsetMs)}, rows);
    // One time that would fall before zero refuses the whole shift, and no entry changes.
    if (result.refusedRow >= 0) {
        dialogs_.message(form_,
                         QStringLiteral("平移 %1 秒后，第%2条的时间将早于0（早%3秒），未作平移！")
                             .arg(formatOffset(offsetMs))
                             .arg(result.refusedRow + 1)
                             .arg(formatOffset(-result.refusedStartMs).mid(1)),
                         MsgIcon::Exclamation, MsgButtons::Ok);
        return false;
    }
    // New overlaps are counted against the current entries before anything is applied; answering
    // anything but Yes leaves the document untouched.
    if (const qsizetype created = overlapsCreated(document_.document().entries, result.edits);
        created > 0 && dialogs_.message(form_, QStringLiteral("平移后将新增%1处重叠，是否继续？").arg(created),
                                        MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return false;
    const qsizetype n = qsizetype(result.edits.size());
    if (n > 0)
        document_.setTimesBatch(std::move(result.edits), QStringLiteral("整体平移"));
    view_.showStatus(QStringLiteral("整体平移 %1 秒：已平移%2条").arg(formatOffset(offsetMs)).arg(n));
    // The result is true only when at least one entry moved.
    return n > 0;
}

bool EntryTools::alignToPlayPosition()
{
    const qsizetype row = view_.selectedRow();
    if (row < 0 || !view_.hasMedia())
        return false;
    const SrtEntry& e = document_.entry(row);
    if (e.unreadable) {
        QApplication::beep();
        return false;
    }
    const qint64 target = toMs(player_.currentPosition());
    // The earlier point counts while its entry still starts where it was put.
    const bool twoPoints = syncPoint_ && syncPoint_->row != row && syncPoint_->row < document_.count() &&
                           !document_.entry(syncPoint_->row).unreadable &&
                           document_.entry(syncPoint_->row).startMs == syncPoint_->startMs &&
                           e.startMs != syncPoint_->startMs;
    // By default the map is a shift that moves this entry's start onto the play position: a start
    // of 10000 with a target of 12500 gives an offset of 2500.
    LinearMap map{1, double(target - e.startMs)};
    QString question;
    if (twoPoints) {
        // The earlier point maps onto itself while this entry's start maps onto the target. A sync
        // point at 10000 with a start of 20000 and a target of 21000 gives a factor of 1.1 that
        // keeps 10000 fixed. An empty result means the two points are in the wrong order.
        const auto stretch = twoPointMap(syncPoint_->startMs, syncPoint_->startMs, e.startMs, target);
        if (!stretch) {
            dialogs_.message(
                form_,
                QStringLiteral("第%1条与第%2条的对齐点前后颠倒，无法伸缩！").arg(syncPoint_->row + 1).arg(row + 1),
                MsgIcon::Exclamation, MsgButtons::Ok);
            return false;
        }
        map = *stretch;
        question = QStringLiteral("以第%1条和第%2条为准，全部字幕按系数 %3 线性伸缩（第%2条 %4 → %5，平移 %6 秒）。"
                                  "是否继续？")
                       .arg(syncPoint_->row + 1)
                       .arg(row + 1)
                       .arg(QString::number(map.factor, 'f', 6))
                       .arg(formatSrtTime(e.startMs), formatSrtTime(target), formatOffset(target - e.startMs));
    } else {
        question = QStringLiteral("以第%1条为准（%2 → %3），全部字幕平移 %4 秒。是否继续？")
                       .arg(row + 1)
                       .arg(formatSrtTime(e.startMs), formatSrtTime(target), formatOffset(target - e.startMs));
    }
    // The map always covers every entry. The refusal is checked before the question, so nothing is
    // asked about a change that could not be applied.
    MapResult result = mapTimes(document_.document().entries, map);
    if (result.refusedRow >= 0) {
        dialogs_.message(form_,
                         QStringLiteral("这样对齐后，第%1条的时间将早于0，未作修改！").arg(result.refusedRow + 1),
                         MsgIcon::Exclamation, MsgButtons::Ok);
        return false;
    }
    if (dialogs_.message(form_, question, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return false;
    const qsizetype n = qsizetype(result.edits.size());
    if (n > 0)
        document_.setTimesBatch(std::move(result.edits), QStringLiteral("以当前位置对齐"));
    // The point is stored even after a plain shift, with the target as its start. A later call on
    // another row then stretches, but only while this row still starts exactly there.
    syncPoint_ = SyncPoint{row, target};
    view_.showStatus(twoPoints ? QStringLiteral("已按两点伸缩%1条").arg(n) : QStringLiteral("已平移%1条").arg(n));
    return true;
}

} // namespace velmora
