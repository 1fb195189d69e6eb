// Writes the program's icon, as the program draws it, to PNG files for the
// desktop's icon theme: makeicon SIZE FILE [SIZE FILE]...
#include "app/frmabout.h"

#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: makeicon SIZE FILE [SIZE FILE]...\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0 || !velmora::FrmAbout::icon(size).save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
            std::fprintf(stderr, "makeicon: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
