// The least a Qt Widgets program costs at start-up on this machine: one
// empty window, titled by the first argument. Built twice, with and without
// libmpv linked in, so startup.sh can tell what the player library's
// dependencies add to the program's start-up time and memory.
#include <QApplication>
#include <QWidget>

#ifdef WITH_MPV
#include <mpv/client.h>
#endif

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
#ifdef WITH_MPV
    // Touch the library so that it is certainly loaded.
    if (mpv_client_api_version() == 0)
        return 1;
#endif
    QWidget w;
    w.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("floor"));
    w.resize(400, 300);
    w.show();
    return app.exec();
}
