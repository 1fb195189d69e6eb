// Screenshots of the two sizable forms (and, given --media, the review form)
// at their designed size, their least size and stretched to the screen, of
// the main menu with a focused button and of the timing form with a long
// current line, for the docs. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./shoot_forms <docs folder>
// With --all, every form once at its designed size, straight after loading:
// pictures to compare pixel for pixel before and after a change of the code.
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./shoot_forms --all <folder>
// --waveform takes the pictures with the waveform strip shown ("-waveform"
// after the form's name in the file names); --media FILE opens FILE in the forms that have a player
// (--media generated: a video with speech-like bursts of sound made here) and
// waits until the strip's decode has finished, so that the strip shows peaks.
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./shoot_forms --waveform --media generated docs
// VELMORA_TEST_FACES=noto takes them with the Noto CJK faces only.
// --show FORM shows one form (a file stem of --all) with fake players and
// dialogs and keeps it open until standard input ends: a host for tests that
// drive the form from outside. It writes "ready" once the form is on the
// screen, and answers "list" with one line per button and choice
// (kind, object name, name, enabled, checked, shown; tab-separated), then "end";
// "effects" with what the switches do that a person sees: whether the strip
// is on the screen, whether marks snap and whether the speech is sought for
// the dictation's proposals ("strip	1", "snap	0", "split	0"), then "end";
// "time SECONDS" puts the form's player at SECONDS of a two-minute media,
// then writes "end".
#include "app/frmabout.h"
#include "app/frmmain.h"
#include "dictation/frmlrcmake1.h"
#include "dictation/frmlrcmake2.h"
#include "dictation/frmlrcmake3.h"
#include "formats/workfiles.h"
#include "platform/fonts.h"
#include "review/frmreview.h"
#include "tests/support/faces.h"
#include "tests/support/fakes.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"
#include "timing/frmsrt1.h"
#include "timing/frmsrt2.h"
#include "waveform/waveformpanel.h"
#include "window/buttonstyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// What every picture of one run shares.
struct Shots {
    const Services& services;
    ScriptedDialogs& dialogs;
    QString folder;
    QString media; // opened in the forms that have a player; empty: none
    QString suffix; // added to every file stem

    // Where the picture of `stem` goes, e.g. frmsrt2-waveform-designed.png for ("frmsrt2", "-designed").
    QString file(const QString& stem, const QString& view = QString()) const
    {
        return QDir(folder).filePath(stem + suffix + view + QStringLiteral(".png"));
    }
};

// Waits until the strip's decode of the form's media has finished (the
// form has no strip, or shows none: at once).
bool waitForPeaks(Form* form)
{
    auto* panel = form->findChild<WaveformPanel*>();
    if (!panel || !panel->isDecoding())
        return true;
    QSignalSpy finished(panel, &WaveformPanel::decodeFinished);
    if (finished.isEmpty() && !finished.wait(120000)) {
        std::fprintf(stderr, "%s: the decode did not finish\n", qPrintable(form->objectName()));
        return false;
    }
    return true;
}

// Opens the run's media the way the user does on each form that plays one.
void openMedia(Form* form, const Shots& shots)
{
    if (shots.media.isEmpty())
        return;
    if (auto* timing = qobject_cast<FrmSrt_2*>(form)) {
        shots.dialogs.answerOpen(shots.media);
        timing->openMedia();
    } else if (auto* choosing = qobject_cast<FrmLrcMake_1*>(form)) {
        shots.dialogs.answerOpen(shots.media);
        choosing->chooseMedia();
    }
}

FrmLrcMake_2* makeCapture(const Shots& shots)
{
    auto* capture = new FrmLrcMake_2(shots.services, shots.media, QStringLiteral("none"));
    capture->ForwardExit = true;
    return capture;
}

// Shows the form with the run's media open and its strip (if shown) filled.
bool present(Form* form, const Shots& shots)
{
    openMedia(form, shots);
    const bool peaks = waitForPeaks(form);
    form->show();
    return QTest::qWaitForWindowExposed(form) && peaks;
}

bool settle(QWidget* w, QSize size)
{
    QDeadlineTimer deadline(5000);
    while (w->size() != size && !deadline.hasExpired())
        QTest::qWait(20);
    QTest::qWait(300);
    return w->size() == size;
}

