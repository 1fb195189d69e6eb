// The recent subtitle files in the real settings store: kept in Velmora.ini
// from one run to the next, newest first, eight at most, the gone ones out.
#include "platform/recentfiles.h"
#include "tests/support/files.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

class TestRecentFiles : public QObject {
    Q_OBJECT
    QTemporaryDir config;
    QTemporaryDir files;

    QString file(int i) const
    {
        const QString path = files.filePath(QStringLiteral("f%1.srt").arg(i));
        if (!QFile::exists(path))
            test::writeAll(path, "1\n00:00:01,000 --> 00:00:02,000\nA\n\n");
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }

    void keptInTheIniFile()
    {
        {
            IniSettings settings;
            for (int i = 1; i <= 10; ++i)
                rememberSubtitleFile(settings, file(i), i % 2 ? QStringLiteral("/m/%1.mp4").arg(i) : QString());
            // Saved again, a file moves to the front instead of twice in the list.
            rememberSubtitleFile(settings, file(5), QStringLiteral("/m/other.mp4"));
        }
        QVERIFY(QFile::exists(config.filePath(QStringLiteral("Velmora/Velmora.ini"))));
        QVERIFY(QFile::remove(file(9)));
        IniSettings again;
        const std::vector<RecentFile> recent = recentFiles(again);
        const std::vector<RecentFile> expected{
            {file(5), QStringLiteral("/m/other.mp4")}, {file(10), QString()}, {file(8), QString()},
            {file(7), QStringLiteral("/m/7.mp4")},     {file(6), QString()},  {file(4), QString()},
            {file(3), QStringLiteral("/m/3.mp4")}};
        QCOMPARE(recent.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            QCOMPARE(recent[k].path, expected[k].path);
            QCOMPARE(recent[k].media, expected[k].media);
        }
        // The newest is also where the review's open dialog starts.
        QCOMPARE(again.value(kLastSrtKey).toString(), file(5));
        QCOMPARE(again.value(kLastSrtMediaKey).toString(), QStringLiteral("/m/other.mp4"));
        // The next one remembered leaves the gone file out of the store.
        rememberSubtitleFile(again, file(1), QString());
        QCOMPARE(again.value(kRecentFilesKey).toStringList().size(), 8);
        QVERIFY(!again.value(kRecentFilesKey).toStringList().contains(file(9)));
    }
};

QTEST_GUILESS_MAIN(TestRecentFiles)
#include "test_recentfiles.moc"
