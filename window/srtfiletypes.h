#pragma once
#include "formats/srtencoding.h"

#include <QString>
#include <QStringList>

namespace velmora {

// The SRT save dialogs offer the code page as the file type; entry i of the
// filter is entry i of the encoding choice on the dictation's last step.
inline const QString kSrtFileTypes = QStringLiteral("SRT字幕文件 GBK (*.srt)|*.srt|SRT字幕文件 UTF-8 (*.srt)|*.srt");
inline const QStringList kSrtEncodingNames{QStringLiteral("GBK"), QStringLiteral("UTF-8")};

inline int srtFileType(SrtEncoding encoding) { return encoding == SrtEncoding::Utf8 ? 1 : 0; }
inline SrtEncoding srtEncodingOfType(int fileType) { return fileType == 1 ? SrtEncoding::Utf8 : SrtEncoding::Gbk; }

} // namespace velmora
