// The waveform's decoder on long files, side by side with FFmpeg's own
// decode-only run of the same file (`ffmpeg -i FILE -map 0:a:0 -f null -`):
// whole-file time, time to the first 10 s around a start position, the
// longest stall of the receiving thread's event loop while decoding, the
// rise of resident memory, and the peak store's own bytes. The receiver puts
// the bins into a PeakStore, as the strip's form does. Files are made on the
// first run and kept.
//
// Then the longest stall of the GUI thread across a cancel of a 10-hour AAC
// file (whose MP4 header FFmpeg parses without looking at the cancel) at
// 5, 20 and 100 ms after the start and in the middle of the decode.
//
//   decodebench [--cancel-only] [FOLDER]    (default: $TMPDIR, else the current folder)
#include "waveform/peakstore.h"
#include "waveform/waveformdecoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <unistd.h>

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

// Resident memory from /proc/self/statm (one short line).
long rssKb()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long size = 0, resident = 0;
    const int got = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return got == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The highest resident memory while it lives, sampled every millisecond on
// a thread of its own (a sample on the receiving thread would add to the
// stalls measured there).
class RssWatch {
public:
    RssWatch()
        : highest_(rssKb()), thread_([this] {
              while (!stop_) {
                  const long now = rssKb();
                  if (now > highest_)
                      highest_ = now;
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {}
    ~RssWatch() { stopNow(); }
    long highest()
    {
        stopNow();
        return highest_;
    }

private:
    void stopNow()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    std::atomic<bool> stop_{false};
    std::atomic<long> highest_;
    std::thread thread_;
};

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

// A 10-hour AAC file, made like the 2-hour one at a lower rate (the header,
// one entry per AAC frame, is what matters here, not the bytes).
bool makeTenHours(const QDir& dir, QString* audio)
{
    *audio = dir.filePath(QStringLiteral("bench-10h.m4a"));
    const QString piece = dir.filePath(QStringLiteral("bench-piece-32k.m4a"));
    if (QFile::exists(*audio))
        return true;
    std::printf("making %s ...\n", qPrintable(*audio));
    std::fflush(stdout);
    return ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.4*sin(2*PI*(200+50*mod(t\\,7))*t)*gt(mod(t\\,3)\\,1):s=44100:d=60",
                   "-c:a", "aac", "-b:a", "32k", piece}) &&
           ffmpeg({"-stream_loop", "599", "-i", piece, "-c", "copy", *audio});
}

struct CancelStall {
    double beforeMs = 0; // longest stall from start() to the cancel
    double acrossMs = 0; // longest stall from the cancel to 300 ms after it, the cancel's own time included
    double cancelMs = 0; // cancel() and the object's end, until they return
};

// Starts a decode, cancels it `afterMs` after the start (or, with a negative
// value, once bins flow and 300 ms more have passed), ends the object at
// once (as a closing form does) and runs the event loop 300 ms more: what
// the late run still posts must cost the GUI thread nothing.
CancelStall cancelStall(const QString& file, int afterMs)
{
    CancelStall r;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    Clock::time_point last = Clock::now();
    double* longest = &r.beforeMs;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        *longest = std::max(*longest, ms(now - last));
        last = now;
    });
    auto d = std::make_unique<WaveformDecoding>();
    bool got = false;
    QObject::connect(d.get(), &WaveformDecoding::binsReady, [&] { got = true; });
    const auto runFor = [&](int msToRun) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < msToRun)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    };
    tick.start();
    last = Clock::now();
    d->start(file, 0);
    if (afterMs >= 0) {
        runFor(afterMs);
    } else {
        while (!got)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        runFor(300);
    }
    // The gap up to the cancel's end counts as a stall across it.
    const Clock::time_point t0 = Clock::now();
    r.beforeMs = std::max(r.beforeMs, ms(t0 - last));
    last = t0;
    longest = &r.acrossMs;
    d->cancel();
    d.reset();
    r.cancelMs = ms(Clock::now() - t0);
    runFor(300);
    tick.stop();
    return r;
}

