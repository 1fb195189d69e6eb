// The dictation workflow: the copy of srt.tmp to the SRT file, the progress
// save and the resume, and the clock of the capture form.
#include "app/frmmain.h"
#include "app/navigator.h"
#include "bench/benchutil.h"
#include "dictation/frmlrcmake2.h"
#include "dictation/frmlrcmake3.h"
#include "formats/progress.h"
#include "formats/srt.h"
#include "formats/textfile.h"
#include "formats/timecode.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace velmora;
using namespace velmora::test;
using namespace velmora::bench;

namespace {

const QString kMedia = QStringLiteral("/home/user/视频/第一课.mp4");

// srt.tmp with `count` entries as the capture form appends them: three
// seconds apart, every fifth of two lines.
QByteArray srtTmpBytes(qint64 count)
{
    QByteArray out;
    for (qint64 i = 1; i <= count; ++i) {
        const float start = float(3.0 * double(i) + 0.25);
        QString text = subtitleLine(i);
        if (i % 5 == 0)
            text += QLatin1Char('\n') + subtitleLine(i + 1000000);
        out += dictationEntry(i, start, start + 2.5f, text);
    }
    return out;
}

// FrmLrcMake_2 as a resume leaves it: srt.tmp holds `count` entries and is
// open for appending, the player paused in the middle of the media.
struct CaptureForm {
    FakeEnv env;
    FrmLrcMake_2* form = nullptr;

    explicit CaptureForm(qint64 count)
    {
        writeAll(srtTmpPath(env.folder.path()), srtTmpBytes(count));
        form = new FrmLrcMake_2(env.services, QString(), QStringLiteral("2"));
        form->Timer1->stop();
        form->Timer_Hotkey->stop();
        form->MediaPlayer1->setUrl(kMedia);
        form->MediaPlayer1->pause();
        form->TxtLrclineIn->setText(QString::number(count));
        form->MediaPlayer1->setCurrentPosition(3.0 * double(count) + 10.0);
        form->TxtLoadFinish->setText(QStringLiteral("true"));
        form->show();
    }
    ~CaptureForm() { form->discard(); }
    FakePlayer* player() const { return env.lastPlayer(); }
};

// "完成" on FrmLrcMake_3: srt.tmp copied to the chosen SRT file, then deleted.
void BM_Lrc3_Finish(benchmark::State& state)
{
    const qint64 count = state.range(0);
    FakeEnv env;
    const QByteArray bytes = srtTmpBytes(count);
    const QString srtTmp = srtTmpPath(env.folder.path());
    const QString destination = env.folder.file(QStringLiteral("第一课.srt"));
    bool copied = true;
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        writeAll(srtTmp, bytes);
        QPointer<FrmLrcMake_3> form = new FrmLrcMake_3(env.services);
        form->show();
        form->TxtFile->setText(destination);
        env.dialogs.calls.clear();
        state.ResumeTiming();
        form->saveResult();
        state.PauseTiming();
        settle();
        if (form) {
            copied = false;
            form->discard();
        }
        state.ResumeTiming();
    }
    if (!copied || QFileInfo::exists(srtTmp) || readAll(destination) != bytes)
        state.SkipWithError("the SRT file is not the copy of srt.tmp");
    perItem(state, count);
}
BENCHMARK(BM_Lrc3_Finish)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->UseRealTime();

// "保存进度" on FrmLrcMake_2 with `count` entries in srt.tmp.
void BM_Lrc2_SaveProgress(benchmark::State& state)
{
    const qint64 count = state.range(0);
    CaptureForm c(count);
    const QString file = c.env.folder.file(QStringLiteral("进度.wz"));
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        c.env.dialogs.calls.clear();
        c.env.dialogs.answerSave(file);
        state.ResumeTiming();
        c.form->saveProgress();
    }
    const ProgressData saved = readProgressFile(file);
    if (saved.kind != ProgressData::Kind::Dictation || leadingWholeNumber(saved.countText) != count ||
        c.env.dialogs.calls.back().text != QStringLiteral("进度文件保存成功！"))
        state.SkipWithError("the progress file was not saved");
    perItem(state, count);
}
BENCHMARK(BM_Lrc2_SaveProgress)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->UseRealTime();

// "读入未完成的进度" on the main menu: the progress file read, srt.tmp rebuilt,
// FrmLrcMake_2 created and shown in its place.
void BM_Resume(benchmark::State& state)
{
    const qint64 count = state.range(0);
    FakeEnv env;
    const QString file = env.folder.file(QStringLiteral("进度.wz"));
    const QByteArray entries = srtTmpBytes(count);
    QStringList entryLines;
    for (const QByteArray& line : splitByteLines(entries))
        entryLines << decodeGbk(line);
    writeAll(file, progressFileBytes(kMedia, count, 75.5, entryLines));
    Navigator nav(env.services);
    nav.onQuit = [] {};
    nav.start();
    const QString srtTmp = srtTmpPath(env.folder.path());
    bool resumed = true;
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        env.dialogs.calls.clear();
        env.dialogs.answerOpen(file);
        state.ResumeTiming();
        nav.resume();
        state.PauseTiming();
        auto* form = qobject_cast<FrmLrcMake_2*>(nav.current());
        if (!form || form->EntryCount != count)
            resumed = false;
        if (nav.current())
            nav.current()->discard();
        nav.showMainMenu();
        settle();
        state.ResumeTiming();
    }
    if (!resumed || readAll(srtTmp) != entries)
        state.SkipWithError("the resume did not rebuild srt.tmp");
    perItem(state, count);
}
BENCHMARK(BM_Resume)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->UseRealTime();

// One tick of the capture form's clock while the media plays.
void BM_Lrc2_ClockTick(benchmark::State& state)
{
    CaptureForm c(0);
    FakePlayer* player = c.player();
    player->position = 3599.0;
    runTicks(state, [&] {
        player->position += 0.05;
        c.form->clockTick();
    });
    if (c.form->LblTime->text() != FormatTimeCode(float(player->position)))
        state.SkipWithError("the clock label does not show the position");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Lrc2_ClockTick)->Unit(benchmark::kNanosecond)->UseRealTime();

// The same tick followed by the event loop's turn, which repaints the label.
void BM_Lrc2_ClockTickAndPaint(benchmark::State& state)
{
    CaptureForm c(0);
    FakePlayer* player = c.player();
    player->position = 3599.0;
    settle();
    for (auto _ : state) {
        player->position += 0.05;
        c.form->clockTick();
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Lrc2_ClockTickAndPaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
