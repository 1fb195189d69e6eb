// How early or late a mark is against the media, with the real player on an
// audio-only file. Keys go down at known steady-clock times, in-process
// through the fake key reader or, under X, as real XTEST key events read by
// the program's X11 reader. The reference is the media time at the
// key-down: the position at which playback restarted (seen by an outside
// observer of the player's core) plus the time since, scaled by the speed.
// After a paused seek there is no restart: the media moves from the play.
// Then the idle CPU of the open marking forms.
//
//   markclock [TRIALS]      under xvfb-run (the XTEST keys need X), or with
//                           QT_QPA_PLATFORM=offscreen (fake keys only)
#include "dictation/frmlrcmake2.h"
#include "formats/timecode.h"
#include "formats/workfiles.h"
#include "platform/x11keystate.h"
#include "tests/support/fakes.h"
#include "tests/support/media.h"
#include "tests/support/mpvwatch.h"
#include "tests/support/realenv.h"
#include "timing/frmsrt2.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <functional>
#include <random>

#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace velmora;
using namespace velmora::test;
using Clock = RestartWatch::Clock;

namespace {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs the event loop until `done` or `ms` have passed.
bool runUntil(const std::function<bool()>& done, int ms)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

void waitMs(int ms)
{
    runUntil([] { return false; }, ms);
}

QStringList playerOptions(const RestartWatch& watch)
{
    QStringList options = QGuiApplication::platformName() == QLatin1String("offscreen")
                              ? QStringList{QStringLiteral("ao=null")}
                              : realPlayerOptions();
    return options << watch.option();
}

void report(const QString& name, std::vector<double> errorsMs)
{
    std::sort(errorsMs.begin(), errorsMs.end());
    const size_t n = errorsMs.size();
    if (n == 0) {
        std::printf("%-58s no marks\n", qPrintable(name));
        return;
    }
    auto at = [&](double q) { return errorsMs[std::min(n - 1, size_t(q * double(n - 1) + 0.5))]; };
    const auto early = std::count_if(errorsMs.begin(), errorsMs.end(), [](double e) { return e < -2; });
    std::printf("%-58s n=%3zu  min %7.1f  median %6.1f  p95 %6.1f  max %6.1f ms  (%ld more than 2 ms early)\n",
                qPrintable(name), n, errorsMs.front(), at(0.5), at(0.95), errorsMs.back(), long(early));
    std::fflush(stdout);
}

// Presses a key and lets it go once the form has marked; gives the key's
// time on the steady clock.
using Press = std::function<Clock::time_point(int vk, const std::function<bool()>& marked)>;

Press fakePress(FakeKeys& keys)
{
    return [&keys](int vk, const std::function<bool()>& marked) {
        const qint64 at = steadyNowMs();
        keys.press(vk, at);
        if (!runUntil(marked, 2000))
            std::fprintf(stderr, "no mark within 2 s\n");
        keys.release(vk);
        return Clock::time_point(std::chrono::milliseconds(at));
    };
}

// XTEST through libXtst, opened at run time (only its library is installed).
class Xtest {
public:
    Xtest()
    {
        lib_ = dlopen("libXtst.so.6", RTLD_NOW);
        if (lib_)
            fake_ = reinterpret_cast<FakeKey>(dlsym(lib_, "XTestFakeKeyEvent"));
        if (fake_)
            dpy_ = XOpenDisplay(nullptr);
    }
    ~Xtest()
    {
        if (dpy_)
            XCloseDisplay(dpy_);
        if (lib_)
            dlclose(lib_);
    }
    bool ok() const { return dpy_ != nullptr; }
    // The key goes down (or up) now: sent and flushed, the server takes it
    // at once. Gives the moment just before the send.
    Clock::time_point key(int vk, bool down)
    {
        const KeyCode code = XKeysymToKeycode(dpy_, vk == kVkF9 ? XK_F9 : XK_F10);
        const Clock::time_point before = Clock::now();
        fake_(dpy_, code, down ? True : False, 0);
        XFlush(dpy_);
        return before;
    }

private:
    using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);
    void* lib_ = nullptr;
    FakeKey fake_ = nullptr;
    Display* dpy_ = nullptr;
};

Press xtestPress(Xtest& xtest)
{
    return [&xtest](int vk, const std::function<bool()>& marked) {
        const Clock::time_point at = xtest.key(vk, true);
        if (!runUntil(marked, 2000))
            std::fprintf(stderr, "no mark within 2 s\n");
        xtest.key(vk, false);
        return at;
    };
}

struct Env {
    ScriptedDialogs dialogs;
    TempAppFolder folder;
    LastFolders lastFolders;
    FakeSettings settings;
};

