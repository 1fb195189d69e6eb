#pragma once
#include <QList>

class QWidget;

namespace velmora {

// A step of a form's tab chain that the form sets itself: Tab on `from`
// goes on to `to`.
struct TabStep {
    QWidget* from;
    QWidget* to;
};

// The controls of `form` that Tab can reach, in reading order of their
// places: rows from top to bottom, and from left to right in a row. Two
// controls share a row when the lower one starts in the top half of the
// shorter of the two. A control that takes no focus itself but holds
// controls that do (the player) brings those, in its own order, to its place.
// Hidden and disabled controls are included: they keep their place for when
// they come back.
QList<QWidget*> tabControlsByPlace(QWidget* form);

// Makes the form's tab chain follow tabControlsByPlace, with the controls of
// `last` taken out of it and put after the others in their given order (the
// switches a form gained after its designed controls), then applies `steps`.
void setTabOrderByPlace(QWidget* form, const QList<TabStep>& steps = {}, const QList<QWidget*>& last = {});

} // namespace velmora
