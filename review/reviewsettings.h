#pragma once
#include "formats/srtrules.h"
#include "platform/settings.h"

namespace velmora {

// The review form's strip is shown by default and remembered on its own;
// the snap switch and everything else are the marking forms'.
class ReviewStripSettings final : public Settings {
public:
    explicit ReviewStripSettings(Settings& base) : base_(base) {}
    SrtEncoding srtEncoding() const override { return base_.srtEncoding(); }
    void setSrtEncoding(SrtEncoding e) override { base_.setSrtEncoding(e); }
    bool showWaveform() const override;
    void setShowWaveform(bool on) override;
    bool snapToSpeech() const override { return base_.snapToSpeech(); }
    void setSnapToSpeech(bool on) override { base_.setSnapToSpeech(on); }
    QVariant value(const QString& key, const QVariant& fallback) const override { return base_.value(key, fallback); }
    void setValue(const QString& key, const QVariant& value) override { base_.setValue(key, value); }

private:
    Settings& base_;
};

// The limits of a preset, with any figures the settings file holds for it.
ReviewLimits limitsWithSettings(const ReviewLimits& preset, int index, const Settings& settings);

} // namespace velmora
