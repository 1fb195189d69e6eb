/*
 * Builds, once, the list of file types the subtitle save dialogs offer from the format registry,
 * and maps dialog answers onto it. Formats come in the registry's order; SRT yields two entries,
 * GBK then UTF-8, each filter naming its code page, every other format one. The filter string
 * joins the entries' filters in list order, so an index a dialog returns indexes
 * subtitleSaveTypes(). convertedSrt parses SRT bytes and writes them as another format with its
 * losses.
 */
#include "formats/savetypes.h"

#include "formats/savenames.h"
#include "formats/srtreader.h"

namespace velmora {

const std::vector<SubtitleSaveType>& subtitleSaveTypes()
{
    // Built on the first call and reused unchanged afterwards.
    static const std::vector<SubtitleSaveType> types = [] {
        std::vector<SubtitleSaveType> out;
        for (const SubtitleFormatInfo& info : subtitleFormats()) {
            // The first extension is the one added to names; the pattern covers all of them:
            // extensions {"a", "b"} give ".a" and "*.a;*.b".
            const QString extension = QLatin1Char('.') + info.extensions.front();
            const QString patterns = QStringLiteral("*.") + info.extensions.join(QStringLiteral(";*."));
            if (info.format != SubtitleFormat::Srt) {
                out.push_back({info.format, std::nullopt, info.filter + QLatin1Char('|') + patterns, extension});
                continue;
            }
            for (const auto& [encoding, name] : {std::pair{SrtEncoding::Gbk, QStringLiteral("GBK")},
                                                 std::pair{SrtEncoding::Utf8, QStringLiteral("UTF-8")}}) {
                // "SRT字幕文件 (*.srt)" with the code page before the pattern.
                QString filter = info.filter;
                // The code page goes in before " (": "SRT字幕文件 (*.srt)" becomes "SRT字幕文件 GBK
                // (*.srt)".
                filter.insert(filter.indexOf(QLatin1String(" (")), QLatin1Char(' ') + name);
                out.push_back({info.format, encoding, filter + QLatin1Char('|') + patterns, extension});
            }
        }
        return out;
    }();
    return types;
}

QString subtitleSaveTypesFilter()
{
    QStringList parts;
    for (const SubtitleSaveType& type : subtitleSaveTypes())
        parts << type.filter;
    return parts.join(QLatin1Char('|'));
}

int subtitleSaveTypeIndex(SubtitleFormat format, SrtEncoding srt)
{
    const std::vector<SubtitleSaveType>& types = subtitleSaveTypes();
    for (size_t i = 0; i < types.size(); ++i) {
        // An entry without a code page matches any `srt`, so a non-SRT format gets its first
        // entry.
        if (types[i].format == format && (!types[i].srtEncoding || *types[i].srtEncoding == srt))
            return int(i);
    }
    // No entry of that format: the first entry.
    return 0;
}

int subtitleSaveTypeOf(const QString& fileName, int fileType, SrtEncoding srt)
{
    const std::vector<SubtitleSaveType>& types = subtitleSaveTypes();
    // A fileType out of range counts as SRT in `srt`.
    const int chosen =
        fileType >= 0 && size_t(fileType) < types.size() ? fileType : subtitleSaveTypeIndex(SubtitleFormat::Srt, srt);
    const SubtitleFormatInfo* typed = subtitleFormatForPath(fileName);
    // No known extension typed, or one of the chosen type's format: the choice stands, its SRT
    // code page included; otherwise the typed format, with `srt` picking the code page.
    if (!typed || typed->format == types[size_t(chosen)].format)
        return chosen;
    return subtitleSaveTypeIndex(typed->format, srt);
}

QString withSaveTypeExtension(const QString& name, int type)
{
    const std::vector<SubtitleSaveType>& types = subtitleSaveTypes();
    // Out of range falls back to the first entry.
    const size_t k = type >= 0 && size_t(type) < types.size() ? size_t(type) : 0;
    return withDefaultExtension(name, types[k].extension);
}

ConvertedSubtitle convertedSrt(const QByteArray& srt, SubtitleFormat format, const SubtitleWriteOptions& options)
{
    // Only the parsed document goes into the file written; nothing else the parse returns is used
    // here.
    SrtReadResult read = parseSrt(srt);
    SubtitleFile file;
    file.document = std::move(read.document);
    return {writeSubtitle(format, file, options), subtitleLosses(format, file, options)};
}

} // namespace velmora
