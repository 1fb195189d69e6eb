#include "waveform/waveformdecoding.h"
#include "waveform/decoderabi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <mutex>

#ifndef VELMORA_DECODER_DIR
#define VELMORA_DECODER_DIR "lib/velmora"
#endif
#ifndef VELMORA_INSTALL_PREFIX
#define VELMORA_INSTALL_PREFIX "/usr/local"
#endif

namespace velmora {

namespace {

constexpr const char* kModuleName = "libvelmora_decoder.so";

// The module and FFmpeg's libraries are loaded only when a waveform is first
// wanted: the program starts without them, and runs without them (no
// waveform) when they are missing.
struct Module {
    VelmoraDecodeAudioFn decode = nullptr;
    QString error;
};

const Module& module()
{
    static Module m;
    static std::once_flag once;
    std::call_once(once, [] {
        QStringList errors;
        for (const QString& candidate : waveformDecoderCandidates()) {
            if (!QFileInfo::exists(candidate))
                continue;
            void* handle = dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                errors << QString::fromLocal8Bit(dlerror());
                continue;
            }
            auto abi = reinterpret_cast<VelmoraDecoderAbiFn>(dlsym(handle, "velmora_decoder_abi"));
            auto decode = reinterpret_cast<VelmoraDecodeAudioFn>(dlsym(handle, "velmora_decode_audio"));
            if (!abi || !decode || abi() != VELMORA_DECODER_ABI) {
                errors << candidate + QStringLiteral(": not a decoder module of this program's version");
                dlclose(handle);
                continue;
            }
            m.decode = decode; // stays loaded for the rest of the run
            return;
        }
        if (errors.isEmpty())
            errors << QStringLiteral("%1 not found in %2")
                          .arg(QLatin1String(kModuleName), waveformDecoderCandidates().join(QStringLiteral(", ")));
        m.error = errors.join(QLatin1Char('\n'));
    });
    return m;
}

DecodeEnd endOf(int result)
{
    switch (result) {
    case VELMORA_DECODE_COMPLETED:
        return DecodeEnd::Completed;
    case VELMORA_DECODE_NO_AUDIO:
        return DecodeEnd::NoAudio;
    case VELMORA_DECODE_CANCELLED:
        return DecodeEnd::Cancelled;
    default:
        return DecodeEnd::Failed;
    }
}

} // namespace

QStringList waveformDecoderCandidates()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString dir = QStringLiteral(VELMORA_DECODER_DIR);
    QStringList candidates{QDir(appDir).filePath(QLatin1String(kModuleName))};
    if (QDir::isRelativePath(dir)) {
        candidates << QDir::cleanPath(appDir + QStringLiteral("/../") + dir + QLatin1Char('/') + kModuleName);
        candidates << QDir::cleanPath(QStringLiteral(VELMORA_INSTALL_PREFIX "/") + dir + QLatin1Char('/') +
                                      kModuleName);
    } else {
        candidates << QDir::cleanPath(dir + QLatin1Char('/') + kModuleName);
    }
    candidates.removeDuplicates();
    return candidates;
}

bool waveformDecoderAvailable(QString* why)
{
    const Module& m = module();
    if (why)
        *why = m.error;
    return m.decode != nullptr;
}

// What the worker shares with the object: the cancel flag, and the bins it
// gathers between two deliveries (the GUI thread gets a handful of events a
// second, not one per decoded frame).
struct WaveformDecoding::Run {
    using Clock = std::chrono::steady_clock;

    WaveformDecoding* owner = nullptr;
    quint64 generation = 0;
    std::atomic<bool> cancelled{false};

    qint64 pendingFirst = -1;
    QVector<LevelBin> pending;
    double fraction = -1;
    qsizetype delivered = 0;
    Clock::time_point lastDelivery = Clock::now();

    // The first 12 s (the strip's 10 s around the start position, and the
    // half second before it) go as soon as the decoder hands them over, a
    // few seconds at a time; then at most every 50 ms, or every 60 s of
    // sound, whichever comes first: a handful of events a second, each
    // quick to apply.
    static constexpr qsizetype kFirstBins = 1200;
    static constexpr qsizetype kMaxBins = 6000;
    static constexpr auto kInterval = std::chrono::milliseconds(50);

