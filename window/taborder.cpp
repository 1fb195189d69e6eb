/*
 * Works out a reading-order tab chain from where controls sit. tabControlsByPlace turns each
 * direct child into one item (a focusable control, or the focusable insides of a holder), sorts
 * the items by top, cuts them into rows and sorts each row by left. setTabOrderByPlace chains the
 * result and applies the form's own steps last, so those steps win.
 */
#include "window/taborder.h"

#include <QWidget>

#include <algorithm>

namespace velmora {

namespace {

// A widget with a focus proxy hands its focus on, so it is no stop of its own.
bool takesTab(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy(); }

// What Tab reaches inside `holder`, in the order of the window's focus chain
// (which the holder has set for its own insides).
QList<QWidget*> insideInChainOrder(QWidget* holder)
{
    QList<QWidget*> out;
    QWidget* window = holder->window();
    // One pass round the window's whole chain, from the window back to itself.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!holder->isAncestorOf(w) || !takesTab(w))
            continue;
        // A focusable control's own parts belong to it.
        bool part = false;
        for (QWidget* p = w->parentWidget(); p && p != holder; p = p->parentWidget())
            part = part || takesTab(p);
        if (!part)
            out << w;
    }
    return out;
}

struct Placed {
    QRect place;
    QList<QWidget*> stops;
};

} // namespace

QList<QWidget*> tabControlsByPlace(QWidget* form)
{
    QList<Placed> items;
    for (QObject* o : form->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        if (takesTab(w))
            items.append({w->geometry(), {w}});
        else if (QList<QWidget*> inside = insideInChainOrder(w); !inside.isEmpty())
            items.append({w->geometry(), inside});
    }
    // Stable sorts: controls on the very same place keep the order they were made in.
    std::stable_sort(items.begin(), items.end(),
                     [](const Placed& a, const Placed& b) { return a.place.top() < b.place.top(); });

    QList<QWidget*> out;
    for (qsizetype rowStart = 0; rowStart < items.size();) {
        const QRect anchor = items[rowStart].place;
        qsizetype rowEnd = rowStart + 1;
        while (rowEnd < items.size()) {
            const QRect r = items[rowEnd].place;
            // Anchor top 100 and height 30 with a next item 20 high: the item joins the row only
            // when its top is below 110.
            if (r.top() >= anchor.top() + std::min(anchor.height(), r.height()) / 2)
                break;
            ++rowEnd;
        }
        std::stable_sort(items.begin() + rowStart, items.begin() + rowEnd,
                         [](const Placed& a, const Placed& b) { return a.place.left() < b.place.left(); });
        for (qsizetype i = rowStart; i < rowEnd; ++i)
            out += items[i].stops;
        rowStart = rowEnd;
    }
    return out;
}

void setTabOrderByPlace(QWidget* form, const QList<TabStep>& steps, const QList<QWidget*>& last)
{
    QList<QWidget*> order = tabControlsByPlace(form);
    for (QWidget* w : last)
        order.removeAll(w);
    // removeAll drops every occurrence, so a widget in `last` appears once, at the end.
    order += last;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    for (const TabStep& s : steps)
        QWidget::setTabOrder(s.from, s.to);
}

} // namespace velmora
