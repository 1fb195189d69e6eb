/*
 * Checks the platform helpers one by one: turning pipe-separated description and pattern pairs
 * into Qt file-dialog filters, choosing a Qt platform from the command line, environment and
 * display, checking that the named text converters exist, showing carriage returns as line breaks,
 * and choosing the folder for work files. Each data-driven slot reads its rows from the _data slot
 * of the same name. The folder tests switch QStandardPaths into test mode, so the user data
 * location they create and compare stays apart from the real one. They answer the writability
 * question through an injected function instead of the disk.
 */
#include "platform/displaytext.h"
#include "platform/qtdialogs.h"
#include "platform/realappfolder.h"
#include "platform/startup.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"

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
        // pairs alternates description and pattern fields split by '|'; qt is the filter string Qt
        // is expected to get.
        QTest::addColumn<QString>("pairs");
        QTest::addColumn<QString>("qt");
        QTest::newRow("none") << QString() << QString();
        // The dialog hides the last parenthesis (the patterns it reads), so
        // the description shows once, as given.
        QTest::newRow("srt") << QStringLiteral("SRT字幕文件 (*.srt)|*.srt")
                             << QStringLiteral("SRT字幕文件 (*.srt) (*.srt)");
        QTest::newRow("all files") << QStringLiteral("音频文件 (*.*)|*.*") << QStringLiteral("音频文件 (*.*) (*)");
        // Several patterns in one field are split on ';' and joined by spaces, and separate
        // filters are joined by ';;'.
        QTest::newRow("two") << QStringLiteral("A|*.a;*.b|B|*.c") << QStringLiteral("A (*.a *.b);;B (*.c)");
        // "*.*" becomes "*" even among other patterns, so files without an extension match too.
        QTest::newRow("all files among others") << QStringLiteral("A|*.a;*.*") << QStringLiteral("A (*.a *)");
    }

    void filters()
    {
        QFETCH(QString, pairs);
        QFETCH(QString, qt);
        QCOMPARE(qtFilterFromPairs(pairs), qt);
    }

    // Qt starts on X when the user named no platform and an X display is set.
    void startPlatform_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("env");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("platform");
        const QStringList plain{QStringLiteral("velmora")};
        // This is the only row expecting xcb; an empty result means no platform is preferred.
        QTest::newRow("X display, nothing named") << plain << QByteArray() << QByteArray(":0") << QByteArray("xcb");
        QTest::newRow("no X display") << plain << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("named by variable") << plain << QByteArray("wayland") << QByteArray(":0") << QByteArray();
        QTest::newRow("named by option") << QStringList{QStringLiteral("velmora"), QStringLiteral("-platform"),
                                                        QStringLiteral("wayland")}
                                         << QByteArray() << QByteArray(":0") << QByteArray();
        // The long "--platform" spelling also counts as naming the platform.
        QTest::newRow("named by long option")
            << QStringList{QStringLiteral("velmora"), QStringLiteral("--platform"), QStringLiteral("offscreen")}
            << QByteArray() << QByteArray(":1") << QByteArray();
    }

    void startPlatform()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, env);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, platform);
        QCOMPARE(preferredPlatform(args, env, display), platform);
    }

    void convertersChecked_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("available");
        QTest::newRow("GBK and GB18030") << QStringList{QStringLiteral("GBK"), QStringLiteral("GB18030")} << true;
        QTest::newRow("unknown name") << QStringList{QStringLiteral("NoSuchCodec-936")} << false;
        // A single unknown name makes the whole list unavailable.
        QTest::newRow("one of two unknown")
            << QStringList{QStringLiteral("GBK"), QStringLiteral("NoSuchCodec-936")} << false;
    }

    // A missing converter is said once with the program's warning and stops
    // the start; present ones say nothing.
    void convertersChecked()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, available);
        QCOMPARE(convertersAvailable(names), available);
        test::ScriptedDialogs dialogs;
        QCOMPARE(requireConverters(dialogs, names), available);
        if (available) {
            QVERIFY(dialogs.calls.empty());
            return;
        }
        // Exactly one message is shown, even when the list mixes known and unknown names.
        QCOMPARE(dialogs.calls.size(), size_t(1));
        const test::DialogCall& c = dialogs.calls.front();
        QCOMPARE(c.kind, QStringLiteral("message"));
        QCOMPARE(c.text, QStringLiteral("系统缺少GBK编码支持，程序无法运行！"));
        QCOMPARE(c.title, QStringLiteral("Velmora"));
        QCOMPARE(c.icon, MsgIcon::Exclamation);
        QCOMPARE(c.buttons, MsgButtons::Ok);
    }

    void carriageReturnShownAsLineBreak()
    {
        // "\r", "\r\n" and "\n" each become one "\n", so a CRLF is not doubled.
        QCOMPARE(displayText(QStringLiteral("a\rb\r\nc\nd")), QStringLiteral("a\nb\nc\nd"));
    }

    void appFolderIsProgramFolderWhenWritable()
    {
        // A writable folder is used as given, after QDir::cleanPath.
        QTemporaryDir dir;
        RealAppFolder folder(dir.path());
        QCOMPARE(folder.path(), QDir::cleanPath(dir.path()));
        QVERIFY(RealAppFolder::isWritableDir(dir.path()));
        QVERIFY(!RealAppFolder::isWritableDir(dir.filePath(QStringLiteral("missing"))));
    }

    void appFolderFallsBackToUserDataFolder()
    {
        // Test mode must be on before writableLocation is read, so that the class and the test
        // both see the test location.
        QStandardPaths::setTestModeEnabled(true);
        QTemporaryDir dir;
        QString asked;
        // The injected check records the folder it was asked about and answers not writable, which
        // forces the fallback.
        RealAppFolder folder(dir.path(), [&](const QString& d) {
            asked = d;
            return false;
        });
        QCOMPARE(asked, dir.path());
        const QString expected =
            QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
        QCOMPARE(folder.path(), expected);
        // The fallback folder is created, not just named.
        QVERIFY(QDir(expected).exists());
    }

    // An installed program (bin/ with the desktop entry installed beside it)
    // keeps its work in the per-user data folder even when its own folder is
    // writable, as /usr/bin is for root; a program anywhere else stays put
    // unless its folder is read-only.
    void appFolderOfInstalledProgram_data()
    {
        // entryInstalled decides whether the desktop entry is written, writable is the injected
        // check's answer, and userData says whether the work folder should be the user data
        // folder.
        QTest::addColumn<bool>("entryInstalled");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("userData");
        QTest::newRow("build or copy, writable") << false << true << false;
        QTest::newRow("build or copy, read-only") << false << false << true;
        QTest::newRow("installed, writable as for root") << true << true << true;
        QTest::newRow("installed, read-only") << true << false << true;
    }

    void appFolderOfInstalledProgram()
    {
        QFETCH(bool, entryInstalled);
        QFETCH(bool, writable);
        QFETCH(bool, userData);
        QStandardPaths::setTestModeEnabled(true);
        QTemporaryDir prefix;
        // The prefix mirrors an install layout, with bin and share/applications side by side.
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/applications")));
        const QString bin = prefix.filePath(QStringLiteral("bin"));
        if (entryInstalled)
            test::writeAll(prefix.filePath(QStringLiteral("share/applications/org.velmora.Velmora.desktop")),
                           "[Desktop Entry]\n");
        QCOMPARE(RealAppFolder::isInstalled(bin), entryInstalled);

        // probes counts the calls made to the injected writability check.
        int probes = 0;
        RealAppFolder folder(bin, [&](const QString&) {
            ++probes;
            return writable;
        });
        const QString data = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
        QCOMPARE(folder.path(), userData ? data : QDir::cleanPath(bin));
        // Nothing is written into an installed program's folder, not even a probe.
        QCOMPARE(probes, entryInstalled ? 0 : 1);
        // bin stays empty in every row.
        QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
