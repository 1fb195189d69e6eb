#pragma once
#include "platform/settings.h"

#include <QString>
#include <vector>

namespace velmora {

// A subtitle file reviewed or saved, with the media it was made on or
// played with (empty when none).
struct RecentFile {
    QString path;
    QString media;
    bool operator==(const RecentFile&) const = default;
};

inline constexpr int kRecentFilesMax = 8;
inline const QString kRecentFilesKey = QStringLiteral("recent/files");
inline const QString kRecentMediaKey = QStringLiteral("recent/media");

// The newest first, at most kRecentFilesMax, only those still there.
std::vector<RecentFile> recentFiles(const Settings& settings);
// Puts `path` first with its media (also as the last file, where the review
// starts), dropping files that are gone and any beyond the last kept.
void rememberSubtitleFile(Settings& settings, const QString& path, const QString& media);

} // namespace velmora
