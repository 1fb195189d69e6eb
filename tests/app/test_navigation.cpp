#include "app/frmabout.h"
#include "app/frmmain.h"
#include "app/navigator.h"
#include "dictation/frmlrcmake1.h"
#include "dictation/frmlrcmake2.h"
#include "dictation/frmlrcmake3.h"
#include "platform/fonts.h"
#include "platform/modal.h"
#include "tests/support/fakes.h"
#include "timing/frmsrt1.h"
#include "timing/frmsrt2.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace velmora;
using namespace velmora::test;

namespace {

QStringList visibleForms()
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow())
            names << w->objectName();
    names.sort();
    return names;
}

} // namespace

class TestNavigation : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeEnv> env;
    std::unique_ptr<Navigator> nav;
    int quits = 0;

private slots:
    void init()
    {
        env = std::make_unique<FakeEnv>();
        nav = std::make_unique<Navigator>(env->services);
        quits = 0;
        nav->onQuit = [this] { ++quits; };
        nav->start();
    }

    void cleanup()
    {
        QVERIFY2(!env->dialogs.unexpected, "an unexpected dialog was shown");
        nav.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        env.reset();
    }

    void startShowsMainMenu()
    {
        FrmMain* m = nav->mainMenu();
        QCOMPARE(m->windowTitle(), QStringLiteral("Velmora 1.4"));
        QCOMPARE(m->TxtStatus->text(), QStringLiteral("none"));
        QVERIFY(m->TxtStatus->isHidden());
        QCOMPARE(visibleForms(), QStringList{QStringLiteral("FrmMain")});
        QCOMPARE(m->size(), QSize(398, 427));
    }
};

QTEST_MAIN(TestNavigation)
#include "test_navigation.moc"
