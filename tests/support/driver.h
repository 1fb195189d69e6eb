#pragma once
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace velmora::test {

// The centre, in pixels, of a control placed at left, top, width, height in twips.
QPoint centreOf(int left, int top, int width, int height);

// The whole program in real windows: a copy of the executable in a temporary
// folder of its own (the program keeps its work files beside it), started as
// a process and driven with xdotool. Needs an X server without a window
// manager (the real test label).
class RealProgram {
public:
    // Copies `executable` into a fresh temporary folder.
    explicit RealProgram(const QString& executable);
    // Runs `executable` where it lies (e.g. an unpacked package); folder()
    // is then a fresh temporary folder for the test's own use.
    struct InPlace {};
    RealProgram(const QString& executable, InPlace);
    ~RealProgram();

    bool isValid() const { return valid_; }
    QString folder() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

    // Starts the program with `args` on its command line.
    bool start(const QStringList& args = {});
    // SIGKILL: the program gets no chance to tidy up.
    bool kill();
    QProcess& process() { return process_; }

    // The visible window whose whole title is `title`; empty when none appears in time.
    QString findWindow(const QString& title, int timeoutMs = 15000);
    bool focus(const QString& window);
    bool click(const QString& window, QPoint at);
    bool type(const QString& text);
    // Waits for a window with this title, focuses it, types `typed` if given
    // and presses Return (the default button of a message box, the accept of
    // a file dialog), then waits for the window to go.
    bool answer(const QString& title, const QString& typed = QString());
    // Holds a key (xdotool name, e.g. "F9") for four polling periods.
    bool press(const QString& key);

private:
    QTemporaryDir dir_;
    QString exe_;
    QProcess process_;
    bool valid_ = false;
};

} // namespace velmora::test
