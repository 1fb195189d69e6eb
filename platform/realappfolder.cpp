#include "platform/realappfolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace velmora {

bool RealAppFolder::isWritableDir(const QString& dir)
{
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".velmora-probe-XXXXXX")));
    return probe.open();
}

RealAppFolder::RealAppFolder(QString programDir, WritableCheck writable)
{
    if (!writable)
        writable = &RealAppFolder::isWritableDir;
    if (writable(programDir)) {
        path_ = QDir::cleanPath(programDir);
    } else {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QDir().mkpath(data);
        path_ = QDir::cleanPath(data);
    }
}

} // namespace velmora
