#include "formats/savenames.h"

#include <QFileInfo>
#include <algorithm>

namespace velmora {

namespace {

// Where the last path part starts; both separators count, as the dialogs
// hand back native ones.
qsizetype lastPartStart(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

} // namespace

QString withDefaultExtension(const QString& name, const QString& extension)
{
    const QString part = name.mid(lastPartStart(name));
    if (part.isEmpty())
        return name;
    if (part.endsWith(QLatin1Char('.')))
        return name + extension.mid(1);
    // A leading dot begins an extension too: ".srt" is an SRT file with no stem.
    if (part.contains(QLatin1Char('.')))
        return name;
    return name + extension;
}

QString nameAfterMedia(const QString& mediaPath, const QString& extension)
{
    QString part = mediaPath.mid(lastPartStart(mediaPath));
    if (part.isEmpty())
        return {};
    const qsizetype dot = part.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        part.truncate(dot);
    return part + extension;
}

QString folderOf(const QString& path)
{
    if (path.isEmpty())
        return {};
    return QFileInfo(path).absolutePath();
}

} // namespace velmora
