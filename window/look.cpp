/*
 * Paints the forms' background washes, either into a given rectangle or into a returned pixmap,
 * and adds a label that signals double-clicks, a button whose caption wraps, and a helper that
 * colours a label. dictationBackdrop paints through paintDictationBackdrop, so its pixmap matches
 * the live painting. WrapButton lets the style draw the button without text, then draws the
 * caption itself with word wrap.
 */
#include "window/look.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace velmora {

void paintMenuBackdrop(QPainter& painter, const QRect& area)
{
    // The stops sit at y 0 and y = area height in painter coordinates, so the wash lines up with
    // an area whose top is at 0.
    QLinearGradient g(0, 0, 0, area.height());
    g.setColorAt(0.0, QColor(0x1F, 0x3A, 0x68));
    g.setColorAt(1.0, QColor(0x3E, 0x6B, 0xA8));
    painter.fillRect(area, g);
}

void paintTextEntryBackdrop(QPainter& painter, const QRect& area)
{
    painter.fillRect(area, Qt::white);
    // White first, then a wash from 0.78 of the height down; for a 200-pixel area it starts at row
    // 156 and fades from white to pale blue.
    QLinearGradient g(0, area.height() * 0.78, 0, area.height());
    g.setColorAt(0.0, QColor(0xFF, 0xFF, 0xFF));
    g.setColorAt(1.0, QColor(0xDC, 0xE8, 0xF6));
    painter.fillRect(QRect(0, int(area.height() * 0.78), area.width(), area.height()), g);
}

QPixmap timingBackdrop()
{
    // A fixed size; the image box that shows it stretches it.
    QPixmap pm(800, 461);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0.0, QColor(0xFF, 0xFF, 0xFF));
    g.setColorAt(0.6, QColor(0xF2, 0xF6, 0xFB));
    g.setColorAt(1.0, QColor(0xD8, 0xE4, 0xF2));
    p.fillRect(pm.rect(), g);
    // A glow centred 85% across and 15% down with a radius of 45% of the width (680, 69.15 and 360
    // here), fading to transparent.
    QRadialGradient glow(QPointF(pm.width() * 0.85, pm.height() * 0.15), pm.width() * 0.45);
    glow.setColorAt(0.0, QColor(0xE6, 0xEE, 0xF8, 200));
    glow.setColorAt(1.0, QColor(0xE6, 0xEE, 0xF8, 0));
    p.fillRect(pm.rect(), glow);
    return pm;
}

void paintDictationBackdrop(QPainter& painter, const QRect& area)
{
    QLinearGradient g(area.topLeft(), area.bottomRight());
    g.setColorAt(0.0, QColor(0xF4, 0xF7, 0xFC));
    g.setColorAt(1.0, QColor(0xD9, 0xE4, 0xF2));
    painter.fillRect(area, g);
}

QPixmap dictationBackdrop(const QSize& size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    paintDictationBackdrop(p, QRect(QPoint(0, 0), size));
    return pm;
}

void DblClickLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler runs first, then the signal is emitted.
    QLabel::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

void WrapButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    // Cleared so drawControl draws only the frame; the style would otherwise draw the caption as
    // one line under the wrapped one.
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);

    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    // A pressed button moves its caption by the style's shift, as a standard button does.
    if (isDown())
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &opt, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &opt, this));
    // isEnabled decides whether the caption is drawn greyed.
    p.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), caption, QPalette::ButtonText);
}

void setLabelLook(QLabel* label, const QColor& text, bool transparent)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, text);
    label->setPalette(pal);
    // Transparent turns off the fill, so the parent's backdrop shows through.
    label->setAutoFillBackground(!transparent);
}

} // namespace velmora
