#include "formats/atomicwrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace velmora {

namespace {

// QSaveFile syncs the copy to disk before it renames it.
bool writeSynced(const QString& path, const QByteArray& bytes, bool inPlaceAllowed)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(inPlaceAllowed);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size())
        return false; // the unfinished copy is discarded (written in place: cut short)
    return file.commit();
}

// QSaveFile cannot skip its sync: a plain temporary file renamed by hand.
bool writeRenamed(const QString& path, const QByteArray& bytes)
{
    if (QFileInfo(path).isDir())
        return false;
    QTemporaryFile temp(path + QLatin1String(".XXXXXX"));
    if (!temp.open())
        return false;
    // A temporary file is private to its owner; a work file is not.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (temp.write(bytes) != bytes.size() || !temp.flush())
        return false;
    temp.close();
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temp.fileName()).toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (ec)
        return false; // the temporary file removes itself
    temp.setAutoRemove(false);
    return true;
}

} // namespace

bool writeAtomic(const QString& path, const QByteArray& bytes, Durability durability)
{
    switch (durability) {
    case Durability::Synced:
        return writeSynced(path, bytes, false);
    case Durability::SyncedOrInPlace:
        return writeSynced(path, bytes, true);
    case Durability::RenameOnly:
        return writeRenamed(path, bytes);
    }
    return false;
}

} // namespace velmora