    void post()
    {
        if (pending.isEmpty() && fraction < 0)
            return;
        WaveformDecoding* target = owner;
        const quint64 g = generation;
        delivered += pending.size();
        QMetaObject::invokeMethod(
            owner,
            [target, g, first = pendingFirst, bins = std::move(pending), f = fraction]() mutable {
                target->deliver(g, first, std::move(bins), f);
            },
            Qt::QueuedConnection);
        pending = {};
        pendingFirst = -1;
        fraction = -1;
        lastDelivery = Clock::now();
    }

    void add(long long first, const float* data, int count)
    {
        if (!pending.isEmpty() && first != pendingFirst + pending.size())
            post();
        if (pending.isEmpty()) {
            pendingFirst = first;
            pending.reserve(delivered < kFirstBins ? count : kMaxBins);
        }
        const auto* bins = reinterpret_cast<const LevelBin*>(data);
        const qsizetype at = pending.size();
        pending.resize(at + count);
        std::copy(bins, bins + count, pending.begin() + at);
        const bool due =
            delivered < kFirstBins || pending.size() >= kMaxBins || Clock::now() - lastDelivery >= kInterval;
        if (due)
            post();
    }

    static void onDuration(void* context, double seconds)
    {
        auto* run = static_cast<Run*>(context);
        WaveformDecoding* target = run->owner;
        const quint64 g = run->generation;
        QMetaObject::invokeMethod(
            target,
            [target, g, seconds] {
                if (g == target->generation_)
                    emit target->durationKnown(seconds);
            },
            Qt::QueuedConnection);
    }
    static void onBins(void* context, long long first, const float* bins, int count)
    {
        static_cast<Run*>(context)->add(first, bins, count);
    }
    static void onProgress(void* context, double fraction) { static_cast<Run*>(context)->fraction = fraction; }
    static int onCancelled(void* context)
    {
        return static_cast<Run*>(context)->cancelled.load(std::memory_order_relaxed) ? 1 : 0;
    }
};

WaveformDecoding::WaveformDecoding(QObject* parent) : QObject(parent) {}

WaveformDecoding::~WaveformDecoding() { stopRun(); }

void WaveformDecoding::stopRun()
{
    ++generation_; // whatever the old run has posted is dropped on arrival
    if (run_)
        run_->cancelled = true;
    if (thread_.joinable())
        thread_.join();
    run_.reset();
}

void WaveformDecoding::cancel()
{
    const bool wasRunning = run_ != nullptr;
    stopRun();
    if (wasRunning)
        emit finished(DecodeEnd::Cancelled);
}

void WaveformDecoding::start(const QString& path, double startSeconds)
{
    cancel();
    run_ = std::make_shared<Run>();
    run_->owner = this;
    run_->generation = generation_;
    thread_ = std::thread([run = run_, file = path.toUtf8(), startSeconds] {
        // The first load of the module (and of FFmpeg) happens here, off the GUI thread.
        const VelmoraDecodeAudioFn decode = module().decode;
        const VelmoraDecodeSink sink{run.get(), &Run::onDuration, &Run::onBins, &Run::onProgress, &Run::onCancelled};
        const int result = decode ? decode(file.constData(), startSeconds, &sink) : VELMORA_DECODE_FAILED;
        const DecodeEnd end = decode ? endOf(result) : DecodeEnd::NoModule;
        run->post();
        WaveformDecoding* target = run->owner;
        const quint64 g = run->generation;
        QMetaObject::invokeMethod(
            target,
            [target, g, end] {
                if (g != target->generation_)
                    return;
                // The worker has posted its last event: the join is immediate.
                if (target->thread_.joinable())
                    target->thread_.join();
                target->run_.reset();
                emit target->finished(end);
            },
            Qt::QueuedConnection);
    });
}

void WaveformDecoding::deliver(quint64 generation, qint64 firstBin, QVector<LevelBin> bins, double fraction)
{
    if (generation != generation_)
        return;
    if (!bins.isEmpty())
        emit binsReady(firstBin, std::move(bins));
    if (fraction >= 0 && generation == generation_)
        emit progress(fraction);
}

} // namespace velmora
