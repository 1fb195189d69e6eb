// Screenshots of the two sizable forms at their designed size and stretched
// to the screen, of the main menu with a focused button and of the timing
// form with a long current line, for the docs. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./shoot_forms <docs folder>
// With --all, every form once at its designed size, straight after loading:
// pictures to compare pixel for pixel before and after a change of the code.
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./shoot_forms --all <folder>
#include "app/frmabout.h"
#include "app/frmmain.h"
#include "dictation/frmlrcmake1.h"
#include "dictation/frmlrcmake2.h"
#include "dictation/frmlrcmake3.h"
#include "formats/workfiles.h"
#include "platform/fonts.h"
#include "tests/support/fakes.h"
#include "tests/support/realenv.h"
#include "timing/frmsrt1.h"
#include "timing/frmsrt2.h"
#include "window/buttonstyle.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdio>

using namespace velmora;
using namespace velmora::test;

namespace {

bool settle(QWidget* w, QSize size)
{
    QDeadlineTimer deadline(5000);
    while (w->size() != size && !deadline.hasExpired())
        QTest::qWait(20);
    QTest::qWait(300);
    return w->size() == size;
}

bool shoot(Form* form, const QString& folder, const QString& stem)
{
    form->show();
    if (!QTest::qWaitForWindowExposed(form))
        return false;
    const QSize designed = form->size();
    settle(form, designed);
    bool ok = form->grab().save(QDir(folder).filePath(stem + QStringLiteral("-designed.png")));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    form->move(0, 0);
    form->resize(screen);
    ok = settle(form, screen) && ok;
    ok = form->grab().save(QDir(folder).filePath(stem + QStringLiteral("-screen.png"))) && ok;
    std::printf("%s: %dx%d and %dx%d\n", qPrintable(stem), designed.width(), designed.height(), form->width(),
                form->height());
    form->discard();
    return ok;
}

// The keyboard focus on the dictation entry, as after one Tab.
bool shootMenuFocus(const QString& folder)
{
    FrmMain menu;
    menu.show();
    menu.activateWindow();
    if (!QTest::qWaitForWindowActive(&menu))
        return false;
    menu.CmdLrcMakeB->setFocus(Qt::TabFocusReason);
    QTest::qWait(300);
    const bool ok =
        menu.CmdLrcMakeB->hasFocus() && menu.grab().save(QDir(folder).filePath(QStringLiteral("main-menu-focus.png")));
    std::printf("main menu, focused button: %dx%d\n", menu.width(), menu.height());
    return ok;
}

// The timing form at its designed size while a long line is being timed.
bool shootLongLine(const Services& services, const QString& folder)
{
    auto* form = new FrmSrt_2(services);
    form->MarkStart();
    form->MarkEnd();
    form->MarkStart();
    form->show();
    if (!QTest::qWaitForWindowExposed(form))
        return false;
    settle(form, form->size());
    const bool ok = form->grab().save(QDir(folder).filePath(QStringLiteral("frmsrt2-long-line.png")));
    std::printf("frmsrt2-long-line: %dx%d, current line at %.1f pt\n", form->width(), form->height(),
                form->Label2->font().pointSizeF());
    form->discard();
    return ok;
}

bool shootDesigned(Form* form, const QString& folder, const QString& stem)
{
    form->show();
    if (!QTest::qWaitForWindowExposed(form))
        return false;
    settle(form, form->size());
    const bool ok = form->grab().save(QDir(folder).filePath(stem + QStringLiteral(".png")));
    std::printf("%s: %dx%d\n", qPrintable(stem), form->width(), form->height());
    form->discard();
    return ok;
}

bool shootAll(const Services& services, const QString& folder, const QString& workFolder)
{
    writeLineList(workFilePath(workFolder, kMakeSrtTmp),
                  {QStringLiteral("第一行字幕"), QStringLiteral("第二行字幕"), QStringLiteral("第三行字幕")});
    auto* menu = new FrmMain;
    bool ok = shootDesigned(menu, folder, QStringLiteral("frmmain"));
    auto* owner = new FrmMain;
    ok = shootDesigned(new FrmAbout(owner), folder, QStringLiteral("frmabout")) && ok;
    owner->discard();
    ok = shootDesigned(new FrmSrt_1(services), folder, QStringLiteral("frmsrt1")) && ok;
    ok = shootDesigned(new FrmSrt_2(services), folder, QStringLiteral("frmsrt2")) && ok;
    ok = shootDesigned(new FrmLrcMake_1(services), folder, QStringLiteral("frmlrcmake1")) && ok;
    auto* capture = new FrmLrcMake_2(services, QString(), QStringLiteral("none"));
    capture->ForwardExit = true;
    ok = shootDesigned(capture, folder, QStringLiteral("frmlrcmake2")) && ok;
    ok = shootDesigned(new FrmLrcMake_3(services), folder, QStringLiteral("frmlrcmake3")) && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    useCNumericLocale();
    installFontSubstitutions();
    QApplication::setFont(formFont(kSong, 9));
    applyButtonStyle(app);
    const bool all = argc > 1 && QByteArray(argv[1]) == "--all";
    const int folderArg = all ? 2 : 1;
    const QString folder = argc > folderArg ? QString::fromLocal8Bit(argv[folderArg]) : QStringLiteral("docs");

    FakeEnv env;
    RealPlayers players;
    Services services{players, env.dialogs, env.keys, env.folder, env.lastFolders, env.settings};
    if (all)
        return shootAll(services, folder, env.folder.path()) ? 0 : 1;

    // A few lines handed over by the text step.
    writeLineList(workFilePath(env.folder.path(), kMakeSrtTmp),
                  {QStringLiteral("第一行字幕"), QStringLiteral("第二行字幕，正在计时"), QStringLiteral("第三行字幕")});
    bool ok = shoot(new FrmSrt_2(services), folder, QStringLiteral("frmsrt2"));

    // A 65-character current line between two short ones.
    writeLineList(workFilePath(env.folder.path(), kMakeSrtTmp),
                  {QStringLiteral("第一行字幕"),
                   QStringLiteral("这一行字幕特别长，一共有六十五个字：今天我们一起去看看山那边的小村庄，听说那里的秋天"
                                  "特别美丽，树叶都变成了金黄色，真的是很好看啊。"),
                   QStringLiteral("第三行字幕")});
    ok = shootLongLine(services, folder) && ok;

    auto* capture = new FrmLrcMake_2(services, QString(), QStringLiteral("none"));
    capture->ForwardExit = true;
    ok = shoot(capture, folder, QStringLiteral("frmlrcmake2")) && ok;
    ok = shootMenuFocus(folder) && ok;
    return ok ? 0 : 1;
}
