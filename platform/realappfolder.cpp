/*
 * Chooses the work-file folder once, in the constructor: the program's own folder when it is not
 * an installed tree and a probe file can be made there, otherwise the per-user app-local data
 * folder, created if missing.
 */
#include "platform/realappfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifndef VELMORA_INSTALLED_MARKER
#error "VELMORA_INSTALLED_MARKER: the desktop entry's path relative to the installed program's folder"
#endif

namespace velmora {

bool RealAppFolder::isWritableDir(const QString& dir)
{
    // The probe is a temporary file, removed when it goes out of scope, so the check leaves
    // nothing behind.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".velmora-probe-XXXXXX")));
    return probe.open();
}

bool RealAppFolder::isInstalled(const QString& programDir)
{
    return QFileInfo(QDir(programDir).filePath(QStringLiteral(VELMORA_INSTALLED_MARKER))).isFile();
}

RealAppFolder::RealAppFolder(QString programDir, WritableCheck writable)
{
    if (!writable)
        writable = &RealAppFolder::isWritableDir;
    // Installed: not even a probe file goes into the program's folder.
    if (!isInstalled(programDir) && writable(programDir)) {
        path_ = QDir::cleanPath(programDir);
    } else {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QDir().mkpath(data);
        path_ = QDir::cleanPath(data);
    }
}

} // namespace velmora
