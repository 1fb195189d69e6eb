// The timing workflow: the end mark (F10) with its rewrite of makesrt2.tmp,
// the import of a text file into step 1, the load of step 2, and the clock.
#include "bench/benchutil.h"
#include "formats/textfile.h"
#include "formats/timecode.h"
#include "formats/workfiles.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"
#include "timing/frmsrt1.h"
#include "timing/frmsrt2.h"
#include "waveform/waveformpanel.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <ctime>
#include <memory>

using namespace velmora;
using namespace velmora::test;
using namespace velmora::bench;

namespace {

// FrmSrt_2 on screen with `lines` lines loaded from makesrt.tmp and a media
// file open, its own timers stopped so nothing runs between the calls; with
// `strip`, the waveform strip shown.
struct TimingForm {
    FakeEnv env;
    FrmSrt_2* form = nullptr;

    explicit TimingForm(qint64 lines, bool strip = false)
    {
        env.settings.waveform = strip;
        writeAll(env.folder.file(kMakeSrtTmp), gbkTextFile(subtitleLines(lines)));
        form = new FrmSrt_2(env.services);
        form->Timer2->stop();
        form->Timer_Hotkey->stop();
        form->show();
        env.dialogs.answerOpen(env.folder.file(QStringLiteral("film.mp4")));
        form->openMedia();
    }
    ~TimingForm() { form->discard(); }
    FakePlayer* player() const { return env.lastPlayer(); }

    // As if lines 1..done had been marked one after the other, two seconds
    // apart: the state the end marks leave behind.
    void advanceTo(qint64 done)
    {
        for (qint64 i = 1; i <= done; ++i) {
            form->timing.LineTimes[size_t(i)].start = timingSplit(2.0 * double(i) + 0.123);
            form->timing.LineTimes[size_t(i)].end = timingSplit(2.0 * double(i) + 1.456);
        }
        form->timing.CurrentLine = done + 1;
        form->timing.DoneCount = done;
        form->ShowLines();
    }
};

// Lines beyond the timed ones, so that no end mark finishes the timing.
constexpr qint64 kSpareLines = 100;

// One F9 + F10 pair on line DoneCount + 1, with DoneCount lines already
// timed: the end mark rewrites makesrt2.tmp with DoneCount + 1 groups. With
// the strip shown, the marks go to the strip as well.
void runMarkEnd(benchmark::State& state, bool strip)
{
    const qint64 done = state.range(0);
    TimingForm t(done + kSpareLines, strip);
    if (t.form->timing.LineCount != done + kSpareLines) {
        state.SkipWithError("the form did not load every line");
        return;
    }
    t.advanceTo(done);
    double clock = 2.0 * double(done + 1);
    // One pair before the clock runs: in real use the end marks before this
    // one have run too (and left whatever they keep warm).
    t.player()->position = clock;
    t.form->MarkStart();
    t.player()->position = clock + 1.25;
    t.form->MarkEnd();
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        state.ResumeTiming();
        t.form->timing.CurrentLine = done + 1;
        t.form->timing.DoneCount = done;
        t.player()->position = clock;
        t.form->MarkStart();
        t.player()->position = clock + 1.25;
        t.form->MarkEnd();
        clock += 0.001;
    }
    const QString record = t.env.folder.file(kMakeSrt2Tmp);
    const qint64 lines = readTextLines(record).value_or(QStringList()).size();
    if (lines != 9 * (done + 1))
        state.SkipWithError("makesrt2.tmp does not hold every timed line");
    if (strip && qint64(t.form->Waveform->strip()->timedLines().size()) != done + 1)
        state.SkipWithError("the strip does not shade every timed line");
    perItem(state, done);
}

void BM_Srt2_MarkEnd(benchmark::State& state) { runMarkEnd(state, false); }
BENCHMARK(BM_Srt2_MarkEnd)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN)
    ->UseRealTime();

void BM_Srt2_MarkEndStripShown(benchmark::State& state) { runMarkEnd(state, true); }
BENCHMARK(BM_Srt2_MarkEndStripShown)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN)
    ->UseRealTime();

