#include "tests/support/formtest.h"

#include "tests/support/realenv.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

namespace velmora::test {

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

void FormTest::endFormTest()
{
    discardOpenForms();
    flushDeletes();
    checkDialogs(env->dialogs);
    env.reset();
}

void RealPlayerFormTest::startRealPlayerTest()
{
    useCNumericLocale();
    startFormTest();
    players = std::make_unique<RealPlayers>();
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
