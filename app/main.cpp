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
#include "waveform/waveformdecoding.h"
#include "window/buttonstyle.h"
#include "window/controlledplayer.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>

using namespace velmora;

namespace {
// The longest the exit waits for background work.
constexpr int kExitWaitMs = 2000;
} // namespace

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

    int code = 0;
    {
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
        nav.start(commandLine.file);
        code = app.exec();
    }
    // Cancelled decodes and players being shut down end on threads of their
    // own. One stuck in a read must not keep the program alive, nor see the
    // static objects destroyed under it: after a bounded wait the process ends
    // without them (every file of ours is written and closed by now).
    const auto start = std::chrono::steady_clock::now();
    const bool decodersDone = waitForWaveformDecoders(kExitWaitMs);
    const int left =
        kExitWaitMs -
        int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    if (!decodersDone || !waitForPlayerTeardowns(std::max(0, left))) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
