// Reads very large inputs with every reader of the program and reports the
// time and peak memory each one takes. Run by ./fuzz.sh, not by the tests.
//   large_inputs [FOLDER]
// Exits non-zero when a reader fails or goes past its bounds.
#include "formats/progress.h"
#include "formats/textfile.h"
#include "formats/workfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace velmora;

namespace {

long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

bool writeBytes(const QString& path, const std::function<void(QFile&)>& fill)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    fill(f);
    return f.error() == QFile::NoError;
}

int failures = 0;

void measure(const char* what, const std::function<bool()>& read, double maxSeconds, long maxRssMb)
{
    QElapsedTimer t;
    t.start();
    const bool ok = read();
    const double s = t.elapsed() / 1000.0;
    const long rss = peakRssMb();
    const bool within = ok && s <= maxSeconds && rss <= maxRssMb;
    std::printf("%-48s %s %7.2f s  peak %5ld MB  (bounds %.0f s, %ld MB)\n", what, within ? "ok  " : "FAIL", s, rss,
                maxSeconds, maxRssMb);
    std::fflush(stdout);
    if (!within)
        ++failures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();

    // One line of 100 MB (GBK text, no line end).
    const QString longLine = folder + QStringLiteral("/long-line.txt");
    if (!writeBytes(longLine, [](QFile& f) {
            const QByteArray chunk = QByteArray("\xD4\xE7\xC9\xCF abc, \"q\" ").repeated(1 << 16);
            for (qint64 written = 0; written < 100LL << 20; written += chunk.size())
                f.write(chunk);
        }))
        return 2;
    // Ten million empty lines.
    const QString emptyLines = folder + QStringLiteral("/empty-lines.txt");
    if (!writeBytes(emptyLines, [](QFile& f) {
            const QByteArray chunk = QByteArray("\r\n").repeated(1 << 20);
            for (int i = 0; i < 10; ++i)
                f.write(chunk);
        }))
        return 2;
    // A progress file with ten million empty entry lines.
    const QString progress = folder + QStringLiteral("/empty-lines.wz");
    if (!writeBytes(progress, [](QFile& f) {
            f.write(" 2\r\nmedia.wav\r\n 0 \r\n 0 \r\n 0 \r\n\r\n# Subtitle Info\r\n");
            const QByteArray chunk = QByteArray("\r\n").repeated(1 << 20);
            for (int i = 0; i < 10; ++i)
                f.write(chunk);
        }))
        return 2;

    measure(
        "text import, 100 MB line",
        [&] {
            const auto lines = readTextLines(longLine);
            return lines && lines->size() == 1;
        },
        30, 3000);
    measure(
        "text import, 10M empty lines",
        [&] {
            const auto lines = readTextLines(emptyLines);
            return lines && lines->size() == 10 << 20;
        },
        30, 3000);
    measure(
        "line list folded, 10M empty lines",
        [&] {
            const auto lines = readLineList(emptyLines);
            return lines && foldEmptyRuns(*lines).isEmpty();
        },
        30, 3000);
    measure(
        "progress file, 100 MB line in the header",
        [&] {
            // The long line stands where the media path goes: refused after a
            // few KB, as no media path is that long.
            QFile::remove(folder + QStringLiteral("/long.wz"));
            QFile in(longLine), out(folder + QStringLiteral("/long.wz"));
            if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
                return false;
            out.write(" 2\r\n");
            out.write(in.readAll());
            out.write("\r\n 0 \r\n 1 \r\n 0 \r\n\r\n# Subtitle Info\r\n");
            out.close();
            return readProgressFile(out.fileName()).kind == ProgressData::Kind::FormatError;
        },
        30, 3000);
    measure(
        "progress file, 10M empty entry lines",
        [&] {
            const ProgressData d = readProgressFile(progress);
            return d.kind == ProgressData::Kind::Dictation && d.lastLine.isEmpty();
        },
        30, 3000);
    return failures == 0 ? 0 : 1;
}
