/*
 * Mirrors a QAction on a widget: follow copies the action's text and enabled state at once and
 * again on every changed signal, and each showAction routes the widget's own input back to the
 * action.
 */
#include "window/actionbutton.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>

namespace velmora {

namespace {

void follow(QAbstractButton& button, QAction& action)
{
    const auto show = [&button, &action] {
        button.setText(action.text());
        button.setEnabled(action.isEnabled());
    };
    show();
    QObject::connect(&action, &QAction::changed, &button, show);
}

} // namespace

void showAction(QPushButton& button, QAction& action)
{
    follow(button, action);
    QObject::connect(&button, &QPushButton::clicked, &action, &QAction::trigger);
}

void showAction(QCheckBox& box, QAction& action)
{
    // Made checkable first, since QAction::setChecked does nothing on an action that is not
    // checkable.
    action.setCheckable(true);
    follow(box, action);
    box.setChecked(action.isChecked());
    // Setting the state each has already does nothing, so this ends.
    QObject::connect(&action, &QAction::toggled, &box, &QCheckBox::setChecked);
    QObject::connect(&box, &QCheckBox::toggled, &action, &QAction::setChecked);
}

} // namespace velmora
