#pragma once

class QAction;
class QCheckBox;
class QPushButton;

namespace velmora {

// A button that shows an action: its caption and whether it can be used
// follow the action, and a click triggers it. The handler, the shortcut and
// the rule for when it is enabled stay with the action alone.
void showAction(QPushButton& button, QAction& action);
// A check box that shows a checkable action: either one's state is the
// other's, whoever changes it (a click, the keyboard, a screen reader's
// toggle, a menu item or the program).
void showAction(QCheckBox& box, QAction& action);

} // namespace velmora
