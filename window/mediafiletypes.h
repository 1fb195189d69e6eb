#pragma once
#include <QString>

namespace velmora {

// The media open dialogs: the common audio and video files first, then all
// files (a file of another kind may still play).
inline const QString kMediaPatterns = QStringLiteral("*.mp4 *.mkv *.avi *.mov *.webm *.flv *.wmv *.mpg *.ts *.m4v "
                                                     "*.mp3 *.wav *.flac *.m4a *.aac *.ogg *.opus *.wma *.ape");

inline QString mediaFileTypes(const QString& description)
{
    QString patterns = kMediaPatterns;
    patterns.replace(QLatin1Char(' '), QLatin1Char(';'));
    return description + QStringLiteral(" (") + kMediaPatterns + QStringLiteral(")|") + patterns +
           QStringLiteral("|所有文件 (*)|*");
}

// The timing form's dialog; the dictation's keeps its own name for the type.
inline const QString kMediaFileTypes = mediaFileTypes(QStringLiteral("音、视频文件"));
inline const QString kDictationMediaFileTypes = mediaFileTypes(QStringLiteral("音频文件"));

} // namespace velmora
