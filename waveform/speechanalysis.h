// The speech stretches of a decoded file, found off the GUI thread.
#pragma once
#include "waveform/speech.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace velmora {

class PeakStore;
class Settings;

namespace speech {

// The user's values from Velmora.ini (group "speech"), each within sane
// bounds; a value that is missing or not a number reads as its default.
Params paramsFrom(const Settings& settings);

// Keys in Velmora.ini.
inline const QString kLeastPauseKey = QStringLiteral("speech/leastPauseMs");
inline const QString kLeastSpeechKey = QStringLiteral("speech/leastSpeechMs");
inline const QString kRunOnKey = QStringLiteral("speech/runOnMs");
inline const QString kLeastGapKey = QStringLiteral("speech/leastGapMs");

} // namespace speech

// Finds the stretches of one media file's levels on a pool thread. The
// result of the last file is kept: the same file with the same values is
// not analysed again. Signals come in the object's thread, never after
// cancel() or its end; neither waits for the work, which stops soon after.
class SpeechAnalysis final : public QObject {
    Q_OBJECT
public:
    explicit SpeechAnalysis(QObject* parent = nullptr);
    ~SpeechAnalysis() override; // cancels, without a signal

    // Analyses `store` (the decoded levels of `media`, copied here) with
    // `params`; cancels a running analysis first. When `media` was the last
    // file analysed with the same values, finished() comes from the kept
    // result, on the next turn of the event loop.
    void start(const QString& media, const PeakStore& store, const speech::Params& params);
    void cancel();
    bool isRunning() const { return run_ != nullptr; }

    // The kept result, and the file it belongs to (empty: none).
    const std::vector<speech::Stretch>& stretches() const { return stretches_; }
    QString analysedMedia() const { return media_; }

signals:
    void finished();

private:
    struct Run;
    void stopRun();

    std::shared_ptr<Run> run_;
    quint64 generation_ = 0;
    QString media_;
    speech::Params params_;
    std::vector<speech::Stretch> stretches_;
};

} // namespace velmora
