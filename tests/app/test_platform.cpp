/*
 * Checks three small platform helpers without a GUI. The first turns pipe-separated description
 * and pattern pairs into Qt dialog filter strings. The second shows carriage returns as line
 * breaks. The third picks the application's data folder: the given program folder when it can be
 * written, otherwise the user's local data folder.
 */
#include "platform/displaytext.h"
#include "platform/qtdialogs.h"
#include "platform/realappfolder.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void filters_data()
    {
        QTest::addColumn<QString>("pairs");
        QTest::addColumn<QString>("qt");
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("srt") << QStringLiteral("SRT字幕文件 (*.srt)|*.srt") << QStringLiteral("SRT字幕文件 (*.srt) (*.srt)");
        QTest::newRow("all") << QStringLiteral("音频文件 (*.*)|*.*") << QStringLiteral("音频文件 (*.*) (*.*)");
        // Each description|pattern pair becomes one Qt filter, and filters are joined by ;; with
        // the semicolons inside a pattern list turned into spaces. A description that already
        // shows its pattern still gets the pattern appended, as the srt and all rows expect.
        QTest::newRow("two") << QStringLiteral("A|*.a;*.b|B|*.c") << QStringLiteral("A (*.a *.b);;B (*.c)");
    }

    void filters()
    {
        QFETCH(QString, pairs);
        QFETCH(QString, qt);
        QCOMPARE(qtFilterFromPairs(pairs), qt);
    }

    void carriageReturnShownAsLineBreak()
    {
        QCOMPARE(displayText(QStringLiteral("a\rb\r\nc\nd")), QStringLiteral("a\nb\nc\nd"));
    }

    void appFolderIsProgramFolderWhenWritable()
    {
        QTemporaryDir dir;
        RealAppFolder folder(dir.path());
        QCOMPARE(folder.path(), QDir::cleanPath(dir.path()));
        QVERIFY(RealAppFolder::isWritableDir(dir.path()));
        QVERIFY(!RealAppFolder::isWritableDir(dir.filePath(QStringLiteral("missing"))));
    }

    void appFolderFallsBackToUserDataFolder()
    {
        // Test mode points the standard locations at a test area, so the fallback folder created
        // below is not the user's real one.
        QStandardPaths::setTestModeEnabled(true);
        QTemporaryDir dir;
        QString asked;
        // The predicate is handed the program folder and answers false, which forces the fallback;
        // asked records which folder it was shown.
        RealAppFolder folder(dir.path(), [&](const QString& d) {
            asked = d;
            return false;
        });
        QCOMPARE(asked, dir.path());
        const QString expected =
            QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
        QCOMPARE(folder.path(), expected);
        // The fallback folder must exist afterwards, not merely be named.
        QVERIFY(QDir(expected).exists());
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
