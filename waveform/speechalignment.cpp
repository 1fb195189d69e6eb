#include "waveform/speechalignment.h"

#include <QThreadPool>

#include <mutex>

namespace velmora {

struct SpeechAlignment::Run {
    // The object, until it cancels this run or ends: the work posts to it
    // only under the lock, so never to an object that has gone.
    std::mutex ownerMutex;
    SpeechAlignment* owner = nullptr;

    void disown()
    {
        const std::lock_guard lock(ownerMutex);
        owner = nullptr;
    }
};

SpeechAlignment::SpeechAlignment(QObject* parent) : QObject(parent) {}

SpeechAlignment::~SpeechAlignment() { cancel(); }

void SpeechAlignment::cancel()
{
    if (run_)
        run_->disown();
    run_.reset();
}

void SpeechAlignment::start(const QStringList& lines, const std::vector<speech::Stretch>& stretches, double from,
                            const speech::Params& params)
{
    cancel();
    run_ = std::make_shared<Run>();
    run_->owner = this;
    QThreadPool::globalInstance()->start([run = run_, lines, stretches, from, params] {
        std::vector<speech::Placed> placed = speech::align(lines, stretches, from, params);
        const std::lock_guard lock(run->ownerMutex);
        SpeechAlignment* target = run->owner;
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target,
            [target, run, placed = std::move(placed)] {
                // A later start() or cancel() replaced this run.
                if (target->run_ != run)
                    return;
                target->run_.reset();
                emit target->finished(placed);
            },
            Qt::QueuedConnection);
    });
}

} // namespace velmora
