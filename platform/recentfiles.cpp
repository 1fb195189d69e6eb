/*
 * Keeps the recent subtitles in settings as two parallel lists, paths and media, matched by index;
 * recentFiles filters out vanished files and rememberSubtitleFile rebuilds both lists from it.
 */
#include "platform/recentfiles.h"

#include <QFileInfo>
#include <QStringList>

namespace velmora {

std::vector<RecentFile> recentFiles(const Settings& settings)
{
    const QStringList paths = settings.value(kRecentFilesKey).toStringList();
    const QStringList media = settings.value(kRecentMediaKey).toStringList();
    std::vector<RecentFile> out;
    for (qsizetype i = 0; i < paths.size() && out.size() < size_t(kRecentFilesMax); ++i) {
        if (paths[i].isEmpty() || !QFileInfo(paths[i]).isFile())
            continue;
        // The media list may be shorter than paths: value(i) then gives an empty string.
        out.push_back({paths[i], media.value(i)});
    }
    return out;
}

void rememberSubtitleFile(Settings& settings, const QString& path, const QString& media)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    settings.setValue(kLastSrtKey, absolute);
    settings.setValue(kLastSrtMediaKey, media);
    QStringList paths{absolute}, medias{media};
    for (const RecentFile& f : recentFiles(settings)) {
        if (paths.size() >= kRecentFilesMax)
            break;
        // A file already listed, say third, moves to first: its old entry is skipped so it never
        // appears twice.
        if (f.path == absolute)
            continue;
        paths << f.path;
        medias << f.media;
    }
    settings.setValue(kRecentFilesKey, paths);
    settings.setValue(kRecentMediaKey, medias);
}

} // namespace velmora
