// The program starts without FFmpeg: only the decoder module links to it, and
// the module lies beside the program in the build, where it is looked for.
#include "waveform/waveformdecoding.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// Runs readelf -d on the file and returns each NEEDED shared-library name from its dynamic
// section; when readelf fails, runs past 30 seconds or exits nonzero, the list is empty.
QStringList neededLibraries(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QStringList needed;
    const QRegularExpression entry(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
    auto it = entry.globalMatch(QString::fromLocal8Bit(p.readAllStandardOutput()));
    while (it.hasNext())
        needed << it.next().captured(1);
    return needed;
}

// Anchored at the start, it matches sonames such as libavcodec.so.N, libswscale.so.N or
// libpostproc.so.N.
const QRegularExpression kFfmpeg(QStringLiteral("^lib(av[a-z]+|sw(resample|scale)|postproc)\\.so"));

} // namespace

class TestProgramLinks : public QObject {
    Q_OBJECT
private slots:
    void programListsNoFfmpegLibrary()
    {
        const QStringList needed = neededLibraries(QStringLiteral(VELMORA_EXE));
        // Requiring the Qt Widgets entry first means an empty list from a failed readelf fails
        // here, instead of passing the FFmpeg check with nothing to match.
        QVERIFY2(needed.contains(QStringLiteral("libQt6Widgets.so.6")), qPrintable(needed.join(' ')));
        QVERIFY2(needed.filter(kFfmpeg).isEmpty(), qPrintable(needed.join(' ')));
    }

    void moduleBesideProgramLinksFfmpeg()
    {
        // The module is expected in the same directory as the built executable.
        const QString module = QFileInfo(QStringLiteral(VELMORA_EXE)).dir().filePath("libvelmora_decoder.so");
        QVERIFY2(QFileInfo::exists(module), qPrintable(module));
        const QStringList needed = neededLibraries(module);
        for (const char* lib : {"libavformat.so", "libavcodec.so", "libavutil.so", "libswresample.so"})
            QVERIFY2(!needed.filter(QRegularExpression(QStringLiteral("^") + lib)).isEmpty(),
                     qPrintable(needed.join(' ')));
    }
};

QTEST_MAIN(TestProgramLinks)
#include "test_program_links.moc"
