#pragma once
#include "review/celltipdelegate.h"
#include <functional>

namespace velmora {

// Text cells: Enter commits, Shift+Enter starts a new line. Time cells: a
// time that does not read keeps the editor open and says why.
class EntryDelegate final : public CellTipDelegate {
public:
    using CellTipDelegate::CellTipDelegate;

    // Told where the cursor of a text cell's editor is, with its text.
    std::function<void(const QModelIndex&, int, const QString&)> cursorMoved;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

} // namespace velmora
