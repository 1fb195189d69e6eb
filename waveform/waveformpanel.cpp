/*
 * Connects a marking form, the media player and the settings to a waveform strip along the form's
 * bottom edge. The constructor makes the hidden strip, gives it the player's clock, and turns the
 * strip's seek requests into player positions. Decoding into the shared peak store starts in
 * startIfNeeded, and only while the strip is shown, snapping is on or speech is wanted. It starts
 * at most once per media, because decoded_ records which media has started. A completed decode
 * starts speech analysis, whose result stretches() returns, and snapStart and snapEnd read the
 * same store.
 */
#include "waveform/waveformpanel.h"

#include "platform/mediaplayer.h"
#include "platform/settings.h"
#include "waveform/snap.h"
#include "window/layout.h"

#include <QWidget>

namespace velmora {

WaveformPanel::WaveformPanel(QWidget& form, MediaPlayer& player, Settings& settings)
    : QObject(&form), form_(&form), player_(player), settings_(settings)
{
    strip_ = new WaveformStrip(&form);
    strip_->setObjectName(QStringLiteral("Waveform"));
    keepOutOfLayout(strip_);
    strip_->setStore(&store_);
    strip_->hide();
    // The lambda holds a reference to the player, so the player has to stay alive as long as the
    // strip can paint.
    strip_->setClock([&player] { return player.currentPosition(); });
    connect(strip_, &WaveformStrip::seekRequested, this,
            [this](double seconds) { player_.setCurrentPosition(seconds); });
    connect(strip_, &WaveformStrip::edgeDragged, this, &WaveformPanel::edgeDragged);
    connect(&player.notifier(), &PlayerNotifier::changed, this, &WaveformPanel::playerChanged);
}

WaveformPanel::~WaveformPanel()
{
    // cancel sets decoded_ so that nothing restarts. The strip is a child of the form and may
    // outlive the panel, so it must stop reading the store that dies with the panel.
    cancel();
    if (strip_)
        strip_->setStore(nullptr);
}

void WaveformPanel::playerChanged()
{
    // strip_ is a QPointer: it is null once the form has deleted the strip.
    if (!strip_)
        return;
    strip_->setPlaying(player_.state() == PlaybackState::Playing);
    strip_->setPosition(player_.currentPosition());
}

void WaveformPanel::setShown(bool on)
{
    settings_.setShowWaveform(on);
    applyShown(on);
}

void WaveformPanel::setSnapping(bool on)
{
    settings_.setSnapToSpeech(on);
    applySnapping(on);
}

void WaveformPanel::restore()
{
    applyShown(settings_.showWaveform());
    applySnapping(settings_.snapToSpeech());
}

void WaveformPanel::applyShown(bool on)
{
    // Calls that change nothing return here, so a repeated show never grows the form a second
    // time.
    if (on == shown_ || !form_ || !strip_)
        return;
    shown_ = on;
    // The designed controls keep their rectangles: the layout works on the
    // height above the strip, and the form grows or shrinks by the strip.
    setReservedBottom(form_, on ? kStripHeight : 0);
    const QSize before = form_->size();
    // The strip's height comes on top of the designed controls' least height
    // (a raised least height may grow the form at once: `before` is read first).
    if (form_->minimumHeight() > 0)
        form_->setMinimumHeight(form_->minimumHeight() + (on ? kStripHeight : -kStripHeight));
    // A maximized or full-screen window keeps its size, so there the strip takes its height from
    // the designed controls instead.
    const bool sized = !(form_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    if (sized)
        form_->resize(before.width(), before.height() + (on ? kStripHeight : -kStripHeight));
    // When the size did not change, no resize took place to drive the form's own handling, so
    // ResizeControls is called directly.
    if (form_->size() == before)
        ResizeControls(form_);
    strip_->setVisible(on);
    placeStrip();
    // Showing the strip may be the first need for levels of the current media.
    startIfNeeded(player_.currentPosition());
}

void WaveformPanel::applySnapping(bool on)
{
    snapping_ = on;
    startIfNeeded(player_.currentPosition());
}

void WaveformPanel::setFindingSpeech(bool on)
{
    findingSpeech_ = on;
    startIfNeeded(player_.currentPosition());
}

void WaveformPanel::setMedia(const QString& path, double startSeconds)
{
    // Work on the old media stops before its levels are dropped from the store.
    if (decoding_)
        decoding_->cancel();
    if (speech_)
        speech_->cancel();
    media_ = path;
    decoded_.clear();
    store_.clear();
    if (strip_) {
        strip_->setNoAudio(false);
        strip_->setModuleMissing(false);
        strip_->setDecoding(false);
        strip_->setDuration(0);
        strip_->setPosition(startSeconds);
        strip_->update();
    }
    startIfNeeded(startSeconds);
}

void WaveformPanel::startIfNeeded(double startSeconds)
{
    // Nothing starts with the strip hidden, snapping off and no speech wanted, with no media, or
    // when this media's decode has already started.
    if (!needsLevels() || media_.isEmpty() || decoded_ == media_)
        return;
    if (!decoding_) {
        // Made at first need: the decoder module loads only then.
        decoding_ = new WaveformDecoding(this);
        connect(decoding_, &WaveformDecoding::durationKnown, this, [this](double seconds) {
            store_.setDuration(seconds);
            if (strip_)
                strip_->setDuration(seconds);
        });
        connect(decoding_, &WaveformDecoding::binsReady, this, [this](qint64 firstBin, const QVector<LevelBin>& bins) {
            store_.addBins(firstBin, bins);
            if (strip_)
                strip_->binsArrived(firstBin, bins.size());
        });
        connect(decoding_, &WaveformDecoding::finished, this, [this](DecodeEnd end) {
            if (strip_) {
                strip_->setDecoding(false);
                strip_->setNoAudio(end == DecodeEnd::NoAudio);
                strip_->setModuleMissing(end == DecodeEnd::NoModule);
            }
            // Only a complete decode leads to speech analysis. NoAudio and NoModule only set the
            // strip's notices.
            if (end == DecodeEnd::Completed)
                findStretches();
            emit decodeFinished(end);
        });
    }
    // decoded_ is set before the start, so later calls for the same media return early.
    decoded_ = media_;
    if (strip_)
        strip_->setDecoding(true);
    // A negative start position is clamped to 0.
    decoding_->start(media_, qMax(0.0, startSeconds));
}

void WaveformPanel::findStretches()
{
    if (!speech_) {
        speech_ = new SpeechAnalysis(this);
        connect(speech_, &SpeechAnalysis::finished, this, [this] {
            if (stretches())
                emit stretchesFound();
        });
    }
    // The analysis parameters are read from the settings at each start, so changed settings apply
    // to the next decode.
    speech_->start(media_, store_, speech::paramsFrom(settings_));
}

const std::vector<speech::Stretch>* WaveformPanel::stretches() const
{
    // While the analysis runs, or when its result belongs to other media, the caller gets null
    // rather than stale stretches.
    if (!speech_ || media_.isEmpty() || speech_->isRunning() || speech_->analysedMedia() != media_)
        return nullptr;
    return &speech_->stretches();
}

void WaveformPanel::cancel()
{
    if (decoding_)
        decoding_->cancel();
    if (speech_)
        speech_->cancel();
    // Nothing starts again for this media.
    decoded_ = media_;
}

void WaveformPanel::placeStrip()
{
    if (!form_ || !strip_ || !shown_)
        return;
    // Full width at the bottom. For example, an 800×600 form puts the strip at y = 600 −
    // kStripHeight.
    strip_->setGeometry(0, form_->height() - kStripHeight, form_->width(), kStripHeight);
}

std::optional<double> WaveformPanel::snapStart(double keyTime, double previousEnd) const
{
    // With snapping off the store is not consulted at all.
    if (!snapping_)
        return std::nullopt;
    return snap::snapStart(store_, keyTime, previousEnd);
}

std::optional<double> WaveformPanel::snapEnd(double keyTime, double start) const
{
    if (!snapping_)
        return std::nullopt;
    return snap::snapEnd(store_, keyTime, start);
}

} // namespace velmora
