#pragma once
#include "waveform/peakstore.h"
#include "waveform/speechanalysis.h"
#include "waveform/waveformdecoding.h"
#include "waveform/waveformstrip.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace velmora {

class MediaPlayer;
class Settings;

// The sound of a marking form's media: decoded in the background while the
// strip is shown or marks snap to speech, and drawn in a strip across the
// bottom of the form, under its designed controls. The form keeps its
// designed layout above the strip: showing the strip grows the form by the
// strip's height, hiding it gives the height back.
class WaveformPanel final : public QObject {
    Q_OBJECT
public:
    static constexpr int kStripHeight = WaveformStrip::kDefaultHeight;

    // Makes the (hidden) strip on `form`, following `player`, whose position a
    // click on the strip sets; `settings` remembers both switches.
    WaveformPanel(QWidget& form, MediaPlayer& player, Settings& settings);
    ~WaveformPanel() override;

    WaveformStrip* strip() const { return strip_; }
    const PeakStore& store() const { return store_; }

    // Shows or hides the strip and remembers the choice.
    void setShown(bool on);
    bool isShown() const { return shown_; }
    // Turns snapping on or off and remembers the choice.
    void setSnapping(bool on);
    bool isSnapping() const { return snapping_; }
    // Applies the remembered switches (the form's check boxes show them).
    void restore();
    // The form needs the speech stretches whatever the switches say: the
    // media is decoded even with the strip hidden and snapping off.
    void setFindingSpeech(bool on);

    // The media now in the player (empty: none): the work on the previous
    // one stops, and decoding starts at `startSeconds` if anything needs it.
    void setMedia(const QString& path, double startSeconds = 0);
    QString media() const { return media_; }
    // Stops decoding for good (the form is closing).
    void cancel();
    bool isDecoding() const { return decoding_ && decoding_->isRunning(); }

    // Where the strip goes; the form calls it from its resize handling.
    void placeStrip();

    // A mark taken by key moved to the nearest edge of speech: nothing when
    // snapping is off, or no edge lies near enough in what has been decoded.
    std::optional<double> snapStart(double keyTime, double previousEnd) const;
    std::optional<double> snapEnd(double keyTime, double start) const;

    // The speech stretches of the media, found after each complete decode
    // off the GUI thread with the values in the settings; nothing until then.
    // Kept for the last media analysed: the same file opened again has them
    // at once.
    const std::vector<speech::Stretch>* stretches() const;

signals:
    // The stretches of the current media are there.
    void stretchesFound();
    // An edge of the looped stretch dragged to a new time.
    void edgeDragged(velmora::WaveformStrip::Edge edge, double seconds);
    // The decode of the current media ended (tests and the strip's owner).
    void decodeFinished(velmora::DecodeEnd end);

private:
    bool needsLevels() const { return shown_ || snapping_ || findingSpeech_; }
    void startIfNeeded(double startSeconds);
    void applyShown(bool on);
    void applySnapping(bool on);
    void playerChanged();
    void findStretches();

    QPointer<QWidget> form_;
    MediaPlayer& player_;
    Settings& settings_;
    QPointer<WaveformStrip> strip_;
    WaveformDecoding* decoding_ = nullptr;
    SpeechAnalysis* speech_ = nullptr;
    PeakStore store_;
    QString media_;
    // The media whose decode has started (its levels are or will be in the store).
    QString decoded_;
    bool shown_ = false;
    bool snapping_ = false;
    bool findingSpeech_ = false;
};

} // namespace velmora
