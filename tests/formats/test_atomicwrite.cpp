/*
 * Tests writeAtomic, which writes the given bytes to a path under one of three Durability kinds.
 * Every kind must leave exactly the new content and no stray files, and a failed write must leave
 * any old file and its folder as they were. Overwriting in place is allowed only with
 * SyncedOrInPlace, and only when the folder refuses new files but the file itself can be written.
 * A symbolic link at the destination is written through by the synced kinds and replaced by
 * RenameOnly. The helpers writeAll, readAll, filesIn and FileSizeLimit come from testutil.h.
 */
#include "formats/atomicwrite.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace velmora;
using namespace velmora::formats_test;

Q_DECLARE_METATYPE(velmora::Durability)

namespace {

// The data functions loop over these, so each case runs once for every kind, with the kind's name
// at the start of the row name.
const QList<std::pair<const char*, Durability>> kKinds{
    {"synced", Durability::Synced},
    {"rename only", Durability::RenameOnly},
    {"synced or in place", Durability::SyncedOrInPlace},
};

enum class Failure { FolderInTheWay, NoSuchFolder, BreaksOff };

} // namespace

Q_DECLARE_METATYPE(Failure)

class TestAtomicWrite : public QObject {
    Q_OBJECT
private slots:
    void writesWholeContent_data();
    void writesWholeContent();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void inPlaceOnlyWhereAllowed_data();
    void inPlaceOnlyWhereAllowed();
    void linkAtDestination_data();
    void linkAtDestination();
};

void TestAtomicWrite::writesWholeContent_data()
{
    QTest::addColumn<Durability>("durability");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("bytes");
    // A null array, unlike the empty QByteArray("") of the third row; the test uses isNull to
    // decide whether an old file is made first.
    const QByteArray none; // no file before
    for (const auto& [name, kind] : kKinds) {
        QTest::addRow("%s: new file", name) << kind << none << QByteArray("a\r\n\r\nb\r\n");
        // The old 4096 bytes are longer than the new 4, so any tail of the old file left after the
        // new bytes would fail the comparison.
        QTest::addRow("%s: longer old file", name) << kind << QByteArray(4096, 'o') << QByteArray("\xD4\xE7\r\n");
        // Empty content must give an empty file, not a missing one.
        QTest::addRow("%s: empty content", name) << kind << QByteArray("old\r\n") << QByteArray("");
    }
}

void TestAtomicWrite::writesWholeContent()
{
    QFETCH(Durability, durability);
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("out");
    if (!old.isNull())
        QVERIFY(writeAll(path, old));
    QVERIFY(writeAtomic(path, bytes, durability));
    QCOMPARE(readAll(path), bytes);
    // Only "out" remains, so no temporary file is left behind.
    QCOMPARE(filesIn(dir.path()), QStringList{"out"});
}

void TestAtomicWrite::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<Durability>("durability");
    QTest::addColumn<Failure>("failure");
    for (const auto& [name, kind] : kKinds) {
        QTest::addRow("%s: a folder where the file goes", name) << kind << Failure::FolderInTheWay;
        QTest::addRow("%s: no such folder", name) << kind << Failure::NoSuchFolder;
#ifdef Q_OS_UNIX
        QTest::addRow("%s: write breaks off", name) << kind << Failure::BreaksOff;
#endif
    }
}

void TestAtomicWrite::failedWriteKeepsOldFile()
{
    QFETCH(Durability, durability);
    QFETCH(Failure, failure);
    QTemporaryDir dir;
    switch (failure) {
    case Failure::FolderInTheWay: {
        // A folder takes the destination's name; the write must fail and leave the folder in
        // place.
        const QString folder = dir.filePath("taken");
        QVERIFY(QDir(dir.path()).mkdir("taken"));
        QVERIFY(!writeAtomic(folder, "new", durability));
        QVERIFY(QFileInfo(folder).isDir());
        // filesIn lists no folders, so an empty list while "taken" exists means no file was left
        // beside it.
        QCOMPARE(filesIn(dir.path()), QStringList{});
        break;
    }
    case Failure::NoSuchFolder:
        // A missing parent folder makes the write fail, and no folder is created along the way.
        QVERIFY(!writeAtomic(dir.filePath("no/such/file.txt"), "new", durability));
        QVERIFY(!QFileInfo::exists(dir.filePath("no")));
        QCOMPARE(filesIn(dir.path()), QStringList{});
        break;
    case Failure::BreaksOff: {
#ifdef Q_OS_UNIX
        const QString path = dir.filePath("old.txt");
        QVERIFY(writeAll(path, "old content\r\n"));
        // Starts as true so that the check below only passes if writeAtomic itself reports
        // failure.
        bool written = true;
        {
            // The limit holds only inside the braces; the 256 KiB write passes the 64 KiB limit,
            // so it breaks off partway.
            FileSizeLimit limit(64 * 1024);
            written = writeAtomic(path, QByteArray(256 * 1024, 'x'), durability);
        }
        QVERIFY(!written);
        QCOMPARE(readAll(path), QByteArray("old content\r\n"));
        // Neither the old file's content nor the folder changed: no partly written file is left.
        QCOMPARE(filesIn(dir.path()), QStringList{"old.txt"});
#endif
        break;
    }
    }
}

