/*
 * Runs the whole program in real X windows for end-to-end tests. RealProgram owns a temporary
 * folder, an executable path and a QProcess. A constructor prepares the executable and records
 * whether it is usable, start() launches it, and the window methods wrap xdotool calls. Those
 * calls find a window by its title, focus it, click, type and hold keys. Any action on a window
 * needs the id that findWindow returns, and focus is taken before clicks and keystrokes.
 */
#include "tests/support/driver.h"

#include "tests/support/realenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

namespace velmora::test {

namespace {
// Converts twips to pixels at 15 twips a pixel, rounded to the nearest pixel: 22 twips give 59/30,
// which is 1, and 23 twips give 61/30, which is 2.
int toPx(int twips) { return (twips * 2 + 15) / 30; }
} // namespace

QPoint centreOf(int left, int top, int width, int height)
{
    // The width and height are halved in twips before converting, so the result is rounded only
    // once.
    return QPoint(toPx(left + width / 2), toPx(top + height / 2));
}

RealProgram::RealProgram(const QString& executable)
{
    exe_ = dir_.filePath(QStringLiteral("velmora"));
    // Each step runs only if the one before it succeeded. The copy is named "velmora" inside the
    // temporary folder, and the owner is given execute permission on it.
    valid_ = dir_.isValid() && QFile::copy(executable, exe_) &&
             QFile::setPermissions(exe_, QFile::permissions(exe_) | QFile::ExeOwner);
}

RealProgram::RealProgram(const QString& executable, InPlace) : exe_(executable)
{
    // The temporary folder is still made here, for the test's own files, and it must exist as well
    // as the executable.
    valid_ = dir_.isValid() && QFileInfo(exe_).isExecutable();
}

RealProgram::~RealProgram()
{
    // Releases both keys in case a test ended while holding one of them down.
    xdotool({QStringLiteral("keyup"), QStringLiteral("F9")});
    xdotool({QStringLiteral("keyup"), QStringLiteral("F10")});
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool RealProgram::start(const QStringList& args)
{
    process_.setWorkingDirectory(QDir::tempPath());
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    for (int attempt = 0; attempt < 2; ++attempt) {
        process_.start(exe_, args);
        if (!process_.waitForStarted())
            return false;
        // A program that could not reach the X server ends at once; the
        // server may have been between two clients. One more try.
        if (!process_.waitForFinished(1000))
            return true;
        qWarning("the program ended at start (exit code %d); starting it again", process_.exitCode());
    }
    return false;
}

bool RealProgram::kill()
{
    process_.kill();
    // Success requires that the process is gone within 5 s and that it ended abnormally, which is
    // what a kill produces.
    return process_.waitForFinished(5000) && process_.exitStatus() == QProcess::CrashExit;
}

QString RealProgram::findWindow(const QString& title, int timeoutMs)
{
    QString id;
    (void)QTest::qWaitFor(
        [&] {
            QString out;
            // The anchored, escaped pattern means the whole title must match literally. Only the
            // first id in the output is kept.
            xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')},
                    &out);
            id = out.section(QLatin1Char('\n'), 0, 0).trimmed();
            return !id.isEmpty();
        },
        timeoutMs);
    return id;
}

bool RealProgram::focus(const QString& window)
{
    xdotool({QStringLiteral("windowraise"), window});
    // The result comes from the synchronous focus call alone; the raise that comes first is not
    // checked.
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

bool RealProgram::click(const QString& window, QPoint at)
{
    return focus(window) &&
           xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                    QString::number(at.y())}) &&
           xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

bool RealProgram::type(const QString& text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

bool RealProgram::answer(const QString& title, const QString& typed)
{
    const QString id = findWindow(title);
    if (id.isEmpty() || !focus(id))
        return false;
    QTest::qWait(300); // let the dialog settle its own focus
    if (!typed.isEmpty() && !type(typed))
        return false;
    if (!xdotool({QStringLiteral("key"), QStringLiteral("Return")}))
        return false;
    // Polls with short 200 ms searches, for up to 10 s, until no window with this title remains.
    return QTest::qWaitFor([&] { return findWindow(title, 200).isEmpty(); }, 10000);
}

bool RealProgram::press(const QString& key)
{
    if (!xdotool({QStringLiteral("keydown"), key}))
        return false;
    QTest::qWait(200);
    return xdotool({QStringLiteral("keyup"), key});
}

} // namespace velmora::test
