// Starts the real program under X and uses its main menu with real mouse
// events.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString run(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString findWindow(const QString& title, int timeoutMs = 10000)
{
    QString id;
    QTest::qWaitFor(
        [&] {
            id = run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')})
                     .section(QLatin1Char('\n'), 0, 0);
            return !id.isEmpty();
        },
        timeoutMs);
    return id;
}

void clickAt(const QString& window, int x, int y)
{
    run({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y)});
    run({QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

class TestStartupReal : public QObject {
    Q_OBJECT
private slots:
    void mainMenuShowsAndExitEndsProgram()
    {
        QTemporaryDir dir;
        const QString exe = dir.filePath(QStringLiteral("velmora"));
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_EXE), exe));
        QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);

        QProcess prog;
        prog.setWorkingDirectory(QDir::tempPath());
        prog.start(exe, {});
        QVERIFY(prog.waitForStarted());

        const QString id = findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY2(!id.isEmpty(), "the main menu is mapped with its caption");
        const QString geometry = run({QStringLiteral("getwindowgeometry"), id});
        QVERIFY2(geometry.contains(QStringLiteral("398x427")), qPrintable(geometry));

        // Into the timing workflow and back with "返回": the main menu was
        // hidden meanwhile, and the program must live on.
        // "我已有字幕文本…" lies at 480, 1800 twips, 5055 x 615: centre (200, 141) px.
        clickAt(id, 200, 141);
        const QString step1 = findWindow(QStringLiteral("SRT制作 - Step 1"));
        QVERIFY2(!step1.isEmpty(), "the first timing step is shown");
        QVERIFY(findWindow(QStringLiteral("Velmora 1.4"), 300).isEmpty());
        // "返回" lies at 6600, 6120 twips, 1215 x 495: centre (480, 424) px.
        clickAt(step1, 480, 424);
        QVERIFY2(!findWindow(QStringLiteral("Velmora 1.4")).isEmpty(), "the main menu comes back");
        QCOMPARE(prog.state(), QProcess::Running);

        // "退出" lies at 1920, 5280 twips, 1095 x 615: its centre is (164, 373) px.
        clickAt(id, 164, 373);
        QVERIFY2(prog.waitForFinished(10000), "the exit button ends the program");
        QCOMPARE(prog.exitStatus(), QProcess::NormalExit);
        QCOMPARE(prog.exitCode(), 0);
    }

    // Qt's own options still reach Qt: named on the command line alone (no
    // QT_QPA_PLATFORM), -platform xcb starts the program on the X server.
    void startsWithQtPlatformOption()
    {
        QTemporaryDir dir;
        const QString exe = dir.filePath(QStringLiteral("velmora"));
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_EXE), exe));
        QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        QProcess prog;
        prog.setProcessEnvironment(env);
        prog.setWorkingDirectory(QDir::tempPath());
        prog.start(exe, {QStringLiteral("-platform"), QStringLiteral("xcb")});
        QVERIFY(prog.waitForStarted());

        const QString id = findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY2(!id.isEmpty(), qPrintable(QString::fromLocal8Bit(prog.readAllStandardError())));
        QCOMPARE(prog.state(), QProcess::Running);
        clickAt(id, 164, 373); // "退出"
        QVERIFY2(prog.waitForFinished(10000), "the exit button ends the program");
        QCOMPARE(prog.exitStatus(), QProcess::NormalExit);
        QCOMPARE(prog.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStartupReal)
#include "test_startup_real.moc"
