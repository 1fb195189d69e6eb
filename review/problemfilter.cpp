#include "review/problemfilter.h"

#include "review/reviewtablemodel.h"

namespace velmora {

ProblemFilterModel::ProblemFilterModel(ReviewTableModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source)
{
    // Re-filtered on each change only while it filters: showing every row,
    // a change of all 100,000 entries passes through untouched.
    setDynamicSortFilter(false);
    setSourceModel(source);
}

void ProblemFilterModel::setProblemsOnly(bool on)
{
    if (on == problemsOnly_)
        return;
    problemsOnly_ = on;
    setDynamicSortFilter(on);
    invalidateFilter();
}

void ProblemFilterModel::setPinnedRow(qsizetype row)
{
    if (row == pinned_)
        return;
    const qsizetype old = pinned_;
    pinned_ = row;
    if (!problemsOnly_)
        return;
    // Each of the two rows asked again, alone.
    for (const qsizetype r : {row, old})
        if (r >= 0 && r < source_->rowCount())
            source_->refreshRow(r);
}

qsizetype ProblemFilterModel::sourceRow(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    const QModelIndex s = mapToSource(index);
    return s.isValid() ? s.row() : -1;
}

QModelIndex ProblemFilterModel::viewIndex(qsizetype row, int column) const
{
    if (row < 0 || row >= source_->rowCount())
        return {};
    return mapFromSource(source_->index(int(row), column));
}

bool ProblemFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (!problemsOnly_ || sourceRow == pinned_)
        return true;
    return source_->isFlagged(sourceRow);
}

} // namespace velmora
