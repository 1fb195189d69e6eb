/*
 * Reads the speech values from settings, each clamped to bounds, and runs findStretches on a pool
 * thread over a copy of the store's levels. Each start() first stops the previous run: it bumps
 * generation_ and disowns the old Run, whose cancelled flag ends the search. A request for the
 * same file with the same values is answered from the kept stretches. Results are posted under the
 * Run's lock and dropped on arrival unless generation_ still matches.
 */
#include "waveform/speechanalysis.h"

#include "platform/settings.h"
#include "waveform/peakstore.h"

#include <QThreadPool>

#include <algorithm>
#include <mutex>

namespace velmora {

namespace speech {

Params paramsFrom(const Settings& settings)
{
    Params p;
    // A missing key reads as the fallback, a value that is not a number keeps the fallback, and a
    // number out of range is clamped: leastPauseMs 50 becomes 100.
    const auto read = [&settings](const QString& key, int fallback, int least, int most) {
        bool ok = false;
        const int v = settings.value(key, fallback).toInt(&ok);
        return ok ? std::clamp(v, least, most) : fallback;
    };
    p.leastPauseMs = read(kLeastPauseKey, p.leastPauseMs, 100, 5000);
    p.leastSpeechMs = read(kLeastSpeechKey, p.leastSpeechMs, 50, 5000);
    p.runOnMs = read(kRunOnKey, p.runOnMs, 0, 2000);
    p.leastGapMs = read(kLeastGapKey, p.leastGapMs, 0, 1000);
    return p;
}

} // namespace speech

namespace {

bool sameParams(const speech::Params& a, const speech::Params& b)
{
    return a.leastPauseMs == b.leastPauseMs && a.leastSpeechMs == b.leastSpeechMs && a.runOnMs == b.runOnMs &&
           a.leastGapMs == b.leastGapMs;
}

} // namespace

struct SpeechAnalysis::Run {
    // The object, until it cancels this run or ends: the work posts to it
    // only under the lock, so never to an object that has gone.
    std::mutex ownerMutex;
    SpeechAnalysis* owner = nullptr;
    std::atomic<bool> cancelled{false};

    void disown()
    {
        const std::lock_guard lock(ownerMutex);
        owner = nullptr;
        cancelled = true;
    }
};

SpeechAnalysis::SpeechAnalysis(QObject* parent) : QObject(parent) {}

SpeechAnalysis::~SpeechAnalysis() { stopRun(); }

void SpeechAnalysis::stopRun()
{
    // Any result the old run has already queued now carries a stale generation and is dropped on
    // arrival.
    ++generation_;
    if (run_)
        run_->disown();
    run_.reset();
}

void SpeechAnalysis::cancel() { stopRun(); }

void SpeechAnalysis::start(const QString& media, const PeakStore& store, const speech::Params& params)
{
    stopRun();
    const quint64 g = generation_;
    // An empty media name never counts as a match, so it is always analysed again.
    if (!media.isEmpty() && media == media_ && sameParams(params, params_)) {
        QMetaObject::invokeMethod(
            this,
            [this, g] {
                // A start() or cancel() made before this event arrives bumps generation_ and
                // silences it.
                if (g == generation_)
                    emit finished();
            },
            Qt::QueuedConnection);
        return;
    }
    // Cleared up front, so a run cancelled midway leaves no kept result, and the same file is
    // analysed again next time.
    media_.clear();
    stretches_.clear();
    run_ = std::make_shared<Run>();
    run_->owner = this;
    // The copy is the GUI thread's share: about 1.4 MB for an hour.
    std::vector<float> levels = store.levelsDb(0, store.binCount());
    QThreadPool::globalInstance()->start([run = run_, levels = std::move(levels), params, media, g] {
        auto found = speech::findStretches(levels, params, &run->cancelled);
        // Empty only when the cancelled flag stopped the search; nothing is posted then.
        if (!found)
            return;
        const std::lock_guard lock(run->ownerMutex);
        if (!run->owner)
            return;
        SpeechAnalysis* target = run->owner;
        QMetaObject::invokeMethod(
            target,
            [target, g, params, media, found = std::move(*found)]() mutable {
                if (g != target->generation_)
                    return;
                target->run_.reset();
                target->media_ = media;
                target->params_ = params;
                target->stretches_ = std::move(found);
                emit target->finished();
            },
            Qt::QueuedConnection);
    });
}

} // namespace velmora
