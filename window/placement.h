#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

namespace velmora {

// Where a window of `frame` size goes when it would like its top-left corner
// at `wanted`: moved the least so that it lies wholly inside `available`
// where it fits; along a side where it does not fit, its top-left corner
// goes to the start of `available`, so the title and the first controls stay
// in reach.
QPoint placeOnScreen(const QRect& available, const QSize& frame, const QPoint& wanted);

// The top-left corner that centres `frame` over `over`.
QPoint centredOver(const QRect& over, const QSize& frame);

} // namespace velmora
