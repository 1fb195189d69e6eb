/*
 * Keeps windows on the screen and centres them over others; placeOnScreen clamps each axis on its
 * own through placeAlong.
 */
#include "window/placement.h"

#include <algorithm>

namespace velmora {

namespace {
int placeAlong(int start, int length, int size, int wanted)
{
    if (size > length)
        return start;
    // Start 0, length 1000, size 300, wanted 900 gives 700.
    return std::clamp(wanted, start, start + length - size);
}
} // namespace

QPoint placeOnScreen(const QRect& available, const QSize& frame, const QPoint& wanted)
{
    // Without a valid area, the wanted point is kept.
    if (!available.isValid())
        return wanted;
    return {placeAlong(available.left(), available.width(), frame.width(), wanted.x()),
            placeAlong(available.top(), available.height(), frame.height(), wanted.y())};
}

QPoint centredOver(const QRect& over, const QSize& frame)
{
    // Matches QRect::center(), which rounds down, on both rectangles.
    const QPoint c = over.center();
    // Over 0..99 (centre 49), a frame 10 wide goes to 45 and spans 45..54, whose centre is also
    // 49.
    return {c.x() - (frame.width() - 1) / 2, c.y() - (frame.height() - 1) / 2};
}

} // namespace velmora
