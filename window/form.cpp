#include "window/form.h"

#include "window/layout.h"
#include "window/look.h"
#include "window/placement.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSet>
#include <cmath>

namespace velmora {

Form::Form(const QString& name, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
}

void Form::setClientSizeTwips(int widthTwips, int heightTwips, Border border)
{
    switch (border) {
    case Border::Sizable:
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                       Qt::WindowCloseButtonHint);
        resize(px(widthTwips), px(heightTwips));
        setMinimumSize(int(std::ceil(px(widthTwips) * kMinimumScale)), int(std::ceil(px(heightTwips) * kMinimumScale)));
        return;
    case Border::FixedSingle:
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        break;
    case Border::FixedDialog:
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        break;
    }
    setFixedSize(px(widthTwips), px(heightTwips));
}

namespace {

// A control's place at `percent` of its form's designed size, as the layout
// passes work it out from the designed places.
QRect scaledPlace(const QRect& designed, int widthPercent, int heightPercent)
{
    // Form sizes and places are far inside 32 bits, so the scaling never fails.
    const auto scale = [](int percent, int pixels) {
        return px(scaleTwips(percent, pixelsToTwips(pixels)).value_or(0));
    };
    return QRect(scale(widthPercent, designed.x()), scale(heightPercent, designed.y()),
                 scale(widthPercent, designed.width()), scale(heightPercent, designed.height()));
}

// The least inner size, in pixels, at which the layout works at `percent`.
int sizeAtPercent(int designed, int percent) { return (designed * percent + 99) / 100; }

} // namespace

void Form::keepLeastSize()
{
    struct Caption {
        QWidget* control;
        QRect designed;
    };
    QList<Caption> shown;
    for (QWidget* c : layoutControls(this)) {
        // Parked controls and the ones hidden for now take no room.
        if (c->isVisibleTo(this) && c->x() >= 0 && !captionInk(c).isNull())
            shown.append({c, c->geometry()});
    }
    const QSize designed = size();

    // Lays the captions out at these percentages and lists their faults: a
    // caption cut across, two captions that run into each other.
    const auto faultsAt = [&](int widthPercent, int heightPercent) {
        resize(sizeAtPercent(designed.width(), widthPercent), sizeAtPercent(designed.height(), heightPercent));
        QList<QRect> inks;
        for (const Caption& c : shown) {
            c.control->setGeometry(scaledPlace(c.designed, widthPercent, heightPercent));
            growToCaption(c.control);
            const QRect ink = captionInk(c.control);
            inks.append(QRect(c.control->parentWidget()->mapTo(this, ink.topLeft()), ink.size()));
        }
        QSet<std::pair<qsizetype, qsizetype>> faults;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (!captionFitsAcross(shown[i].control))
                faults.insert({i, i});
            for (qsizetype j = i + 1; j < shown.size(); ++j)
                if (inks[i].intersects(inks[j]))
                    faults.insert({i, j});
        }
        return faults;
    };
    // What the design itself does is not held against a smaller size.
    const QSet<std::pair<qsizetype, qsizetype>> designedFaults = faultsAt(100, 100);
    const auto apart = [&](int widthPercent, int heightPercent) {
        return designedFaults.contains(faultsAt(widthPercent, heightPercent));
    };

    // The fonts do not scale with the form, so the captions set how far it
    // shrinks: first across at the designed height, then down at that width,
    // higher again should a wider window at that height need it.
    const int least = int(std::ceil(kMinimumScale * 100));
    int widthPercent = 100;
    while (widthPercent > least && apart(widthPercent - 1, 100))
        --widthPercent;
    int heightPercent = 100;
    while (heightPercent > least && apart(widthPercent, heightPercent - 1))
        --heightPercent;
    for (int w = widthPercent + 1; w <= 100; ++w)
        while (heightPercent < 100 && !apart(w, heightPercent))
            ++heightPercent;

    for (const Caption& c : shown)
        c.control->setGeometry(c.designed);
    resize(designed);
    setMinimumSize(sizeAtPercent(designed.width(), widthPercent), sizeAtPercent(designed.height(), heightPercent));
}

void Form::placeTwips(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(px(left), px(top), px(width), px(height));
}

QRect Form::availableArea() const
{
    const QScreen* s = screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

void Form::centerOnScreen()
{
    const QRect avail = availableArea();
    const QSize frame = frameGeometry().size();
    move(placeOnScreen(avail, frame, centredOver(avail, frame)));
}

void Form::centerOver(const QWidget& other)
{
    QSize frame = frameGeometry().size();
    // Not shown yet, the form has no frame of its own: it will get one like
    // the other window's.
    if (!isVisible())
        frame += other.frameGeometry().size() - other.size();
    move(placeOnScreen(availableArea(), frame, centredOver(other.frameGeometry(), frame)));
}

void Form::moveToTwips(int left, int top) { move(px(left), px(top)); }

void Form::discard()
{
    discarding_ = true;
    setAttribute(Qt::WA_DeleteOnClose, false);
    hide();
    delete this;
}

void Form::closeEvent(QCloseEvent* event)
{
    if (discarding_ || unload())
        event->accept();
    else
        event->ignore();
}

void Form::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the focused button, as Space does; held down, it presses
    // once. Text boxes and lists keep Enter for themselves.
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isEnabled()) {
            if (!event->isAutoRepeat())
                button->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void Form::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    onResize();
}

void Form::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A sizable form's layout passes do this; a fixed form has only this one.
    fitCaptions(this);
}

} // namespace velmora
