/*
 * Fills a rectangle with a diagonal two-stop gradient, either through a caller's painter or into a
 * new pixmap.
 */
#include "dictation/backdrop.h"

#include <QLinearGradient>
#include <QPainter>

namespace velmora {

void paintBackdrop(QPainter& painter, const QRect& area)
{
    QLinearGradient g(area.topLeft(), area.bottomRight());
    g.setColorAt(0.0, QColor(0xF4, 0xF7, 0xFC));
    g.setColorAt(1.0, QColor(0xD9, 0xE4, 0xF2));
    painter.fillRect(area, g);
}

QPixmap backdropPixmap(const QSize& size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    // Covers every pixel, since a new pixmap's contents start undefined.
    paintBackdrop(p, QRect(QPoint(0, 0), size));
    return pm;
}

} // namespace velmora
