#pragma once
#include "waveform/levelbin.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

namespace velmora {

// How one decode ended.
enum class DecodeEnd {
    Completed, // every bin of the file was sent
    NoAudio, // the file opened but has no audio stream
    Failed, // not a local media file, refused or unreadable
    Cancelled, // cancel(), or start() of another file
    NoModule, // the decoder module is missing or cannot be loaded
};

// Whether the decoder module can be loaded; if not, `why` tells the reason
// (for a message to the user). Loads it on the first call.
bool waveformDecoderAvailable(QString* why = nullptr);

// Waits until every decode has ended, cancelled ones included, or `timeoutMs`
// has passed; true when none runs any more. For the program's exit: a
// cancelled decode finishes on its own thread, and FFmpeg may take a while
// to notice (a long MP4 header is parsed without looking at the cancel).
bool waitForWaveformDecoders(int timeoutMs);

// Where the program looks for the decoder module, first match wins: next to
// the executable, then in the install's module folder.
QStringList waveformDecoderCandidates();

// One decode of one file: the 10 ms bins of its sound, mixed to mono, from
// the given position to the end first, then from 0 to there. The work runs
// on a thread of its own; the signals are emitted in the thread this object
// lives in, and never after cancel() or the object's end. Neither cancel()
// nor the object's end waits for that thread: a cancelled run finishes by
// itself and what it still sends is dropped.
class WaveformDecoding : public QObject {
    Q_OBJECT
public:
    explicit WaveformDecoding(QObject* parent = nullptr);
    ~WaveformDecoding() override; // cancels, without a signal

    // Cancels a running decode first. `path` is the absolute path of a local file.
    void start(const QString& path, double startSeconds);
    // Tells the work to stop and returns at once; finished(Cancelled) if one
    // was running.
    void cancel();
    bool isRunning() const { return run_ != nullptr; }

signals:
    void durationKnown(double seconds);
    // Bins firstBin .. firstBin + bins.size() - 1 (bin n covers n * 10 ms on
    // the player's clock). A bin may come again later, complete; the later holds.
    void binsReady(qint64 firstBin, QVector<velmora::LevelBin> bins);
    void progress(double doneFraction);
    void finished(velmora::DecodeEnd end);

private:
    struct Run;
    void stopRun();
    void deliver(quint64 generation, qint64 firstBin, QVector<LevelBin> bins, double fraction);

    std::shared_ptr<Run> run_;
    quint64 generation_ = 0;
};

} // namespace velmora
