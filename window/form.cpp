#include "window/form.h"

#include "window/placement.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace velmora {

Form::Form(const QString& name, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
}

void Form::setClientSizeTwips(int widthTwips, int heightTwips, bool sizable)
{
    if (sizable) {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        resize(px(widthTwips), px(heightTwips));
    } else {
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        setFixedSize(px(widthTwips), px(heightTwips));
    }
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

void Form::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    onResize();
}

} // namespace velmora
