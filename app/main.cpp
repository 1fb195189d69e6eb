#include "app/commandline.h"
#include "app/frmabout.h"
#include "app/navigator.h"
#include "app/version.h"
#include "platform/fonts.h"
#include "platform/mpvplayer.h"
#include "platform/qtdialogs.h"
#include "platform/realappfolder.h"
#include "platform/settings.h"
#include "platform/startup.h"
#include "platform/x11keystate.h"
#include "window/buttonstyle.h"
#include "window/controlledplayer.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <clocale>
#include <cstdio>

using namespace velmora;

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Before the application object: --help and --version need no display.
    const CommandLineOutcome commandLine = readCommandLine(args);
    if (!commandLine.run) {
        std::fputs(commandLine.out.toUtf8().constData(), stdout);
        std::fputs(commandLine.err.toUtf8().constData(), stderr);
        return commandLine.exitCode;
    }
    // On a Wayland desktop with X beside it, X gives embedded video and keys
    // that work while another program has the focus.
    const QByteArray platform = preferredPlatform(args, qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"));
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);

    QApplication app(argc, argv);
    // libmpv refuses to start under a locale with a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QGuiApplication::setDesktopFileName(kDesktopFileName);

    // 是 / 否 / 确定 / 取消 in Qt's own boxes and dialogs.
    QTranslator qtZh;
    if (qtZh.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtZh);

    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(FrmAbout::icon(size));
    QApplication::setWindowIcon(icon);

    installFontSubstitutions();
    QApplication::setFont(formFont(kSong, 9));
    applyButtonStyle(app);

    QtDialogs dialogs;
    // Without these every Chinese character of the files would be lost.
    if (!requireConverters(dialogs, {QStringLiteral("GBK"), QStringLiteral("GB18030")}))
        return 1;

    MpvPlayerFactory mpv({}, &dialogs);
    ControlledPlayerFactory players(mpv);
    const std::unique_ptr<KeyState> keys = makeKeyState();
    RealAppFolder folder(QCoreApplication::applicationDirPath());
    IniSettings settings;
    LastFolders lastFolders = settings.lastFolders();
    Services services{players, dialogs, *keys, folder, lastFolders, settings};
    // Also when the session ends the program: the next run starts in the same folders.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] { settings.setLastFolders(lastFolders); });

    Navigator nav(services);
    nav.start();
    return app.exec();
}
