#pragma once
#include "formats/srtencoding.h"
#include "platform/lastfolders.h"

#include <QSettings>
#include <QString>

namespace velmora {

// The SRT file last saved or reviewed, and the media it was made on: the
// review starts there.
inline const QString kLastSrtKey = QStringLiteral("review/lastSrt");
inline const QString kLastSrtMediaKey = QStringLiteral("review/lastMedia");

// The user's choices that outlive a run.
class Settings {
public:
    virtual ~Settings() = default;

    // The code page of the SRT files the user saves; GBK until chosen.
    virtual SrtEncoding srtEncoding() const = 0;
    virtual void setSrtEncoding(SrtEncoding encoding) = 0;

    // The waveform under the marking forms; off until chosen.
    virtual bool showWaveform() const = 0;
    virtual void setShowWaveform(bool on) = 0;

    // Marks move to the nearest start or end of speech; off until chosen.
    virtual bool snapToSpeech() const = 0;
    virtual void setSnapToSpeech(bool on) = 0;

    // Any other choice, by key ("review/limits"); `fallback` when unset.
    virtual QVariant value(const QString& key, const QVariant& fallback = {}) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
};

// The shortest sentence the dictation takes, in seconds: 0.3 until set, and
// when the value is not a number of 0 or more.
inline const QString kDictationMinDurationKey = QStringLiteral("dictation/minDurationSeconds");
inline constexpr double kDictationMinDurationDefault = 0.3;
double dictationMinDuration(const Settings& settings);

// One INI file in the user's configuration folder
// ($XDG_CONFIG_HOME/Velmora/Velmora.ini on Linux). A value that is missing
// or not understood reads as its default.
class IniSettings final : public Settings {
public:
    IniSettings();

    SrtEncoding srtEncoding() const override;
    void setSrtEncoding(SrtEncoding encoding) override;
    bool showWaveform() const override;
    void setShowWaveform(bool on) override;
    bool snapToSpeech() const override;
    void setSnapToSpeech(bool on) override;
    QVariant value(const QString& key, const QVariant& fallback = {}) const override;
    void setValue(const QString& key, const QVariant& value) override { set(key, value); }

    // The folders the dialogs last chose from, kept from one run to the next
    // (so a resume after a restart starts where the last progress file lay);
    // a folder that is gone reads as none.
    LastFolders lastFolders() const;
    void setLastFolders(const LastFolders& folders);

    // The file the values live in.
    QString fileName() const { return store_.fileName(); }

private:
    bool flag(const QString& key) const;
    void set(const QString& key, const QVariant& value);

    QSettings store_;
};

} // namespace velmora
