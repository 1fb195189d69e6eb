#include "waveform/waveformdecoding.h"
#include "waveform/decoderabi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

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

// Decode threads still running, cancelled ones included: the program's exit
// waits a bounded time for them.
struct LiveRuns {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

LiveRuns& liveRuns()
{
    // Never destroyed: a thread may end after the static objects have gone.
    static auto* runs = new LiveRuns;
    return *runs;
}

} // namespace

bool waitForWaveformDecoders(int timeoutMs)
{
    LiveRuns& runs = liveRuns();
    std::unique_lock lock(runs.mutex);
    return runs.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return runs.count == 0; });
}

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

    // The object, until it cancels this run or ends: the worker posts to it
    // only under the lock, so never to an object that has gone. The lock is
    // held for the posting alone, never across decoding.
    std::mutex ownerMutex;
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
        const quint64 g = generation;
        delivered += pending.size();
        toOwner([g, first = pendingFirst, bins = std::move(pending), f = fraction](WaveformDecoding* target) mutable {
            target->deliver(g, first, std::move(bins), f);
        });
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

    // Runs `work` on the object's thread, if the object still wants this run.
    template <typename Work>
    void toOwner(Work&& work)
    {
        const std::lock_guard lock(ownerMutex);
        if (!owner)
            return;
        WaveformDecoding* target = owner;
        QMetaObject::invokeMethod(
            target, [target, work = std::forward<Work>(work)]() mutable { work(target); }, Qt::QueuedConnection);
    }

    void disown()
    {
        const std::lock_guard lock(ownerMutex);
        owner = nullptr;
        cancelled = true;
    }

    static void onDuration(void* context, double seconds)
    {
        auto* run = static_cast<Run*>(context);
        const quint64 g = run->generation;
        run->toOwner([g, seconds](WaveformDecoding* target) {
            if (g == target->generation_)
                emit target->durationKnown(seconds);
        });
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
        run_->disown(); // it ends by itself, on its own thread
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
    {
        const std::lock_guard lock(liveRuns().mutex);
        ++liveRuns().count;
    }
    std::thread([run = run_, file = path.toUtf8(), startSeconds] {
        // Behind the GUI thread for the CPU: on a busy machine the strip may
        // fill later, the form must not answer later. Threads the decoder
        // starts inherit this.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
        // The first load of the module (and of FFmpeg) happens here, off the GUI thread.
        const VelmoraDecodeAudioFn decode = module().decode;
        const VelmoraDecodeSink sink{run.get(), &Run::onDuration, &Run::onBins, &Run::onProgress, &Run::onCancelled};
        const int result = decode ? decode(file.constData(), startSeconds, &sink) : VELMORA_DECODE_FAILED;
        const DecodeEnd end = decode ? endOf(result) : DecodeEnd::NoModule;
        run->post();
        const quint64 g = run->generation;
        run->toOwner([g, end](WaveformDecoding* target) {
            if (g != target->generation_)
                return;
            target->run_.reset();
            emit target->finished(end);
        });
        LiveRuns& runs = liveRuns();
        const std::lock_guard lock(runs.mutex);
        --runs.count;
        runs.ended.notify_all();
    }).detach();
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
