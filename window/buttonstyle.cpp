#include "window/buttonstyle.h"

#include <QApplication>

namespace velmora {

// Amber reads on white and grey faces and on the main menu's blue alike.
QString focusFrameDeclarations() { return QStringLiteral("border: 2px solid #E89400; margin: 0px;"); }

QString buttonStyleSheet()
{
    return QStringLiteral(
               "QPushButton, QToolButton {"
               " border: 1px solid #8A8A8A; border-radius: 2px; margin: 1px; padding: 0px 2px;"
               " background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FDFDFD, stop:1 #E2E2E2); }"
               "QPushButton:pressed, QToolButton:pressed { background-color: #CFCFCF; }"
               "QPushButton:disabled, QToolButton:disabled { border-color: #BDBDBD; background-color: #EFEFEF; }"
               "QPushButton:focus, QToolButton:focus { ") +
           focusFrameDeclarations() +
           // A check box keeps the frame's room when unfocused, so its caption never moves.
           QStringLiteral(" }"
                          "QCheckBox { border: 2px solid transparent; margin: 0px; }"
                          "QCheckBox:focus, QAbstractItemView:focus { ") +
           focusFrameDeclarations() + QStringLiteral(" }");
}

void applyButtonStyle(QApplication& app) { app.setStyleSheet(buttonStyleSheet()); }

} // namespace velmora
