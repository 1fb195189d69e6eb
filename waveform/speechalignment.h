// The alignment of lines to speech stretches, run off the GUI thread.
#pragma once
#include "waveform/speech.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace velmora {

// Aligns on a pool thread: an hour of lines takes a good part of a second.
// isRunning() holds from start() until finished() is delivered (or cancel()),
// so a form can keep its button off for exactly that long. finished() comes
// in the object's thread, never after cancel() or the object's end.
class SpeechAlignment final : public QObject {
    Q_OBJECT
public:
    explicit SpeechAlignment(QObject* parent = nullptr);
    ~SpeechAlignment() override; // cancels, without a signal

    // Cancels a running alignment first.
    void start(const QStringList& lines, const std::vector<speech::Stretch>& stretches, double from,
               const speech::Params& params);
    void cancel();
    bool isRunning() const { return run_ != nullptr; }

signals:
    void finished(const std::vector<velmora::speech::Placed>& placed);

private:
    struct Run;
    std::shared_ptr<Run> run_;
};

} // namespace velmora
