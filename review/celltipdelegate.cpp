/*
 * Decides, per table cell, what tooltip to show. The model's ToolTipRole text wins; otherwise the
 * cell's full display text is shown, but only when isCut finds that it does not fit the rectangle
 * the style gives the text. helpEvent asks toolTip, which asks isCut, and then either shows the
 * tip over the cell's visual rectangle or hides whatever tip is showing.
 */
#include "review/celltipdelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace velmora {

bool CellTipDelegate::isCut(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The copy is filled for this index, so the font metrics and the WrapText feature match the
    // cell rather than the view's shared option.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return false;
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // The style keeps a margin on either side of an item's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int width = room.width() - 2 * margin;
    // Once the margins leave no width, any non-empty text counts as cut.
    if (width <= 0)
        return true;
    const bool wraps = opt.features.testFlag(QStyleOptionViewItem::WrapText);
    int flags = Qt::AlignLeft;
    if (wraps)
        flags |= Qt::TextWrapAnywhere;
    // Without wrapping, the huge bound lays the text out on one line, so a text 140 pixels wide in
    // 100 pixels of room is cut. With wrapping, the width is the room, and overflow shows as extra
    // height compared with room.height().
    const QRect needed = opt.fontMetrics.boundingRect(QRect(0, 0, wraps ? width : 1 << 20, 1 << 20), flags, text);
    return needed.width() > width || needed.height() > room.height();
}

QString CellTipDelegate::toolTip(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString own = index.data(Qt::ToolTipRole).toString();
    if (!own.isEmpty())
        return own;
    return isCut(option, index) ? index.data(Qt::DisplayRole).toString() : QString();
}

bool CellTipDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    // Other help events, such as What's This, go to the base class unchanged.
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = toolTip(option, index);
    if (tip.isEmpty()) {
        // Hiding here keeps a tip from a previous, cut cell from lingering over this one.
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), tip, view->viewport(), view->visualRect(index));
    return true;
}

} // namespace velmora
