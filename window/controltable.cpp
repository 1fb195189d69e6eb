/*
 * Holds the non-template helpers that rows call from build: placing in twips, fonts, start states,
 * horizontal lines, and linking labels to choices. buildControls runs labelChoices only after
 * every row is built, so every label and box already exists.
 */
#include "window/controltable.h"

#include "window/form.h"

namespace velmora {

namespace table_detail {

void place(QWidget& w, const Twips& place) { Form::placeTwips(&w, place.left, place.top, place.width, place.height); }

void applyFont(QWidget& w, const FontSpec& font)
{
    if (!font.family.isEmpty())
        w.setFont(formFont(font.family, font.size, font.bold));
}

void applyStart(QWidget& w, Start start)
{
    // HiddenDisabled passes both tests, so it hides and disables.
    if (start == Start::Hidden || start == Start::HiddenDisabled)
        w.hide();
    if (start == Start::Disabled || start == Start::HiddenDisabled)
        w.setEnabled(false);
}

void labelChoices(QWidget& form)
{
    const QList<QLabel*> labels = form.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (QComboBox* box : form.findChildren<QComboBox*>(Qt::FindDirectChildrenOnly)) {
        const QString spoken = box->accessibleName();
        if (spoken.isEmpty())
            continue;
        for (QLabel* label : labels) {
            QString text = label->text();
            // A trailing full-width or ASCII colon is dropped, so "速度：" matches the spoken name
            // "速度"; every matching label gets the box as buddy.
            if (text.endsWith(QChar(0xFF1A)) || text.endsWith(QLatin1Char(':')))
                text.chop(1);
            if (text == spoken)
                label->setBuddy(box);
        }
    }
}

} // namespace table_detail

QFrame* makeLine(QWidget* form, const QString& name, QPoint from, QPoint to, const QColor& colour, int width)
{
    // The thickness is in pixels, not twips.
    Q_ASSERT(from.y() == to.y());
    auto* f = new QFrame(form);
    f->setObjectName(name);
    f->setFrameShape(QFrame::NoFrame);
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, colour);
    f->setPalette(pal);
    // Both ends rounded on their own, so lines that share an end meet.
    f->setGeometry(px(from.x()), px(from.y()), px(to.x()) - px(from.x()), width);
    return f;
}

} // namespace velmora
