#pragma once
#include "platform/mpvplayer.h"
#include "platform/services.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/realenv.h"
#include "window/form.h"
#include "window/layout.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <memory>

namespace velmora::test {

// Where a control placed at these twips lies on its form, in pixels.
inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}
inline QRect twipsRect(const QRect& twips) { return twipsRect(twips.x(), twips.y(), twips.width(), twips.height()); }

// Whether a control lies where it was drawn, or there grown to its caption's
// height for a face with taller lines than the drawing's, or to a one-line
// caption's width for a face with wider letters (see growToCaption).
inline bool atDrawnPlace(const QWidget* w, const QRect& drawn)
{
    const QRect g = w->geometry();
    const bool across = (g.x() == drawn.x() && g.width() == drawn.width()) ||
                        (g.width() == captionWidth(w) && g.left() <= drawn.left() && g.right() >= drawn.right());
    const bool down = (g.y() == drawn.y() && g.height() == drawn.height()) ||
                      (g.height() == captionHeight(w) && g.top() <= drawn.top() && g.bottom() >= drawn.bottom());
    return across && down;
}
inline QString placeMismatch(const QWidget* w, const QRect& drawn)
{
    const QRect g = w->geometry();
    return QStringLiteral("%1 at %2,%3 %4x%5, drawn at %6,%7 %8x%9")
        .arg(w->objectName())
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height())
        .arg(drawn.x())
        .arg(drawn.y())
        .arg(drawn.width())
        .arg(drawn.height());
}

// Drags `paths` from a file manager over the shown top-level `window` and
// lets go at `at` (the window's pixels). The events go to the window as a
// real drop's do, so the control under `at` gets them, or the nearest of its
// parents that takes drops. True when the drop was taken; what it started
// has run by then.
bool dropFiles(QWidget* window, const QStringList& paths, QPoint at);
inline bool dropFiles(QWidget* window, const QString& path, QPoint at)
{
    return dropFiles(window, QStringList{path}, at);
}

// Destroys every form still open without asking; a form owned by another
// goes with its owner.
void discardOpenForms();

// The base of a form test: fresh fakes for each test function, and at its end
// no form left open and every scripted dialog answer accounted for.
class FormTest : public QObject {
    Q_OBJECT

protected:
    // From init().
    void startFormTest();
    // From cleanup(), after whatever of the test's own still holds forms (a
    // navigator, a main menu) is gone. Fails the test when a dialog came with
    // no answer queued, or a queued answer was never asked for.
    void endFormTest();

    std::unique_ptr<FakeEnv> env;
};

// A form test with libmpv's player in place of the fake one (and the C
// numeric locale it needs); the other services stay fakes. `services` is
// what the forms get.
class RealPlayerFormTest : public FormTest {
    Q_OBJECT

protected:
    void startRealPlayerTest();
    void endRealPlayerTest();

    std::unique_ptr<RealPlayers> players;
    std::unique_ptr<Services> services;
};

} // namespace velmora::test