bool shoot(Form* form, const Shots& shots, const QString& stem)
{
    if (!present(form, shots))
        return false;
    const QSize designed = form->size();
    settle(form, designed);
    bool ok = form->grab().save(shots.file(stem, QStringLiteral("-designed")));
    const QSize least = form->minimumSize();
    form->resize(least);
    ok = settle(form, least) && ok;
    ok = form->grab().save(shots.file(stem, QStringLiteral("-least"))) && ok;
    const QSize screen = QGuiApplication::primaryScreen()->size();
    form->move(0, 0);
    form->resize(screen);
    ok = settle(form, screen) && ok;
    ok = form->grab().save(shots.file(stem, QStringLiteral("-screen"))) && ok;
    std::printf("%s: %dx%d, least %dx%d, and %dx%d\n", qPrintable(stem + shots.suffix), designed.width(),
                designed.height(), least.width(), least.height(), form->width(), form->height());
    form->discard();
    return ok;
}

// The keyboard focus on the dictation entry, as after one Tab.
bool shootMenuFocus(const Shots& shots)
{
    FrmMain menu;
    menu.show();
    menu.activateWindow();
    if (!QTest::qWaitForWindowActive(&menu))
        return false;
    menu.CmdLrcMakeB->setFocus(Qt::TabFocusReason);
    QTest::qWait(300);
    const bool ok = menu.CmdLrcMakeB->hasFocus() && menu.grab().save(shots.file(QStringLiteral("main-menu-focus")));
    std::printf("main menu, focused button: %dx%d\n", menu.width(), menu.height());
    return ok;
}

// The timing form at its designed size while a long line is being timed.
bool shootLongLine(const Shots& shots)
{
    auto* form = new FrmSrt_2(shots.services);
    form->MarkStart();
    form->MarkEnd();
    form->MarkStart();
    if (!present(form, shots))
        return false;
    settle(form, form->size());
    const bool ok = form->grab().save(shots.file(QStringLiteral("frmsrt2-long-line")));
    std::printf("frmsrt2-long-line%s: %dx%d, current line at %.1f pt\n", qPrintable(shots.suffix), form->width(),
                form->height(), form->Label2->font().pointSizeF());
    form->discard();
    return ok;
}

bool shootDesigned(Form* form, const Shots& shots, const QString& stem)
{
    if (!present(form, shots))
        return false;
    settle(form, form->size());
    const bool ok = form->grab().save(shots.file(stem));
    std::printf("%s: %dx%d\n", qPrintable(stem + shots.suffix), form->width(), form->height());
    form->discard();
    return ok;
}

void writeThreeLines(const QString& workFolder)
{
    writeLineList(workFilePath(workFolder, kMakeSrtTmp),
                  {QStringLiteral("第一行字幕"), QStringLiteral("第二行字幕"), QStringLiteral("第三行字幕")});
}

bool shootAll(const Shots& shots, const QString& workFolder)
{
    writeThreeLines(workFolder);
    auto* menu = new FrmMain;
    bool ok = shootDesigned(menu, shots, QStringLiteral("frmmain"));
    auto* owner = new FrmMain;
    ok = shootDesigned(new FrmAbout(owner), shots, QStringLiteral("frmabout")) && ok;
    owner->discard();
    ok = shootDesigned(new FrmSrt_1(shots.services), shots, QStringLiteral("frmsrt1")) && ok;
    ok = shootDesigned(new FrmSrt_2(shots.services), shots, QStringLiteral("frmsrt2")) && ok;
    ok = shootDesigned(new FrmLrcMake_1(shots.services), shots, QStringLiteral("frmlrcmake1")) && ok;
    ok = shootDesigned(makeCapture(shots), shots, QStringLiteral("frmlrcmake2")) && ok;
    ok = shootDesigned(new FrmLrcMake_3(shots.services), shots, QStringLiteral("frmlrcmake3")) && ok;
    return ok;
}

FrmReview* makeReview(const Shots& shots, const QString& workFolder);

