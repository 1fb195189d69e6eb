/*
 * Paints the frame and bevel through the style without a caption, then draws the caption itself,
 * word-wrapped and centred in the contents rectangle.
 */
#include "dictation/wrapbutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace velmora {

void WrapButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    // Cleared so drawControl paints the frame alone.
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);

    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    // While pressed, the caption moves by the style's shift offsets.
    if (isDown())
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &opt, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &opt, this));
    p.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), caption, QPalette::ButtonText);
}

} // namespace velmora
