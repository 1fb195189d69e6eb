#pragma once
#include "formats/srtencoding.h"
#include "formats/subtitleformat.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace velmora {

// A file type of the subtitle save dialogs: a format, and for SRT the code
// page too, since the SRT saves have always chosen it there.
struct SubtitleSaveType {
    SubtitleFormat format;
    std::optional<SrtEncoding> srtEncoding; // SRT only
    QString filter; // "SRT字幕文件 GBK (*.srt)"
    QString extension; // ".srt", added to a name typed without one
};

// SRT in GBK, SRT in UTF-8, then every other format in the registry's order.
const std::vector<SubtitleSaveType>& subtitleSaveTypes();
// The dialogs' filter of those types, entry i being subtitleSaveTypes()[i].
QString subtitleSaveTypesFilter();
// The entry for `format`; for SRT the one of `srt`.
int subtitleSaveTypeIndex(SubtitleFormat format, SrtEncoding srt = SrtEncoding::Gbk);
// The type a save dialog's answer means: the extension typed decides the
// format (the chosen type kept when it is of that format; SRT in `srt` when
// another was chosen), else the type chosen; out of range: SRT in `srt`.
int subtitleSaveTypeOf(const QString& fileName, int fileType, SrtEncoding srt = SrtEncoding::Gbk);
// `name` with the type's extension when it was typed without one.
QString withSaveTypeExtension(const QString& name, int type);

// A workflow's SRT text (`srt`, as the SRT save would write it) as `format`,
// with what it loses. `options.encoding` unset: the format's default.
struct ConvertedSubtitle {
    QByteArray bytes;
    QStringList losses;
};
ConvertedSubtitle convertedSrt(const QByteArray& srt, SubtitleFormat format, const SubtitleWriteOptions& options);

} // namespace velmora
