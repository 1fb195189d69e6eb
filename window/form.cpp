#include "window/form.h"

#include "window/layout.h"
#include "window/look.h"
#include "window/placement.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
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

void Form::keepLeastSize()
{
    double scale = kMinimumScale;
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        // Icon buttons (the player's) show no caption; wrapping captions take two lines.
        if (b->parentWidget() != this || b->text().isEmpty() || b->text().contains(QLatin1Char(' ')) ||
            dynamic_cast<WrapButton*>(b) || b->width() <= 0)
            continue;
        const int frame = qobject_cast<QCheckBox*>(b) ? 24 : 6;
        scale = std::max(scale, double(b->fontMetrics().horizontalAdvance(b->text()) + frame) / b->width());
    }
    setMinimumWidth(int(std::ceil(width() * std::min(scale, 1.0))));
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
