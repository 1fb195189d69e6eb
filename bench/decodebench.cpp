// The waveform's decoder on long files, side by side with FFmpeg's own
// decode-only run of the same file (`ffmpeg -i FILE -map 0:a:0 -f null -`):
// whole-file time, time to the first 10 s around a start position, the
// longest stall of the receiving thread's event loop while decoding, and the
// rise of resident memory. Files are made on the first run and kept.
//
//   decodebench [FOLDER]    (default: $TMPDIR, else the current folder)
#include "waveform/waveformdecoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace velmora;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Makes the two files once: a 2-hour stereo AAC file (a minute of changing
// tones over noise, encoded once and repeated without re-encoding) and a
// 10-minute video with an AAC sound track.
bool makeFiles(const QDir& dir, QString* audio, QString* video)
{
    *audio = dir.filePath(QStringLiteral("bench-2h.m4a"));
    *video = dir.filePath(QStringLiteral("bench-10min.mp4"));
    const QString piece = dir.filePath(QStringLiteral("bench-piece.m4a"));
    const QString clip = dir.filePath(QStringLiteral("bench-clip.mp4"));
    const QString sound =
        QStringLiteral("aevalsrc=0.4*sin(2*PI*(200+50*mod(t\\,7))*t)*gt(mod(t\\,3)\\,1)+0.05*(random(0)-"
                       "0.5)|0.3*sin(2*PI*(300+40*mod(t\\,5))*t)+0.05*(random(1)-0.5):s=44100:d=60");
    if (!QFile::exists(*audio)) {
        std::printf("making %s ...\n", qPrintable(*audio));
        std::fflush(stdout);
        if (!ffmpeg({"-f", "lavfi", "-i", sound, "-c:a", "aac", "-b:a", "128k", piece}) ||
            !ffmpeg({"-stream_loop", "119", "-i", piece, "-c", "copy", *audio}))
            return false;
    }
    if (!QFile::exists(*video)) {
        std::printf("making %s ...\n", qPrintable(*video));
        std::fflush(stdout);
        if (!ffmpeg({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=60", "-f", "lavfi", "-i", sound,
                     "-c:v", "mpeg4", "-q:v", "5", "-c:a", "aac", "-b:a", "128k", "-shortest", clip}) ||
            !ffmpeg({"-stream_loop", "9", "-i", clip, "-c", "copy", *video}))
            return false;
    }
    return true;
}

double ffmpegDecodeMs(const QString& file)
{
    const Clock::time_point t0 = Clock::now();
    if (!ffmpeg({"-i", file, "-map", "0:a:0", "-f", "null", "-"}))
        return -1;
    return ms(Clock::now() - t0);
}

struct Run {
    double wholeMs = -1; // start() to finished
    double firstTenMs = -1; // start() to the bins of [start, start + 10 s) all in
    double longestStallMs = 0; // longest gap between two turns of the event loop
    double rssRiseMb = 0; // highest resident memory during the decode, over the one before
    size_t bins = 0;
};

// One decode from `startSeconds`, the receiver keeping every bin as a store would.
Run decode(const QString& file, double startSeconds)
{
    Run r;
    std::vector<LevelBin> store;
    std::vector<bool> have;
    const long before = rssKb();
    long highest = before;
    const qint64 from = static_cast<qint64>(startSeconds * 100);
    const qint64 to = from + 1000;
    qint64 haveInWindow = 0;
    bool done = false;

    WaveformDecoding d;
    Clock::time_point t0;
    QObject::connect(&d, &WaveformDecoding::binsReady, [&](qint64 first, const QVector<LevelBin>& bins) {
        const size_t end = static_cast<size_t>(first + bins.size());
        if (store.size() < end) {
            store.resize(end);
            have.resize(end, false);
        }
        for (qsizetype i = 0; i < bins.size(); ++i) {
            const qint64 b = first + i;
            if (b >= from && b < to && !have[b])
                ++haveInWindow;
            store[b] = bins[i];
            have[b] = true;
        }
        if (r.firstTenMs < 0 && haveInWindow >= std::min<qint64>(to - from, static_cast<qint64>(store.size()) - from))
            r.firstTenMs = ms(Clock::now() - t0);
    });
    QObject::connect(&d, &WaveformDecoding::finished, [&](DecodeEnd) {
        r.wholeMs = ms(Clock::now() - t0);
        done = true;
    });

    // A 1 ms precise timer: each turn notes the gap since the previous one
    // (bins handlers included, as they run on this thread).
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    Clock::time_point last;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        r.longestStallMs = std::max(r.longestStallMs, ms(now - last));
        last = now;
        highest = std::max(highest, rssKb());
    });

    t0 = Clock::now();
    last = t0;
    d.start(file, startSeconds);
    tick.start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tick.stop();
    r.rssRiseMb = (highest - before) / 1024.0;
    r.bins = store.size();
    return r;
}

// How long cancel() takes while the decode is in full flow.
double cancelMs(const QString& file)
{
    WaveformDecoding d;
    bool got = false;
    QObject::connect(&d, &WaveformDecoding::binsReady, [&] { got = true; });
    d.start(file, 0);
    while (!got)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const Clock::time_point t0 = Clock::now();
    d.cancel();
    return ms(Clock::now() - t0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : qEnvironmentVariable("TMPDIR", QDir::currentPath());
    QString why;
    if (!waveformDecoderAvailable(&why)) {
        std::fprintf(stderr, "decoder module: %s\n", qPrintable(why));
        return 1;
    }
    QString audio, video;
    if (!makeFiles(QDir(folder), &audio, &video)) {
        std::fprintf(stderr, "cannot make the media files in %s\n", qPrintable(folder));
        return 1;
    }

    // Times taken while other work runs are not comparable.
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average: %s", load.readAll().constData());
    std::printf("%-16s %12s %12s %7s %14s %14s %12s %10s\n", "file", "ffmpeg ms", "bins ms", "ratio", "first 10 s ms",
                "longest stall", "RSS rise MB", "cancel ms");
    for (const QString& file : {audio, video}) {
        const double reference = ffmpegDecodeMs(file);
        const Run whole = decode(file, 0);
        // The first 10 s when the player stands in the middle of the file.
        const double middle = whole.bins / 200.0;
        const Run mid = decode(file, middle);
        const double cancel = cancelMs(file);
        std::printf("%-16s %12.0f %12.0f %7.2f %14.1f %11.1f ms %12.1f %10.2f\n",
                    qPrintable(QFileInfo(file).fileName()), reference, whole.wholeMs, whole.wholeMs / reference,
                    mid.firstTenMs, std::max(whole.longestStallMs, mid.longestStallMs),
                    std::max(whole.rssRiseMb, mid.rssRiseMb), cancel);
        std::printf("%-16s (from the middle: whole decode %.0f ms; from 0: first 10 s in %.1f ms; %zu bins)\n", "",
                    mid.wholeMs, whole.firstTenMs, whole.bins);
    }
    return 0;
}
