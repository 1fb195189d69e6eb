#pragma once
#include <QStyledItemDelegate>

namespace velmora {

// Tooltips of a table's cells: the model's own (Qt::ToolTipRole) where it
// gives one, else the whole text of a cell too narrow or too low to show it,
// which the view cuts with "…".
class CellTipDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // What the tooltip of the cell shows; empty for none.
    QString toolTip(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The cell's text does not fit the place the view gives it.
    bool isCut(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

} // namespace velmora