bool shootDocs(const Shots& shots, const QString& workFolder)
{
    // A few lines handed over by the text step.
    writeLineList(workFilePath(workFolder, kMakeSrtTmp),
                  {QStringLiteral("第一行字幕"), QStringLiteral("第二行字幕，正在计时"), QStringLiteral("第三行字幕")});
    bool ok = shoot(new FrmSrt_2(shots.services), shots, QStringLiteral("frmsrt2"));

    // A 65-character current line between two short ones.
    writeLineList(workFilePath(workFolder, kMakeSrtTmp),
                  {QStringLiteral("第一行字幕"),
                   QStringLiteral("这一行字幕特别长，一共有六十五个字：今天我们一起去看看山那边的小村庄，听说那里的秋天"
                                  "特别美丽，树叶都变成了金黄色，真的是很好看啊。"),
                   QStringLiteral("第三行字幕")});
    ok = shootLongLine(shots) && ok;

    ok = shoot(makeCapture(shots), shots, QStringLiteral("frmlrcmake2")) && ok;
    // The review plays with the real player only what really is a media file.
    if (!shots.media.isEmpty())
        ok = shoot(makeReview(shots, workFolder), shots, QStringLiteral("frmreview")) && ok;
    // The menu has no strip: its picture is the same either way.
    if (shots.suffix.isEmpty())
        ok = shootMenuFocus(shots) && ok;
    return ok;
}