// A seek (while playing, or paused and then played), a wait of 0..300 ms,
// then `mark` returns the key's time; the truth is the media time then.
struct Trial {
    bool pausedSeek;
    double target;
    int delayMs;
};

template <typename Mark>
double runTrial(MediaPlayer& player, RestartWatch& watch, const Trial& t, Mark mark)
{
    const size_t before = watch.count();
    if (t.pausedSeek)
        player.pause();
    player.setCurrentPosition(t.target);
    Clock::time_point zero = Clock::now();
    if (t.pausedSeek) {
        runUntil([&] { return watch.count() > before; }, 3000);
        waitMs(100);
        zero = Clock::now();
        player.play();
    }
    waitMs(t.delayMs);
    const Clock::time_point key = mark();
    const std::optional<Clock::time_point> restart = watch.waitFor(before + 1, 3000);
    if (!restart)
        return std::nan("");
    if (!t.pausedSeek)
        zero = *restart;
    return t.target + std::max(0.0, seconds(key - zero)) * player.speed();
}

// `pairs`: the kind of seek changes every second trial, so that F9 and F10
// taken in turn each meet both kinds.
std::vector<Trial> trials(int count, unsigned seed, bool pairs)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay(0, 300);
    std::vector<Trial> out;
    for (int i = 0; i < count; ++i)
        // Forward only, within the two-minute tone: a seek back before the
        // timed lines would make FrmSrt_2 take them back.
        out.push_back({(pairs ? i / 2 : i) % 2 == 1, 5.0 + (i % 60) * 1.8, delay(rng)});
    return out;
}

void reportSplit(const QString& name, const std::vector<double>& seek, const std::vector<double>& paused)
{
    report(name + QStringLiteral(", seek while playing"), seek);
    report(name + QStringLiteral(", play after a paused seek"), paused);
    std::vector<double> all = seek;
    all.insert(all.end(), paused.begin(), paused.end());
    report(name + QStringLiteral(", all"), all);
}

void measureDictation(const QString& media, int count, KeyState& keys, const Press& press, double speed,
                      const QString& name)
{
    Env env;
    RestartWatch watch;
    RealPlayers players(playerOptions(watch));
    Services services{players, env.dialogs, keys, env.folder, env.lastFolders, env.settings};
    auto* form = new FrmLrcMake_2(services, media, QStringLiteral("none"));
    form->show();
    if (!watch.connect()) {
        std::fprintf(stderr, "no IPC connection\n");
        return;
    }
    MediaPlayer& player = *form->MediaPlayer1;
    player.setSpeed(speed);
    player.play();
    waitMs(500);
    std::vector<double> seek, paused;
    for (const Trial& t : trials(count, 11, false)) {
        double markAt = 0;
        const double truth = runTrial(player, watch, t, [&] {
            form->StartMark = -1000;
            const Clock::time_point down = press(kVkF9, [&] { return form->StartMark != -1000; });
            markAt = form->StartMark;
            return down;
        });
        (t.pausedSeek ? paused : seek).push_back((markAt - truth) * 1000);
        waitMs(60);
    }
    reportSplit(name, seek, paused);
    form->discard();
}

double partsSeconds(const TimeParts& p) { return p.hours * 3600 + p.minutes * 60 + p.seconds + p.milliseconds / 1000; }

void measureTiming(const QString& media, int count, KeyState& keys, const Press& press, double speed,
                   const QString& name)
{
    Env env;
    QStringList lines;
    for (int i = 1; i <= count + 10; ++i)
        lines << QStringLiteral("line %1").arg(i);
    writeLineList(workFilePath(env.folder.path(), kMakeSrtTmp), lines);
    RestartWatch watch;
    RealPlayers players(playerOptions(watch));
    Services services{players, env.dialogs, keys, env.folder, env.lastFolders, env.settings};
    auto* form = new FrmSrt_2(services);
    form->show();
    env.dialogs.answerOpen(media);
    form->openMedia();
    form->start();
    if (!watch.connect()) {
        std::fprintf(stderr, "no IPC connection\n");
        return;
    }
    form->MediaPlayer1->setSpeed(speed);
    waitMs(500);
    std::vector<double> seek, paused;
    const std::vector<Trial> list = trials(count, 12, true);
    for (size_t i = 0; i < list.size(); ++i) {
        double markAt = 0;
        const double truth = runTrial(*form->MediaPlayer1, watch, list[i], [&] {
            const size_t line = size_t(form->timing.CurrentLine);
            if (form->CmdAdd->isEnabled() && !form->CmdAdd2->isEnabled()) {
                form->timing.LineTimes[line].start = TimeParts{99, 0, 0, 0};
                const Clock::time_point down =
                    press(kVkF9, [&] { return form->timing.LineTimes[line].start.hours != 99; });
                markAt = partsSeconds(form->timing.LineTimes[line].start);
                return down;
            }
            const Clock::time_point down = press(kVkF10, [&] { return size_t(form->timing.CurrentLine) != line; });
            markAt = partsSeconds(form->timing.LineTimes[line].end);
            return down;
        });
        (list[i].pausedSeek ? paused : seek).push_back((markAt - truth) * 1000);
        if (std::abs(markAt - truth) > 0.010)
            std::fprintf(stderr, "%s: trial %zu (%s, target %.1f, F%d): mark %.4f, truth %.4f\n", qPrintable(name), i,
                         list[i].pausedSeek ? "paused seek" : "seek", list[i].target,
                         form->CmdAdd2->isEnabled() ? 9 : 10, markAt, truth);
        waitMs(60);
    }
    reportSplit(name, seek, paused);
    form->discard();
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU time a second, in ms, while the event loop runs for `ms`; with
// `oldPoll`, a 50 ms key poll as the forms ran before beside it.
double idleCpu(KeyState& keys, bool oldPoll, int ms)
{
    QTimer poll;
    poll.setInterval(50);
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        (void)keys.keyIsDown(kVkF9);
        (void)keys.keyIsDown(kVkF10);
    });
    if (oldPoll)
        poll.start();
    const double start = cpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return (cpuSeconds() - start) * 1000 / (ms / 1000.0);
}

