// How early or late a mark is against the media, with the real player on an
// audio-only file and the marking forms' own key polling. The reference is
// the media time at the key-down: the position at which playback restarted
// (seen by an outside observer of the player's core) plus the time since,
// scaled by the speed. After a paused seek there is no restart: the media
// moves from the play.
//
//   markclock [TRIALS]      under xvfb-run or with QT_QPA_PLATFORM=offscreen
#include "dictation/frmlrcmake2.h"
#include "formats/timecode.h"
#include "formats/workfiles.h"
#include "tests/support/fakes.h"
#include "tests/support/media.h"
#include "tests/support/mpvwatch.h"
#include "tests/support/realenv.h"
#include "timing/frmsrt2.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <random>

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

void report(const char* name, std::vector<double> errorsMs)
{
    std::sort(errorsMs.begin(), errorsMs.end());
    const size_t n = errorsMs.size();
    if (n == 0) {
        std::printf("%-45s no marks\n", name);
        return;
    }
    auto at = [&](double q) { return errorsMs[std::min(n - 1, size_t(q * double(n - 1) + 0.5))]; };
    const auto early = std::count_if(errorsMs.begin(), errorsMs.end(), [](double e) { return e < -2; });
    std::printf("%-45s n=%3zu  min %7.1f  median %6.1f  p95 %6.1f  max %6.1f ms  (%ld more than 2 ms early)\n", name, n,
                errorsMs.front(), at(0.5), at(0.95), errorsMs.back(), long(early));
}

struct Env {
    ScriptedDialogs dialogs;
    FakeKeys keys;
    TempAppFolder folder;
    LastFolders lastFolders;
    FakeSettings settings;
};

// One key press as the user makes it: down now, up once the form has marked.
Clock::time_point press(FakeKeys& keys, int vk, const std::function<bool()>& marked)
{
    keys.down.insert(vk);
    const Clock::time_point down = Clock::now();
    if (!runUntil(marked, 2000))
        std::fprintf(stderr, "no mark within 2 s\n");
    keys.down.remove(vk);
    return down;
}

// A seek (while playing, or paused and then played), a wait of 0..300 ms,
// then `mark` returns the mark (seconds) and `keyDown` the key's time.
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
    return t.target + std::max(0.0, seconds(key - zero));
}

std::vector<Trial> trials(int count, bool withPaused, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay(0, 300);
    std::vector<Trial> out;
    for (int i = 0; i < count; ++i)
        out.push_back({withPaused && i % 2 == 1, 5.0 + (i % 50) * 2.0, delay(rng)});
    return out;
}

void measureDictation(const QString& media, int count)
{
    Env env;
    RestartWatch watch;
    RealPlayers players(playerOptions(watch));
    Services services{players, env.dialogs, env.keys, env.folder, env.lastFolders, env.settings};
    auto* form = new FrmLrcMake_2(services, media, QStringLiteral("none"));
    form->show();
    if (!watch.connect()) {
        std::fprintf(stderr, "no IPC connection\n");
        return;
    }
    MediaPlayer& player = *form->MediaPlayer1;
    player.play();
    waitMs(500);
    std::vector<double> seek, paused;
    for (const Trial& t : trials(count, true, 11)) {
        double markAt = 0;
        const double truth = runTrial(player, watch, t, [&] {
            form->StartMark = -1000;
            const Clock::time_point down = press(env.keys, kVkF9, [&] { return form->StartMark != -1000; });
            markAt = form->StartMark;
            return down;
        });
        (t.pausedSeek ? paused : seek).push_back((markAt - truth) * 1000);
        waitMs(60);
    }
    report("FrmLrcMake_2 F9, seek while playing", seek);
    report("FrmLrcMake_2 F9, play after a paused seek", paused);
    std::vector<double> all = seek;
    all.insert(all.end(), paused.begin(), paused.end());
    report("FrmLrcMake_2 F9, all", all);
    form->discard();
}

double partsSeconds(const TimeParts& p) { return p.hours * 3600 + p.minutes * 60 + p.seconds + p.milliseconds / 1000; }

void measureTiming(const QString& media, int count)
{
    Env env;
    QStringList lines;
    for (int i = 1; i <= count + 10; ++i)
        lines << QStringLiteral("line %1").arg(i);
    writeLineList(workFilePath(env.folder.path(), kMakeSrtTmp), lines);
    RestartWatch watch;
    RealPlayers players(playerOptions(watch));
    Services services{players, env.dialogs, env.keys, env.folder, env.lastFolders, env.settings};
    auto* form = new FrmSrt_2(services);
    form->show();
    env.dialogs.answerOpen(media);
    form->openMedia();
    form->start();
    if (!watch.connect()) {
        std::fprintf(stderr, "no IPC connection\n");
        return;
    }
    waitMs(500);
    std::vector<double> errors;
    const std::vector<Trial> list = trials(count, false, 12);
    for (size_t i = 0; i < list.size(); ++i) {
        double markAt = 0;
        const double truth = runTrial(*form->MediaPlayer1, watch, list[i], [&] {
            const size_t line = size_t(form->timing.CurrentLine);
            if (form->CmdAdd->isEnabled()) {
                form->timing.LineTimes[line].start = TimeParts{99, 0, 0, 0};
                const Clock::time_point down =
                    press(env.keys, kVkF9, [&] { return form->timing.LineTimes[line].start.hours != 99; });
                markAt = partsSeconds(form->timing.LineTimes[line].start);
                return down;
            }
            const Clock::time_point down =
                press(env.keys, kVkF10, [&] { return size_t(form->timing.CurrentLine) != line; });
            markAt = partsSeconds(form->timing.LineTimes[line].end);
            return down;
        });
        errors.push_back((markAt - truth) * 1000);
        waitMs(60);
    }
    report("FrmSrt_2 F9/F10 (rule: -50..0 ms)", errors);
    const auto within = std::count_if(errors.begin(), errors.end(), [](double e) { return e >= -52 && e <= 2; });
    std::printf("FrmSrt_2 marks within one tick before the key (-52..+2 ms): %ld of %zu\n", long(within),
                errors.size());
    form->discard();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 100;
    MediaFolder media;
    const QString tone = media.tone(120);
    if (tone.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(media.lastError()));
        return 1;
    }
    std::printf("platform %s, %d marks per form\n", qPrintable(QGuiApplication::platformName()), count);
    measureDictation(tone, count);
    measureTiming(tone, count);
    return 0;
}
