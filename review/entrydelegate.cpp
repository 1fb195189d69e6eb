/*
 * Edits the review table's cells: a multi-line QPlainTextEdit for the text column, and the base
 * class's line edit for the start and end times. The event filter gives Enter its meaning. In the
 * text editor, Shift+Enter adds a line break and Enter commits and closes. In a time editor, Enter
 * on an unparsable time is held back with a tooltip. Leaving a time editor with a bad time closes
 * it without writing. setModelData writes only when the editor's text differs from the model's.
 */
#include "review/entrydelegate.h"

#include "formats/srtreader.h"
#include "review/reviewtablemodel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolTip>

namespace velmora {

QWidget* EntryDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    if (index.column() == ReviewTableModel::TextColumn) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setAccessibleName(QStringLiteral("字幕文本"));
        edit->setTabChangesFocus(true);
        // A persistent index stays valid if rows move or are removed while the editor is open.
        const QPersistentModelIndex where(index);
        // Using the editor as the context ends the connection with it. cursorMoved is optional and
        // is checked on each move, since it may be set or cleared later.
        connect(edit, &QPlainTextEdit::cursorPositionChanged, edit, [this, edit, where] {
            if (cursorMoved)
                cursorMoved(where, edit->textCursor().position(), edit->toPlainText());
        });
        return edit;
    }
    // Start and end columns get the base class's editor; only a QLineEdit gets a name, and the
    // name depends on the column.
    QWidget* editor = CellTipDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setAccessibleName(index.column() == ReviewTableModel::StartColumn ? QStringLiteral("开始时间")
                                                                                : QStringLiteral("结束时间"));
    return editor;
}

void EntryDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QPlainTextEdit*>(editor)) {
        edit->setPlainText(index.data(Qt::EditRole).toString());
        // Selecting everything lets typing replace the old text outright.
        edit->selectAll();
        return;
    }
    CellTipDelegate::setEditorData(editor, index);
}

void EntryDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QPlainTextEdit*>(editor)) {
        // The comparison spares the model a setData, and whatever it does on one, when the text
        // was left unchanged.
        if (edit->toPlainText() != index.data(Qt::EditRole).toString())
            model->setData(index, edit->toPlainText());
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        if (line->text() != index.data(Qt::EditRole).toString())
            model->setData(index, line->text());
        return;
    }
    CellTipDelegate::setModelData(editor, model, index);
}

void EntryDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    // Only the height grows. With a line spacing of 17, the text editor is at least 17 × 4 + 8 =
    // 76 pixels high; a taller row keeps its own height.
    QRect r = option.rect;
    // A text of several lines gets room for them.
    if (index.column() == ReviewTableModel::TextColumn)
        r.setHeight(qMax(r.height(), option.fontMetrics.lineSpacing() * 4 + 8));
    editor->setGeometry(r);
}

bool EntryDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && qobject_cast<QPlainTextEdit*>(editor)) {
            if (key->modifiers() & Qt::ShiftModifier) {
                static_cast<QPlainTextEdit*>(editor)->insertPlainText(QStringLiteral("\n"));
                return true;
            }
            // The commit goes out before the close, so the model receives the text while the
            // editor still exists.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
        if (enter) {
            // A time that parses falls through to the base class, which handles Enter for the line
            // edit. Returning true on a bad time keeps the editor open, showing why.
            if (auto* line = qobject_cast<QLineEdit*>(editor); line && parseSrtTime(line->text()) < 0) {
                const QString why = QStringLiteral("时间格式应为 hh:mm:ss,mmm");
                line->setToolTip(why);
                QToolTip::showText(line->mapToGlobal(QPoint(0, line->height())), why, line);
                return true;
            }
        }
    }
    if (editor && event->type() == QEvent::FocusOut) {
        // Leaving a time cell with a wrong time keeps nothing of it.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && parseSrtTime(line->text()) < 0) {
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            // Returning false lets the focus change go on after the editor is closed.
            return false;
        }
    }
    // Other keys, such as Tab and Escape, and Enter in a valid time cell keep the base class's
    // handling.
    return CellTipDelegate::eventFilter(object, event);
}

} // namespace velmora
