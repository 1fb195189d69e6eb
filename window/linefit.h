#pragma once
#include <QFont>
#include <QSize>
#include <QString>

namespace velmora {

// How a line of text is shown in a word-wrapping label.
struct LineFit {
    QFont font; // the chosen font, possibly at a smaller size
    QString shown; // the line, or its elided start ending in "…"
    bool elided = false;
};

// The smallest size the display shrinks to before it elides.
constexpr double kSmallestLinePointSize = 9;
// Shrinking goes down in steps of this many points.
constexpr double kLinePointStep = 0.5;

// True when `text` wrapped in `font` at the box's width takes at most two
// rows and fits the box.
bool lineFits(const QString& text, const QFont& font, QSize box);

// Shows `text` at the chosen size when it fits the box in at most two rows;
// otherwise at the largest smaller size (in whole steps, down to
// kSmallestLinePointSize) at which it fits; otherwise at the smallest size,
// cut short with "…" so that it fits. A chosen size below the smallest is
// kept as it is.
LineFit fitLine(const QString& text, const QFont& chosen, QSize box);

} // namespace velmora