// A minute of test picture with a gliding tone in bursts of syllables,
// between pauses of different lengths, so that the strip looks like speech.
QString generatedMedia(MediaFolder& media)
{
    const QString sound =
        QStringLiteral("aevalsrc='0.8*sin(2*PI*(170+50*sin(2*PI*0.3*t))*t)*(0.15+0.85*abs(sin(2*PI*2.2*t)))"
                       "*gt(sin(2*PI*0.19*t)+0.8*sin(2*PI*0.53*t+1)+0.35\\,0)':s=44100:d=60");
    const QString path = media.ffmpeg(
        QStringLiteral("speech.mkv"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc=size=320x240:rate=25:duration=60"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), sound, QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
         QStringLiteral("5"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-shortest")});
    if (path.isEmpty())
        std::fprintf(stderr, "cannot make the media: %s\n", qPrintable(media.lastError()));
    return path;
}

// One line per button and choice of the form, for a test in another process.
void listControls(QWidget* form)
{
    const auto yes = [](bool b) { return b ? "1" : "0"; };
    const auto line = [&](const char* kind, QWidget* w, const QString& name, bool checked) {
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", kind, qPrintable(w->objectName()), qPrintable(name),
                    yes(w->isEnabled()), yes(checked), yes(w->isVisible()));
    };
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
        if (qobject_cast<QCheckBox*>(b))
            line("check box", b, b->text(), b->isChecked());
        else if (auto* push =
                     qobject_cast<QPushButton*>(b)) // a screen reader says the accessible name when there is one
            line(push->menu() ? "button menu" : "push button", b,
                 b->accessibleName().isEmpty() ? b->text() : b->accessibleName(), b->isChecked());
        else if (qobject_cast<QToolButton*>(b))
            line("tool button", b, b->accessibleName().isEmpty() ? b->text() : b->accessibleName(), b->isChecked());
    }
    for (QComboBox* c : form->findChildren<QComboBox*>())
        line("combo box", c, c->accessibleName(), false);
    std::printf("end\n");
    std::fflush(stdout);
}

// What the form's switches have done, for a test in another process.
void listEffects(QWidget* form)
{
    if (auto* panel = form->findChild<WaveformPanel*>()) {
        std::printf("strip\t%d\n", panel->strip() && panel->strip()->isVisible() ? 1 : 0);
        std::printf("snap\t%d\n", panel->isSnapping() ? 1 : 0);
        // The dictation's proposals need the speech of the media.
        std::printf("split\t%d\n", panel->wantsStretches() ? 1 : 0);
    }
    std::printf("end\n");
    std::fflush(stdout);
}

Form* makeForm(const QString& name, const Shots& shots, QObject* keeper)
{
    if (name == QLatin1String("frmmain"))
        return new FrmMain;
    if (name == QLatin1String("frmabout")) {
        auto* owner = new FrmMain;
        QObject::connect(keeper, &QObject::destroyed, owner, [owner] { owner->discard(); });
        return new FrmAbout(owner);
    }
    if (name == QLatin1String("frmsrt1"))
        return new FrmSrt_1(shots.services);
    if (name == QLatin1String("frmsrt2"))
        return new FrmSrt_2(shots.services);
    if (name == QLatin1String("frmlrcmake1"))
        return new FrmLrcMake_1(shots.services);
    if (name == QLatin1String("frmlrcmake2"))
        return makeCapture(shots);
    if (name == QLatin1String("frmlrcmake3"))
        return new FrmLrcMake_3(shots.services);
    return nullptr;
}

// The review form on a three-entry SRT file whose second entry is read too
// fast, with the run's media, or else a media file only the fake player plays.
FrmReview* makeReview(const Shots& shots, const QString& workFolder)
{
    const QString srt = QDir(workFolder).filePath(QStringLiteral("review.srt"));
    QFile file(srt);
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    file.write(QStringLiteral("1\r\n00:00:01,000 --> 00:00:03,000\r\n第一行字幕\r\n\r\n"
                              "2\r\n00:00:04,000 --> 00:00:04,500\r\n这一行字幕在半秒之内读不完\r\n\r\n"
                              "3\r\n00:00:06,000 --> 00:00:08,000\r\n第三行字幕\r\n")
                   .toUtf8());
    file.close();
    auto* review = new FrmReview(shots.services);
    if (!review->openFile(srt)) {
        review->discard();
        return nullptr;
    }
    review->setMedia(shots.media.isEmpty() ? QDir(workFolder).filePath(QStringLiteral("review.mkv")) : shots.media);
    return review;
}

// Puts the form's fake player at `seconds` of a two-minute media, as if
// the user had opened one and moved there.
void setPlayerTime(QWidget* form, double seconds)
{
    if (auto* fake = form->findChild<FakePlayer*>()) {
        fake->loaded = true;
        fake->length = 120;
        fake->setCurrentPosition(seconds);
    }
    std::printf("end\n");
    std::fflush(stdout);
}

// Shows one form until standard input ends, answering "list" meanwhile.
int host(const QString& name, const Shots& shots, const QString& workFolder)
{
    writeThreeLines(workFolder);
    QObject keeper;
    QPointer<Form> form =
        name == QLatin1String("frmreview") ? makeReview(shots, workFolder) : makeForm(name, shots, &keeper);
    if (!form) {
        std::fprintf(stderr, "no form called %s\n", qPrintable(name));
        return 2;
    }
    if (!present(form, shots))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, form.data(), [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buf, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QByteArray command = pending.left(end).trimmed();
            if (command == "list")
                listControls(form);
            else if (command == "effects")
                listEffects(form);
            else if (command.startsWith("time "))
                setPlayerTime(form, command.mid(5).toDouble());
        }
    });
    // The form may close itself (a button through the bus, say): then the host ends too.
    QObject::connect(form.data(), &QObject::destroyed, qApp, &QCoreApplication::quit);
    const int status = QCoreApplication::exec();
    if (form)
        form->discard();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    useCNumericLocale();
    // VELMORA_TEST_FACES=noto: as on a machine with only the Noto CJK faces.
    for (const QString& wrong : installTestFaces())
        std::fprintf(stderr, "%s\n", qPrintable(wrong));
    QApplication::setFont(formFont(kSong, 9));
    applyButtonStyle(app);

    QCommandLineParser args;
    const QCommandLineOption all(QStringLiteral("all"), QStringLiteral("Every form once at its designed size."));
    const QCommandLineOption waveform(QStringLiteral("waveform"), QStringLiteral("Show the waveform strip."));
    const QCommandLineOption media(QStringLiteral("media"),
                                   QStringLiteral("Open FILE in the forms with a player (\"generated\": make one)."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption show(QStringLiteral("show"), QStringLiteral("Show FORM until standard input ends."),
                                  QStringLiteral("FORM"));
    args.addOptions({all, waveform, media, show});
    args.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the pictures go (default: docs)."));
    args.process(app);

    FakeEnv env;
    env.settings.waveform = args.isSet(waveform);
    MediaFolder generated;
    QString mediaPath = args.value(media);
    if (mediaPath == QLatin1String("generated")) {
        mediaPath = generatedMedia(generated);
        if (mediaPath.isEmpty())
            return 1;
    } else if (!mediaPath.isEmpty()) {
        mediaPath = QFileInfo(mediaPath).absoluteFilePath();
    }
    const QString folder = args.positionalArguments().value(0, QStringLiteral("docs"));
    const QString suffix = args.isSet(waveform) ? QStringLiteral("-waveform") : QString();

    // The host drives its forms through fakes alone; the pictures show the real player.
    if (args.isSet(show))
        return host(args.value(show), Shots{env.services, env.dialogs, folder, mediaPath, suffix}, env.folder.path());

    RealPlayers players;
    Services services{players, env.dialogs, env.keys, env.folder, env.lastFolders, env.settings};
    const Shots shots{services, env.dialogs, folder, mediaPath, suffix};
    const bool ok = args.isSet(all) ? shootAll(shots, env.folder.path()) : shootDocs(shots, env.folder.path());
    return ok ? 0 : 1;
}