void TestAtomicWrite::inPlaceOnlyWhereAllowed_data()
{
    QTest::addColumn<Durability>("durability");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("written");
    QTest::newRow("synced: refused") << Durability::Synced << true << false;
    QTest::newRow("rename only: refused") << Durability::RenameOnly << true << false;
    QTest::newRow("synced or in place: overwritten") << Durability::SyncedOrInPlace << true << true;
    // With no file to overwrite, even SyncedOrInPlace cannot write, since the folder refuses new
    // files.
    QTest::newRow("synced or in place: no file to overwrite") << Durability::SyncedOrInPlace << false << false;
}

// A folder no file can be created in, holding a file that may be written.
void TestAtomicWrite::inPlaceOnlyWhereAllowed()
{
#ifndef Q_OS_UNIX
    QSKIP("needs another user's view of a folder");
#else
    QFETCH(Durability, durability);
    QFETCH(bool, exists);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.srt");
    if (exists) {
        QVERIFY(writeAll(path, "old\r\n"));
        // The file is writable by everyone, so it can still be overwritten once the test acts as
        // an unprivileged user.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    }
    // As root every folder is open: act as an unprivileged user meanwhile.
    const uid_t nobody = 65534;
    const bool wasRoot = ::geteuid() == 0;
    const QFile::Permissions closed =
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    if (wasRoot) {
        // As root, the folder keeps its owner's write bit but gives group and others read and exec
        // only; after the chown to root, the user acting below matches neither owner nor group and
        // cannot create files.
        QVERIFY(QFile::setPermissions(dir.path(), closed | QFile::WriteOwner));
        QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), 0, 0) == 0);
        if (::seteuid(nobody) != 0)
            QSKIP("cannot act as an unprivileged user here");
    } else {
        // Without root, the folder loses all write bits, while the file's own permissions still
        // let it be written.
        QVERIFY(QFile::setPermissions(dir.path(), closed));
    }
    const bool result = writeAtomic(path, "new\r\n", durability);
    // Checks that the folder really refuses new files; the result is only checked after rights are
    // restored.
    const bool tempCreatable = QFile(dir.filePath("probe")).open(QIODevice::WriteOnly);
    // Rights are restored before any check, because a failed QVERIFY returns at once and would
    // otherwise leave the process acting as the other user, or leave a folder QTemporaryDir cannot
    // remove.
    if (wasRoot)
        QVERIFY(::seteuid(0) == 0);
    else
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QVERIFY2(!tempCreatable, "the folder did not refuse new files");
    QCOMPARE(result, written);
    if (exists)
        QCOMPARE(readAll(path), written ? QByteArray("new\r\n") : QByteArray("old\r\n"));
    // When there was no file before, the refused write created nothing.
    QCOMPARE(filesIn(dir.path()), exists ? QStringList{"out.srt"} : QStringList{});
#endif
}

void TestAtomicWrite::linkAtDestination_data()
{
    QTest::addColumn<Durability>("durability");
    QTest::addColumn<bool>("throughLink");
    // The synced kinds write the file the link names; the crash record's
    // rewrite puts its own file where the link was.
    QTest::newRow("synced") << Durability::Synced << true;
    // RenameOnly puts a regular file where the link was, and the target keeps its old content.
    QTest::newRow("rename only") << Durability::RenameOnly << false;
    QTest::newRow("synced or in place") << Durability::SyncedOrInPlace << true;
}

void TestAtomicWrite::linkAtDestination()
{
#ifndef Q_OS_UNIX
    QSKIP("symbolic links");
#else
    QFETCH(Durability, durability);
    QFETCH(bool, throughLink);
    QTemporaryDir dir;
    const QString target = dir.filePath("target");
    const QString link = dir.filePath("link");
    QVERIFY(writeAll(target, "old\r\n"));
    // Creates "link" as a symbolic link to "target".
    QVERIFY(QFile::link(target, link));
    QVERIFY(writeAtomic(link, "new\r\n", durability));
    QCOMPARE(readAll(link), QByteArray("new\r\n"));
    QCOMPARE(QFileInfo(link).isSymLink(), throughLink);
    QCOMPARE(readAll(target), throughLink ? QByteArray("new\r\n") : QByteArray("old\r\n"));
    // Either way both names remain, and no temporary file is left.
    QCOMPARE(filesIn(dir.path()), (QStringList{"link", "target"}));
#endif
}

QTEST_GUILESS_MAIN(TestAtomicWrite)
#include "test_atomicwrite.moc"
