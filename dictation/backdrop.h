#pragma once
#include <QPixmap>
#include <QRect>

class QPainter;

namespace velmora {

// The dictation forms' background picture: a pale wash that keeps the black,
// blue and red texts readable.
void paintBackdrop(QPainter& painter, const QRect& area);
QPixmap backdropPixmap(const QSize& size);

} // namespace velmora
