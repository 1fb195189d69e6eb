/*
 * Simulates file drops onto a shown window and sets up and tears down the fake, or partly real,
 * services each form test uses. Teardown discards the open forms and flushes their deferred
 * deletions before it releases the services they hold, and only then checks the scripted dialogs.
 */
#include "tests/support/formtest.h"

#include "tests/support/realenv.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <QWindow>

namespace velmora::test {

// A window that was never shown has no native handle, so no drop is tried; paths that contain a
// scheme stay URLs, and all others become local-file URLs.
bool dropFiles(QWidget* window, const QStringList& paths, QPoint at)
{
    QWindow* handle = window->windowHandle();
    if (!handle)
        return false;
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << (path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
    data.setUrls(urls);
    // A file manager offers both; a drop that takes the file copies it.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    bool taken = false;
    if (enter.isAccepted()) {
        QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &drop);
        // A drop counts as taken only when it is accepted as a copy; an accepted move is not
        // counted.
        taken = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    } else {
        // A refused enter is followed by a leave, as when a real drag moves on.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(handle, &leave);
    }
    // Runs what the drop posted, so its effects are in place by the time this returns.
    QCoreApplication::processEvents();
    return taken;
}

void discardOpenForms()
{
    // Discarding an owner deletes the forms it owns: hold them by QPointer.
    QList<QPointer<Form>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<Form*>(w))
            open << f;
    for (const QPointer<Form>& f : open)
        if (f)
            f->discard();
}

namespace {

void checkDialogs(const ScriptedDialogs& dialogs)
{
    QVERIFY2(!dialogs.unexpected, "an unexpected dialog was shown");
    QVERIFY2(dialogs.allAnswersUsed(), "a scripted answer was not used");
}

} // namespace

void FormTest::startFormTest() { env = std::make_unique<FakeEnv>(); }

// Forms are closed and deleted before the check, so any dialog called while they close is counted
// too.
void FormTest::endFormTest()
{
    discardOpenForms();
    flushDeletes();
    checkDialogs(env->dialogs);
    env.reset();
}

void RealPlayerFormTest::startRealPlayerTest()
{
    // Set before the real players are created, since the header ties libmpv's player to the C
    // numeric locale.
    useCNumericLocale();
    startFormTest();
    players = std::make_unique<RealPlayers>();
    // The real players take the fake player factory's place; all the other services still come
    // from the fake environment.
    services = std::make_unique<Services>(
        Services{*players, env->dialogs, env->keys, env->folder, env->lastFolders, env->settings});
}

void RealPlayerFormTest::endRealPlayerTest()
{
    // The forms go before the player factory and the services they use.
    discardOpenForms();
    flushDeletes();
    services.reset();
    players.reset();
    endFormTest();
}

} // namespace velmora::test