void cancelTable(const QDir& dir)
{
    QString tenHours;
    if (!makeTenHours(dir, &tenHours)) {
        std::fprintf(stderr, "cannot make the 10-hour file in %s\n", qPrintable(dir.path()));
        return;
    }
    std::printf("\n%-26s %18s %18s %12s\n", "cancel of bench-10h.m4a", "stall across ms", "stall before ms",
                "cancel ms");
    for (int after : {5, 20, 100, -1}) {
        CancelStall worst;
        // The worst of five: a stall is what the user waits for.
        for (int i = 0; i < 5; ++i) {
            const CancelStall r = cancelStall(tenHours, after);
            worst.acrossMs = std::max(worst.acrossMs, r.acrossMs);
            worst.beforeMs = std::max(worst.beforeMs, r.beforeMs);
            worst.cancelMs = std::max(worst.cancelMs, r.cancelMs);
        }
        const QByteArray when =
            after >= 0 ? QByteArray::number(after) + " ms after the start" : QByteArray("mid-decode");
        std::printf("%-26s %18.1f %18.1f %12.2f\n", when.constData(), worst.acrossMs, worst.beforeMs, worst.cancelMs);
    }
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
    double longestStallMs = 0; // longest gap between two turns of the event loop, from start()'s return
    double longestApplyMs = 0; // longest durationKnown or binsReady handler (the part of a stall that is our work)
    double rssRiseMb = 0; // highest resident memory during the decode, over the one before
    qint64 storeBytes = 0; // the PeakStore's own bytes at the end
    qint64 bins = 0;
};

// One decode from `startSeconds` into a PeakStore.
Run decode(const QString& file, double startSeconds)
{
    Run r;
    PeakStore store;
    const long before = rssKb();
    RssWatch rss;
    const qint64 from = static_cast<qint64>(startSeconds * 100);
    const qint64 to = from + 1000;
    bool done = false;

    WaveformDecoding d;
    Clock::time_point t0;
    QObject::connect(&d, &WaveformDecoding::durationKnown, [&](double seconds) {
        const Clock::time_point a = Clock::now();
        store.setDuration(seconds);
        r.longestApplyMs = std::max(r.longestApplyMs, ms(Clock::now() - a));
    });
    QObject::connect(&d, &WaveformDecoding::binsReady, [&](qint64 first, const QVector<LevelBin>& bins) {
        const Clock::time_point a = Clock::now();
        store.addBins(first, bins);
        r.longestApplyMs = std::max(r.longestApplyMs, ms(Clock::now() - a));
        if (r.firstTenMs < 0 && store.isFilled(from, to))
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
    });

    t0 = Clock::now();
    d.start(file, startSeconds);
    last = Clock::now();
    tick.start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tick.stop();
    r.rssRiseMb = (rss.highest() - before) / 1024.0;
    r.storeBytes = store.bytes();
    r.bins = store.binCount();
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
    QStringList args = app.arguments().mid(1);
    const bool cancelOnly = args.removeAll(QStringLiteral("--cancel-only")) > 0;
    const QString folder = !args.isEmpty() ? args.first() : qEnvironmentVariable("TMPDIR", QDir::currentPath());
    QString why;
    if (!waveformDecoderAvailable(&why)) {
        std::fprintf(stderr, "decoder module: %s\n", qPrintable(why));
        return 1;
    }
    if (cancelOnly) {
        cancelTable(QDir(folder));
        return 0;
    }
    QString audio, video;
    if (!makeFiles(QDir(folder), &audio, &video)) {
        std::fprintf(stderr, "cannot make the media files in %s\n", qPrintable(folder));
        return 1;
    }

    // Times taken while other work runs are not comparable.
    const auto loadAverage = [] {
        QFile load(QStringLiteral("/proc/loadavg"));
        return load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
    };
    std::printf("%-16s %12s %12s %7s %14s %14s %12s %13s %10s %15s\n", "file", "ffmpeg ms", "bins ms", "ratio",
                "first 10 s ms", "longest stall", "RSS rise MB", "store MB/h", "cancel ms", "load before");
    for (const QString& file : {audio, video}) {
        const QByteArray load = loadAverage();
        const double reference = ffmpegDecodeMs(file);
        const Run whole = decode(file, 0);
        // The first 10 s when the player stands in the middle of the file.
        const double middle = whole.bins / 200.0;
        const Run mid = decode(file, middle);
        const double cancel = cancelMs(file);
        const double hours = whole.bins / 360000.0;
        std::printf("%-16s %12.0f %12.0f %7.2f %14.1f %11.1f ms %12.1f %13.2f %10.2f %15s\n",
                    qPrintable(QFileInfo(file).fileName()), reference, whole.wholeMs, whole.wholeMs / reference,
                    mid.firstTenMs, std::max(whole.longestStallMs, mid.longestStallMs),
                    std::max(whole.rssRiseMb, mid.rssRiseMb), whole.storeBytes / hours / (1024.0 * 1024.0), cancel,
                    load.constData());
        std::printf("%-16s (from the middle: whole decode %.0f ms, longest stall %.1f ms; from 0: first 10 s in "
                    "%.1f ms, longest stall %.1f ms; longest handler %.2f ms; %lld bins)\n",
                    "", mid.wholeMs, mid.longestStallMs, whole.firstTenMs, whole.longestStallMs,
                    std::max(whole.longestApplyMs, mid.longestApplyMs), static_cast<long long>(whole.bins));
    }
    cancelTable(QDir(folder));
    std::printf("load average after: %s\n", loadAverage().constData());
    return 0;
}