void measureIdle(const QString& media, KeyState& keys, const char* keysName)
{
    constexpr int kSpanMs = 10000;
    {
        Env env;
        QStringList lines{QStringLiteral("a"), QStringLiteral("b")};
        writeLineList(workFilePath(env.folder.path(), kMakeSrtTmp), lines);
        RealPlayers players;
        Services services{players, env.dialogs, keys, env.folder, env.lastFolders, env.settings};
        auto* form = new FrmSrt_2(services);
        form->show();
        env.dialogs.answerOpen(media);
        form->openMedia();
        form->start();
        waitMs(500);
        form->pause();
        waitMs(500);
        const double now = idleCpu(keys, false, kSpanMs);
        const double before = idleCpu(keys, true, kSpanMs);
        std::printf("idle CPU, FrmSrt_2 paused (%s): %.1f ms/s; with the former 50 ms key poll: %.1f ms/s\n", keysName,
                    now, before);
        form->discard();
    }
    {
        Env env;
        RealPlayers players;
        Services services{players, env.dialogs, keys, env.folder, env.lastFolders, env.settings};
        auto* form = new FrmLrcMake_2(services, media, QStringLiteral("none"));
        form->show();
        form->MediaPlayer1->play();
        waitMs(1000);
        form->takeEndMark(); // 0 .. now, looped
        waitMs(500);
        const double now = idleCpu(keys, false, kSpanMs);
        const double before = idleCpu(keys, true, kSpanMs);
        std::printf("idle CPU, FrmLrcMake_2 looping (%s): %.1f ms/s; with the former 50 ms key poll: %.1f ms/s\n",
                    keysName, now, before);
        std::fflush(stdout);
        form->discard();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 60;
    MediaFolder media;
    const QString tone = media.tone(120);
    if (tone.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(media.lastError()));
        return 1;
    }
    std::printf("platform %s, %d marks per form and case\n", qPrintable(QGuiApplication::platformName()), count);

    FakeKeys fake;
    const Press fakeKeys = fakePress(fake);
    for (double speed : {1.0, 0.5}) {
        const QString at = QStringLiteral(" (fake keys, speed %1)").arg(speed);
        measureDictation(tone, count, fake, fakeKeys, speed, QStringLiteral("FrmLrcMake_2 F9") + at);
        measureTiming(tone, count, fake, fakeKeys, speed, QStringLiteral("FrmSrt_2 F9/F10") + at);
    }

    Xtest xtest;
    std::unique_ptr<X11KeyState> x11;
    if (QGuiApplication::platformName() == QLatin1String("xcb") && xtest.ok())
        x11 = std::make_unique<X11KeyState>();
    if (x11 && x11->usesEvents()) {
        const Press realKeys = xtestPress(xtest);
        for (double speed : {1.0, 0.5}) {
            const QString at = QStringLiteral(" (XTEST keys, speed %1)").arg(speed);
            measureDictation(tone, count, *x11, realKeys, speed, QStringLiteral("FrmLrcMake_2 F9") + at);
            measureTiming(tone, count, *x11, realKeys, speed, QStringLiteral("FrmSrt_2 F9/F10") + at);
        }
        measureIdle(tone, *x11, "X11 reader");
    } else {
        std::printf("no X server with XInput 2 and XTEST: real keys not measured\n");
        measureIdle(tone, fake, "fake keys");
    }
    return 0;
}
