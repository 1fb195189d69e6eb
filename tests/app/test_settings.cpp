// The settings store: the real one in a configuration folder of the test's
// own, and the fake the form tests use.
#include "platform/settings.h"
#include "tests/support/fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace velmora;

Q_DECLARE_METATYPE(velmora::SrtEncoding)

class TestSettings : public QObject {
    Q_OBJECT
    QTemporaryDir config;

    QString storeFile() const { return config.filePath(QStringLiteral("Velmora/Velmora.ini")); }

    std::unique_ptr<Settings> make(const QString& kind)
    {
        if (kind == QLatin1String("real"))
            return std::make_unique<IniSettings>();
        return std::make_unique<test::FakeSettings>();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(config.isValid());
        // Read once per process, by the first store: never the user's folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }

    void init() { QFile::remove(storeFile()); }

    // Nothing stored: GBK, no waveform, no snapping, in the real store and
    // in the fake alike.
    void defaults_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("real") << "real";
        QTest::newRow("fake") << "fake";
    }

    void defaults()
    {
        QFETCH(QString, kind);
        const auto store = make(kind);
        QCOMPARE(store->srtEncoding(), SrtEncoding::Gbk);
        QVERIFY(!store->showWaveform());
        QVERIFY(!store->snapToSpeech());
        QVERIFY(!QFile::exists(storeFile())); // reading writes nothing
    }

    // A choice lands in the configuration folder at once and a new store
    // (a later run) reads it back; the others keep theirs.
    void realValuesSurviveANewStore_data()
    {
        QTest::addColumn<SrtEncoding>("encoding");
        QTest::addColumn<bool>("waveform");
        QTest::addColumn<bool>("snap");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("utf-8 only") << SrtEncoding::Utf8 << false << false << QByteArray("encoding=UTF-8");
        QTest::newRow("waveform and snap") << SrtEncoding::Gbk << true << true << QByteArray("snapToSpeech=true");
        QTest::newRow("all chosen") << SrtEncoding::Utf8 << true << true << QByteArray("show=true");
        QTest::newRow("back to gbk") << SrtEncoding::Gbk << false << true << QByteArray("encoding=GBK");
    }

    void realValuesSurviveANewStore()
    {
        QFETCH(SrtEncoding, encoding);
        QFETCH(bool, waveform);
        QFETCH(bool, snap);
        QFETCH(QByteArray, written);
        {
            IniSettings store;
            QCOMPARE(QDir(store.fileName()).absolutePath(), QDir(storeFile()).absolutePath());
            store.setSrtEncoding(SrtEncoding::Utf8); // the opposite first: the last choice counts
            store.setSrtEncoding(encoding);
            store.setShowWaveform(waveform);
            store.setSnapToSpeech(snap);
            QFile file(storeFile());
            QVERIFY2(file.open(QIODevice::ReadOnly), "written while the store still lives");
            QVERIFY2(file.readAll().contains(written), written.constData());
        }
        IniSettings again;
        QCOMPARE(again.srtEncoding(), encoding);
        QCOMPARE(again.showWaveform(), waveform);
        QCOMPARE(again.snapToSpeech(), snap);
    }

    // The dialogs' folders outlive the run; one that has gone since reads
    // as none, and a folder not chosen this run leaves the stored one.
    void lastFoldersSurviveANewStore()
    {
        QTemporaryDir media, text, progress;
        {
            IniSettings store;
            QCOMPARE(store.lastFolders().media, QString());
            store.setLastFolders({media.path(), text.path(), progress.path()});
        }
        {
            IniSettings again;
            const LastFolders read = again.lastFolders();
            QCOMPARE(read.media, media.path());
            QCOMPARE(read.textFile, text.path());
            QCOMPARE(read.progress, progress.path());
            again.setLastFolders({QString(), QString(), text.path()});
        }
        QVERIFY(media.remove());
        IniSettings third;
        const LastFolders read = third.lastFolders();
        QCOMPARE(read.media, QString());
        QCOMPARE(read.textFile, text.path());
        QCOMPARE(read.progress, text.path());
    }

    // A file edited by hand: what is not understood reads as the default.
    void realStoreReadsOnlyClearValues_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<SrtEncoding>("encoding");
        QTest::addColumn<bool>("waveform");
        QTest::addColumn<bool>("snap");
        QTest::newRow("lower case") << QByteArray("[srt]\nencoding=utf-8\n[waveform]\nshow=TRUE\nsnapToSpeech=true\n")
                                    << SrtEncoding::Utf8 << true << true;
        QTest::newRow("unknown words") << QByteArray("[srt]\nencoding=latin1\n[waveform]\nshow=yes\nsnapToSpeech=1\n")
                                       << SrtEncoding::Gbk << false << false;
        QTest::newRow("empty values") << QByteArray("[srt]\nencoding=\n[waveform]\nshow=\n") << SrtEncoding::Gbk
                                      << false << false;
        QTest::newRow("not an ini file at all")
            << QByteArray("\xFF\xFE\x00garbage") << SrtEncoding::Gbk << false << false;
    }

    void realStoreReadsOnlyClearValues()
    {
        QFETCH(QByteArray, text);
        QFETCH(SrtEncoding, encoding);
        QFETCH(bool, waveform);
        QFETCH(bool, snap);
        QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("Velmora"))));
        QFile file(storeFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        QVERIFY(file.flush());
        // QSettings keeps a file it has read until its time or size changes;
        // a row written within the same second as the last must still count.
        static int rewrites = 0;
        QVERIFY(
            file.setFileTime(QDateTime::currentDateTime().addSecs(60 * ++rewrites), QFileDevice::FileModificationTime));
        file.close();
        IniSettings store;
        QCOMPARE(store.srtEncoding(), encoding);
        QCOMPARE(store.showWaveform(), waveform);
        QCOMPARE(store.snapToSpeech(), snap);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
