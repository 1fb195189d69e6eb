/*
 * Adds double-click reporting to labels and sets a label's text colour and background fill.
 */
#include "window/widgets.h"

#include <QMouseEvent>

namespace velmora {

void DblClickLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler runs before doubleClicked is emitted.
    QLabel::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

void setLabelLook(QLabel* label, const QColor& text, bool transparent)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, text);
    label->setPalette(pal);
    // Transparent turns off the fill.
    label->setAutoFillBackground(!transparent);
}

} // namespace velmora
