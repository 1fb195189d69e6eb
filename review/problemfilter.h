#pragma once
#include <QSortFilterProxyModel>

namespace velmora {

class ReviewTableModel;

// "只看有问题的": the review table's rows, all of them or the flagged ones
// only, over the same model (edits made through it reach the document). The
// row being worked on stays shown while it is pinned, so that fixing it does
// not pull it away under the cursor; it goes once another row is pinned.
class ProblemFilterModel final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ProblemFilterModel(ReviewTableModel* source, QObject* parent = nullptr);

    bool problemsOnly() const { return problemsOnly_; }
    void setProblemsOnly(bool on);
    qsizetype pinnedRow() const { return pinned_; }
    // A source row shown whatever its problems; -1 for none.
    void setPinnedRow(qsizetype row);

    // The source row of a view index; -1 for none.
    qsizetype sourceRow(const QModelIndex& index) const;
    // The view index of a source row and column; invalid when it is hidden.
    QModelIndex viewIndex(qsizetype row, int column) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ReviewTableModel* source_;
    bool problemsOnly_ = false;
    qsizetype pinned_ = -1;
};

} // namespace velmora
