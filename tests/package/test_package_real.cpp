// The program from the unpacked Debian package, started where the package
// puts it, plays a generated tone: a sentence marked with F9/F10 while it
// plays gets times past the start. Its work files go to the user's data
// folder, never beside the installed program.
#include "formats/textfile.h"
#include "tests/support/driver.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// The start and end of the only entry in an SRT text, in milliseconds.
std::optional<std::pair<qint64, qint64>> onlyEntryTimes(const QString& path)
{
    static const QRegularExpression re(QStringLiteral(
        "^1\\r\\n(\\d{2}):(\\d{2}):(\\d{2})[.,](\\d{3}) --> (\\d{2}):(\\d{2}):(\\d{2})[.,](\\d{3})\\r\\n"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(readAll(path)));
    if (!m.hasMatch())
        return std::nullopt;
    auto ms = [&](int first) {
        return ((m.captured(first).toLongLong() * 60 + m.captured(first + 1).toLongLong()) * 60 +
                m.captured(first + 2).toLongLong()) *
                   1000 +
               m.captured(first + 3).toLongLong();
    };
    return std::make_pair(ms(1), ms(5));
}

} // namespace

class TestPackageReal : public QObject {
    Q_OBJECT

private slots:
    void unpackedProgramPlaysAndKeepsWorkInUserData()
    {
        const QString root = QStringLiteral(VELMORA_PACKAGE_ROOT);
        const QString bin = root + QStringLiteral("/usr/bin");
        RealProgram prog(bin + QStringLiteral("/velmora"), RealProgram::InPlace{});
        QVERIFY2(prog.isValid(), "the package was built and unpacked");
        const QString dataHome = prog.file(QStringLiteral("data"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        prog.process().setProcessEnvironment(env);
        const QString srtTmp = dataHome + QStringLiteral("/Velmora/srt.tmp");
        const QStringList binBefore = QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        MediaFolder media;
        const QString tone = media.tone(30);
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));

        QVERIFY(prog.start());
        const QString menu = prog.findWindow(QStringLiteral("Velmora " VELMORA_VERSION));
        QVERIFY2(!menu.isEmpty(), "the main menu appears");
        QVERIFY(prog.click(menu, centreOf(480, 2640, 5055, 615))); // 我没有字幕文本…
        const QString step1 = prog.findWindow(QStringLiteral("SRT字幕边听边做 - Step 1"));
        QVERIFY2(!step1.isEmpty(), "step 1 appears");
        QVERIFY(prog.click(step1, centreOf(360, 600, 3015, 375))); // TxtFile
        QVERIFY(prog.type(tone));
        QVERIFY(prog.click(step1, centreOf(2040, 2460, 975, 375))); // 下一步
        const QString step2 = prog.findWindow(QStringLiteral("SRT字幕边听边做 - Step 2"));
        QVERIFY2(!step2.isEmpty(), "step 2 appears");
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(srtTmp), "the work file is in the user's data folder", 5000);

        // The player's own play button, at the bottom left of the player.
        const QPoint play(centreOf(120, 840, 0, 0).x() + 12, centreOf(0, 840 + 4095, 0, 0).y() - 12);
        QVERIFY(prog.click(step2, play));
        QTest::qWait(1500);
        QVERIFY(prog.press(QStringLiteral("F9")));
        QTest::qWait(1000);
        QVERIFY(prog.press(QStringLiteral("F10")));
        QVERIFY(prog.click(step2, centreOf(4440, 2040, 5175, 2415))); // TxtLyric
        QVERIFY(prog.type(QStringLiteral("played")));
        QVERIFY(prog.click(step2, centreOf(8160, 4560, 1455, 615))); // 本句完成
        QTRY_VERIFY_WITH_TIMEOUT(readAll(srtTmp).endsWith("played\r\n\r\n"), 5000);

        const auto times = onlyEntryTimes(srtTmp);
        QVERIFY2(times, readAll(srtTmp).constData());
        // The tone ran about 1.5 s before F9 and about 1 s more before F10.
        QVERIFY2(times->first >= 1000, qPrintable(QString::number(times->first)));
        QVERIFY2(times->second - times->first >= 700, qPrintable(QString::number(times->second)));
        QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), binBefore);
        QVERIFY(prog.kill());
    }
};

QTEST_GUILESS_MAIN(TestPackageReal)
#include "test_package_real.moc"
