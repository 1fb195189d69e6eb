// The review form's table: the selection as the re-mark session and the
// tools see it, the filter of flagged rows, and moving through the entries.
#include "review/frmreview.h"

#include "platform/mediaplayer.h"
#include "review/problemfilter.h"
#include "review/reviewtablemodel.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace velmora {

int FrmReview::currentColumn() const { return qMax(0, TblEntries->currentIndex().column()); }

void FrmReview::editCell(qsizetype row, int column)
{
    TblEntries->setFocus();
    TblEntries->edit(filter->viewIndex(row, column));
}

void FrmReview::showRow(qsizetype row)
{
    if (const QModelIndex shown = filter->viewIndex(row, 0); shown.isValid())
        TblEntries->scrollTo(shown);
}

int FrmReview::textCursor(qsizetype row, const QString& text) const
{
    if (textCursor_.index.isValid() && filter->sourceRow(textCursor_.index) == row && textCursor_.text == text)
        return textCursor_.position;
    return -1;
}

void FrmReview::forgetTextCursor() { textCursor_ = {}; }

void FrmReview::showStatus(const QString& text) { LblStatus->setText(text); }

qsizetype FrmReview::selectedRow() const { return filter->sourceRow(TblEntries->currentIndex()); }

void FrmReview::selectRow(qsizetype row, int column)
{
    if (row < 0 || row >= document.count())
        return;
    const int col = column >= 0 ? column : qMax(0, TblEntries->currentIndex().column());
    // Shown while it is worked on, flagged or not.
    filter->setPinnedRow(row);
    const QModelIndex index = filter->viewIndex(row, col);
    if (!index.isValid())
        return;
    TblEntries->setCurrentIndex(index);
    TblEntries->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    TblEntries->scrollTo(index);
    document.setSelection({row, col});
    updateButtons();
}

void FrmReview::selectionRestored(ReviewSelection selection)
{
    selectRow(selection.row, selection.column);
    addToSelection(selection.rows);
}

std::vector<qsizetype> FrmReview::selectedRows() const
{
    std::vector<qsizetype> rows;
    for (const QModelIndex& i : TblEntries->selectionModel()->selectedRows())
        if (const qsizetype row = filter->sourceRow(i); row >= 0)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void FrmReview::selectRows(const std::vector<qsizetype>& rows)
{
    if (rows.empty())
        return;
    selectRow(rows.front());
    addToSelection(rows);
}

void FrmReview::addToSelection(const std::vector<qsizetype>& rows)
{
    QItemSelection more;
    for (const qsizetype row : rows) {
        const QModelIndex first = filter->viewIndex(row, 0);
        if (first.isValid())
            more.select(first, filter->viewIndex(row, ReviewTableModel::ColumnCount - 1));
    }
    TblEntries->selectionModel()->select(more, QItemSelectionModel::Select);
}

void FrmReview::showProblemsOnly(bool on)
{
    const qsizetype row = selectedRow();
    setSwitch(QStringLiteral("ProblemsOnly"), on);
    filter->setPinnedRow(row);
    filter->setProblemsOnly(on);
    if (row >= 0)
        selectRow(row);
    updateButtons();
}

void FrmReview::locateCurrent()
{
    if (!hasMedia() || document.count() == 0)
        return;
    const qint64 ms = std::llround(MediaPlayer1->currentPosition() * 1000);
    qsizetype row = remark->rowAt(ms);
    if (row < 0) {
        // Between entries: the next one to come, or the last one.
        row = 0;
        while (row < document.count() && document.entry(row).startMs <= ms)
            ++row;
        row = qMin(row, document.count() - 1);
    }
    remark->followAgain();
    selectRow(row);
    TblEntries->setFocus();
}

void FrmReview::nextProblem(int direction)
{
    const qsizetype n = document.count();
    if (n == 0)
        return;
    const qsizetype from = selectedRow();
    for (qsizetype step = 1; step <= n; ++step) {
        qsizetype row = ((from < 0 ? (direction > 0 ? -1 : 0) : from) + direction * step) % n;
        if (row < 0)
            row += n;
        if (model->data(model->index(int(row), 0), ReviewTableModel::FlaggedRole).toBool()) {
            selectRow(row, ReviewTableModel::ProblemsColumn);
            playSelected();
            return;
        }
    }
    QApplication::beep();
}

bool FrmReview::moveByKey(const QKeyEvent& key)
{
    // Home and End as in every table: the first or last row, in the column
    // the user is in, selected; with Ctrl the same. Shift keeps the view's
    // own extending of the selection.
    const bool home = key.key() == Qt::Key_Home;
    // A cell editor keeps these keys for itself: they reach the table only
    // when it has the focus.
    if ((!home && key.key() != Qt::Key_End) || (key.modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier)))
        return false;
    const QAbstractItemModel* shown = TblEntries->model();
    if (shown->rowCount() == 0)
        return false;
    const int column = currentColumn();
    selectRow(filter->sourceRow(shown->index(home ? 0 : shown->rowCount() - 1, column)), column);
    return true;
}

} // namespace velmora
