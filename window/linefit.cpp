#include "window/linefit.h"

#include <QFontMetricsF>
#include <QRectF>

#include <cmath>

namespace velmora {

namespace {

const QString kEllipsis = QStringLiteral("…");

// The same wrapping a QLabel with word wrap uses to draw plain text.
constexpr int kWrapFlags = Qt::AlignCenter | Qt::TextWordWrap;

QFont atSize(const QFont& font, double points)
{
    QFont f = font;
    f.setPointSizeF(points);
    return f;
}

} // namespace

bool lineFits(const QString& text, const QFont& font, QSize box)
{
    if (box.width() <= 0 || box.height() <= 0)
        return text.isEmpty();
    if (text.isEmpty())
        return true;
    const QFontMetricsF fm(font);
    const QRectF used = fm.boundingRect(QRectF(0, 0, box.width(), 1e6), kWrapFlags, text);
    // Rows are counted from the height, which runs a little past whole line
    // spacings.
    const bool twoRows = used.height() < 2.5 * fm.lineSpacing();
    return twoRows && used.height() <= box.height() + 0.01 && used.width() <= box.width() + 0.01;
}

LineFit fitLine(const QString& text, const QFont& chosen, QSize box)
{
    const double chosenSize = chosen.pointSizeF();
    if (lineFits(text, chosen, box))
        return {chosen, text, false};

    // Sizes on a fixed grid of steps, so that a line's size does not jitter
    // with tiny changes of the box.
    double size = std::floor(chosenSize / kLinePointStep) * kLinePointStep;
    if (size >= chosenSize)
        size -= kLinePointStep;
    for (; size >= kSmallestLinePointSize; size -= kLinePointStep) {
        const QFont f = atSize(chosen, size);
        if (lineFits(text, f, box))
            return {f, text, false};
    }

    const QFont smallest = chosenSize < kSmallestLinePointSize ? chosen : atSize(chosen, kSmallestLinePointSize);
    // The longest start of the line that fits with the ellipsis behind it.
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (lineFits(text.left(mid) + kEllipsis, smallest, box))
            lo = mid;
        else
            hi = mid - 1;
    }
    // Never split a surrogate pair.
    if (lo > 0 && text.at(lo - 1).isHighSurrogate())
        --lo;
    return {smallest, text.left(lo) + kEllipsis, true};
}

} // namespace velmora
