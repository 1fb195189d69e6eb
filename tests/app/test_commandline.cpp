// The built program's command line, run with no window system at all, and
// what it asks the program to open.
#include "app/commandline.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one run; the defaults -1 and CrashExit remain when the program does not finish within
// 20 seconds.
struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

} // namespace

using velmora::CommandLineOutcome;
using velmora::readCommandLine;

// Every test except fileToOpen starts a copy of the built program as a child process with a
// temporary folder as its working folder; fileToOpen calls readCommandLine in-process instead.
class TestCommandLine : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Path of the copy inside `dir`, set by initTestCase and started by every run.
    QString exe;

    // No DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM: nothing to show a
    // window on. Configuration and data go to the test's own folder.
    Run run(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        QProcess p;
        p.setProcessEnvironment(env);
        // Relative file names given on the command line resolve against the temporary folder.
        p.setWorkingDirectory(dir.path());
        p.start(exe, args);
        Run r;
        // A run that hangs is killed and comes back with the defaults, which every status or
        // exit-code check then fails.
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitCode();
        r.status = p.exitStatus();
        // Both streams are decoded as UTF-8 so the Chinese help text compares as written.
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Uses a prefix check and contains checks rather than equality, so extra help lines are
    // allowed; '--platform' or '<value>' would mean Qt's options were listed.
    static bool showsHelp(const QString& text)
    {
        // Both languages, the program's own options, and none of Qt's
        // options listed as if they were the program's.
        return text.startsWith(QStringLiteral("用法 / Usage: velmora [选项 / options] [文件 / file]\n")) &&
               text.contains(QStringLiteral("-h, --help")) && text.contains(QStringLiteral("-v, --version")) &&
               text.contains(QStringLiteral("显示本帮助后退出 / Show this help and exit")) &&
               text.contains(QStringLiteral("显示版本后退出 / Show the version and exit")) &&
               text.contains(QStringLiteral("参数 / Arguments:")) &&
               text.contains(
                   QStringLiteral("要校对的SRT文件或要继续的进度文件 / SRT file to review or .wz to resume")) &&
               !text.contains(QStringLiteral("--platform")) && !text.contains(QStringLiteral("<value>"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        exe = dir.filePath(QStringLiteral("velmora"));
        // VELMORA_EXE names the built program; the test runs a copy of it.
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_EXE), exe));
        // Adds the owner's execute permission to whatever the copy received, so the copy can be
        // started.
        QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
    }

    void versionAndHelp_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("help");
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << false;
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << false;
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << true;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << true;
        // 'xcb' is consumed as the value of Qt's -platform, so --help still produces the help
        // text.
        QTest::newRow("--help beside a Qt option")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--help")} << true;
    }

    // Printed on standard output, status 0, with no display to be had.
    void versionAndHelp()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, help);
        const Run r = run(args);
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 0);
        // Standard error must stay empty even with no display available.
        QCOMPARE(r.err, QString());
        if (help)
            QVERIFY2(showsHelp(r.out), qPrintable(r.out));
        else
            QCOMPARE(r.out, QStringLiteral("Velmora " VELMORA_VERSION "\n"));
    }

    void refusedCommandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named"); // what the error names
        QTest::newRow("unknown long option") << QStringList{QStringLiteral("--bogus")} << "'bogus'";
        QTest::newRow("unknown short option") << QStringList{QStringLiteral("-x")} << "'x'";
        // Only one file is accepted, and the error quotes the surplus name, Chinese included.
        QTest::newRow("a second file") << QStringList{QStringLiteral("lesson.srt"), QStringLiteral("第一集.wz")}
                                       << "'第一集.wz'";
        QTest::newRow("a second file after --version")
            << QStringList{QStringLiteral("--version"), QStringLiteral("a.srt"), QStringLiteral("extra")} << "'extra'";
        QTest::newRow("unknown option beside a file")
            << QStringList{QStringLiteral("lesson.srt"), QStringLiteral("--open")} << "'open'";
        // A bare -platform is refused, and the error quotes it with its dash.
        QTest::newRow("Qt option without its value") << QStringList{QStringLiteral("-platform")} << "'-platform'";
    }

    // The error and the help text on standard error, status 2, nothing on
    // standard output.
    void refusedCommandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        const Run r = run(args);
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
        // section with start and end 0 gives the text before the first newline, which is where the
        // error message must be.
        const QString firstLine = r.err.section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(firstLine.startsWith(QStringLiteral("velmora: 命令行有误 / bad command line: ")), qPrintable(r.err));
        QVERIFY2(firstLine.contains(named), qPrintable(r.err));
        // The help is expected after the first blank line, so the error and the help must be
        // separated by exactly that break.
        QVERIFY2(showsHelp(r.err.section(QStringLiteral("\n\n"), 1)), qPrintable(r.err));
    }

    void fileToOpen_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file"); // relative to the working folder
        QTest::newRow("no file") << QStringList() << QString();
        QTest::newRow("SRT file") << QStringList{QStringLiteral("lesson.srt")} << "lesson.srt";
        QTest::newRow("Chinese progress file") << QStringList{QStringLiteral("第一集.wz")} << "第一集.wz";
        QTest::newRow("in another folder") << QStringList{QStringLiteral("../x/a.srt")} << "../x/a.srt";
        // Qt options and their values are skipped wherever they stand, so the file is found on
        // either side of them.
        QTest::newRow("after a Qt option")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("a.srt")} << "a.srt";
        QTest::newRow("before a Qt option")
            << QStringList{QStringLiteral("a.srt"), QStringLiteral("-style"), QStringLiteral("fusion")} << "a.srt";
        // After --, a name beginning with a dash is taken as a file, not an option.
        QTest::newRow("name with a dash after --")
            << QStringList{QStringLiteral("--"), QStringLiteral("-take2.srt")} << "-take2.srt";
    }

    // One file is what the program opens, made absolute against the working
    // folder it was started in.
    void fileToOpen()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        // A made-up program path stands in the argv[0] slot; no child process is started.
        const CommandLineOutcome outcome = readCommandLine(QStringList{QStringLiteral("/usr/bin/velmora")} + args);
        QVERIFY(outcome.run);
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.err, QString());
        // The expected path is the test's own working folder joined with the name and cleaned, so
        // '../x/a.srt' loses its '..'; with no file, an empty string.
        QCOMPARE(outcome.file, file.isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(file)));
    }

    // Qt's own options are no error of the command line: they reach Qt,
    // which here fails on a platform that does not exist.
    void qtOptionsReachQt()
    {
        const Run r = run({QStringLiteral("-platform"), QStringLiteral("no-such-platform")});
        QVERIFY2(!r.err.contains(QStringLiteral("bad command line")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("\"no-such-platform\"")), qPrintable(r.err));
        // Qt's failure may show either as a crash or as a nonzero exit code; both are accepted.
        QVERIFY(r.status == QProcess::CrashExit || r.exitCode != 0);
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
