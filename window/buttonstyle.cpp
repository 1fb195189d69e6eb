#include "window/buttonstyle.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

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

int nativeButtonHeight(const QPushButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    if (button.autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    const QString measured = button.text().isEmpty() ? QStringLiteral("XXXX") : button.text();
    const QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, measured);
    option.rect.setSize(text);
    // Asked without the widget, a style sheet has no rule to apply and
    // answers with the style underneath it.
    return button.style()->sizeFromContents(QStyle::CT_PushButton, &option, text, nullptr).height();
}

void useNativeButtonHeight(QWidget& root)
{
    root.ensurePolished();
    for (QPushButton* b : root.findChildren<QPushButton*>())
        b->setMinimumHeight(nativeButtonHeight(*b));
}

} // namespace velmora