// "由文本文件读入" on FrmSrt_1: the open dialog answers with a GBK text file,
// the handler reads it and fills the (empty) list. With `paint`, the timing
// also takes what the import leaves for the event loop: the list's relayout
// and the repaint, which the user waits for as well.
void runImport(benchmark::State& state, bool paint)
{
    const qint64 count = state.range(0);
    FakeEnv env;
    const QString file = env.folder.file(QStringLiteral("lines.txt"));
    writeAll(file, gbkTextFile(subtitleLines(count)));
    auto* form = new FrmSrt_1(env.services);
    form->show();
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        form->ListLrc->clear();
        if (paint)
            settle();
        env.dialogs.calls.clear();
        env.dialogs.answerOpen(file);
        state.ResumeTiming();
        form->importText();
        if (paint)
            QCoreApplication::processEvents();
    }
    if (form->ListLrc->count() != count)
        state.SkipWithError("the list does not hold every line");
    form->discard();
    perItem(state, count);
}

void BM_Srt1_Import(benchmark::State& state) { runImport(state, false); }
BENCHMARK(BM_Srt1_Import)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->UseRealTime();

void BM_Srt1_ImportAndPaint(benchmark::State& state) { runImport(state, true); }
BENCHMARK(BM_Srt1_ImportAndPaint)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->UseRealTime();

// "下一步" creates FrmSrt_2, whose load reads makesrt.tmp (and deletes it).
void BM_Srt2_Load(benchmark::State& state)
{
    const qint64 count = state.range(0);
    FakeEnv env;
    const QByteArray bytes = gbkTextFile(subtitleLines(count));
    const QString tmp = env.folder.file(kMakeSrtTmp);
    qint64 loaded = -1;
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        writeAll(tmp, bytes);
        state.ResumeTiming();
        auto* form = new FrmSrt_2(env.services);
        state.PauseTiming();
        loaded = form->timing.LineCount;
        form->discard();
        settle();
        state.ResumeTiming();
    }
    if (loaded != count || QFileInfo::exists(tmp))
        state.SkipWithError("the load did not take every line or left makesrt.tmp");
    perItem(state, count);
}
BENCHMARK(BM_Srt2_Load)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->UseRealTime();

// One clock tick while the media plays: position, split, format, label.
void BM_Srt2_ClockTick(benchmark::State& state)
{
    TimingForm t(10);
    t.form->start();
    t.form->Timer1->stop();
    FakePlayer* player = t.player();
    player->position = 3599.0;
    runTicks(state, [&] {
        player->position += 0.05;
        t.form->ClockTick();
    });
    if (t.form->LblNow->text() != FormatTimeParts(timingSplit(player->position), QLatin1Char('.')))
        state.SkipWithError("the clock label does not show the position");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Srt2_ClockTick)->Unit(benchmark::kNanosecond)->UseRealTime();

// The same tick followed by the event loop's turn, which repaints the label:
// what a tick costs the GUI thread in all.
void BM_Srt2_ClockTickAndPaint(benchmark::State& state)
{
    TimingForm t(10);
    t.form->start();
    t.form->Timer1->stop();
    FakePlayer* player = t.player();
    player->position = 3599.0;
    settle();
    for (auto _ : state) {
        player->position += 0.05;
        t.form->ClockTick();
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Srt2_ClockTickAndPaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// FrmSrt_2 with the strip shown and its media (a two-minute tone, the real
// player) played 2 s and paused, everything decoded: the process's CPU time
// (every thread) over 5 s of its event loop, as a share of one core.
void BM_Srt2_IdleStripShown(benchmark::State& state)
{
    useCNumericLocale();
    MediaFolder media;
    const QString tone = media.tone(120);
    if (tone.isEmpty()) {
        state.SkipWithError("no media");
        return;
    }
    FakeEnv env;
    RealPlayers players;
    Services services{players, env.dialogs, env.keys, env.folder, env.lastFolders, env.settings};
    env.settings.waveform = true;
    writeAll(env.folder.file(kMakeSrtTmp), gbkTextFile(subtitleLines(10)));
    auto* form = new FrmSrt_2(services);
    form->show();
    QSignalSpy decoded(form->Waveform, &WaveformPanel::decodeFinished);
    env.dialogs.answerOpen(tone);
    form->openMedia();
    form->start();
    runEvents(2000);
    form->pause();
    const bool ready = (decoded.count() > 0 || decoded.wait(20000)) && form->CmdStart->isVisible();
    runEvents(500);
    double share = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double cpu = processCpuSeconds();
        runEvents(5000);
        share = (processCpuSeconds() - cpu) / (double(wall.nsecsElapsed()) / 1e9);
    }
    if (!ready || form->Waveform->strip()->isFrameTimerActive())
        state.SkipWithError("the media did not play and pause, or the strip was not decoded");
    state.counters["cpu_percent"] = 100 * share;
    form->discard();
    settle();
}
BENCHMARK(BM_Srt2_IdleStripShown)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
