/*
 * Reads and writes the user's choices through one QSettings INI store, turning each stored string
 * into a typed value and falling back to a default when the value is missing or not understood.
 * The typed setters and setValue go through set, which syncs the file at once. The last-chosen
 * folders are read back only while they still name a directory, and only the non-empty ones are
 * saved. dictationMinDuration works on any Settings through its generic value lookup.
 */
#include "platform/settings.h"

#include <QFileInfo>

#include <cmath>

namespace velmora {

namespace {

const QString kSrtEncodingKey = QStringLiteral("srt/encoding");
const QString kShowWaveformKey = QStringLiteral("waveform/show");
const QString kSnapToSpeechKey = QStringLiteral("waveform/snapToSpeech");

const QString kMediaFolderKey = QStringLiteral("folders/media");
const QString kTextFolderKey = QStringLiteral("folders/import");
const QString kProgressFolderKey = QStringLiteral("folders/resume");

const QString kGbkName = QStringLiteral("GBK");
const QString kUtf8Name = QStringLiteral("UTF-8");

} // namespace

double dictationMinDuration(const Settings& settings)
{
    bool ok = false;
    const double seconds = settings.value(kDictationMinDurationKey).toDouble(&ok);
    // A day at most: the figure becomes milliseconds.
    return ok && seconds >= 0 && seconds <= 86400 ? seconds : kDictationMinDurationDefault;
}

// Organisation and application name together decide the path of the INI file under the user's
// configuration folder.
IniSettings::IniSettings()
    : store_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"), QStringLiteral("Velmora"))
{}

// Any value other than "UTF-8" in some letter case reads as GBK, an unset key included. For
// example, "utf-8" gives Utf8, while "GB18030" or "utf8" gives Gbk.
SrtEncoding IniSettings::srtEncoding() const
{
    return store_.value(kSrtEncodingKey).toString().compare(kUtf8Name, Qt::CaseInsensitive) == 0 ? SrtEncoding::Utf8
                                                                                                 : SrtEncoding::Gbk;
}

void IniSettings::setSrtEncoding(SrtEncoding encoding)
{
    set(kSrtEncodingKey, encoding == SrtEncoding::Utf8 ? kUtf8Name : kGbkName);
}

bool IniSettings::showWaveform() const { return flag(kShowWaveformKey); }

void IniSettings::setShowWaveform(bool on) { set(kShowWaveformKey, on); }

bool IniSettings::snapToSpeech() const { return flag(kSnapToSpeechKey); }

void IniSettings::setSnapToSpeech(bool on) { set(kSnapToSpeechKey, on); }

QVariant IniSettings::value(const QString& key, const QVariant& fallback) const { return store_.value(key, fallback); }

LastFolders IniSettings::lastFolders() const
{
    const auto folder = [this](const QString& key) {
        const QString path = store_.value(key).toString();
        // An unset key gives an empty path. A path that now names a file or nothing also comes
        // back empty, so a dialog never starts in a vanished folder.
        return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
    };
    return {folder(kMediaFolderKey), folder(kTextFolderKey), folder(kProgressFolderKey)};
}

void IniSettings::setLastFolders(const LastFolders& folders)
{
    // Only what was chosen: an empty folder leaves the stored one.
    if (!folders.media.isEmpty())
        store_.setValue(kMediaFolderKey, folders.media);
    if (!folders.textFile.isEmpty())
        store_.setValue(kTextFolderKey, folders.textFile);
    if (!folders.progress.isEmpty())
        store_.setValue(kProgressFolderKey, folders.progress);
    // One sync after all three writes puts them in the file together, even though this method
    // bypasses set.
    store_.sync();
}

bool IniSettings::flag(const QString& key) const
{
    // Only a clear "true" turns a choice on; anything else is the default.
    return store_.value(key).toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Takes any QVariant, so a bool is stored as Qt writes it, which flag later reads back as "true".
void IniSettings::set(const QString& key, const QVariant& value)
{
    store_.setValue(key, value);
    // Written at once: a choice must not wait for a clean end of the program.
    store_.sync();
}

} // namespace velmora
