#pragma once
#include <QString>

namespace velmora {

inline const QString kSrtExtension = QStringLiteral(".srt");
inline const QString kProgressExtension = QStringLiteral(".wz");

// `name` with `extension` (".srt", ".wz") added when its last path part has
// none; a name with any extension is kept as typed. A trailing dot counts as
// an empty extension and is filled in ("clip." gives "clip.srt").
QString withDefaultExtension(const QString& name, const QString& extension);

// The name a save dialog proposes for the result of working on `mediaPath`:
// the media's name without its last extension, then `extension`. Empty when
// there is no media.
QString nameAfterMedia(const QString& mediaPath, const QString& extension);

// The folder that holds `path`; empty for an empty path.
QString folderOf(const QString& path);

} // namespace velmora
