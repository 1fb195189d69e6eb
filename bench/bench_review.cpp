// The review core on large files: reading an SRT, opening it into the
// document and its table (and painting a table view over it), one change
// with its journal record, and the save.
#include "app/frmmain.h"
#include "benchutil.h"
#include "formats/srtreader.h"
#include "formats/textfile.h"
#include "review/frmreview.h"
#include "review/reviewdocument.h"
#include "review/reviewtablemodel.h"
#include "tests/support/fakes.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

using namespace velmora;
using namespace velmora::bench;

namespace {

QString srtTime(qint64 ms) { return formatSrtTime(ms); }

// `count` entries as the marking forms write them: GBK, CR LF, three seconds
// apart, every fifth with two text lines.
QByteArray srtFile(qint64 count)
{
    QString text;
    text.reserve(count * 64);
    for (qint64 i = 0; i < count; ++i) {
        text += QString::number(i + 1) + QLatin1String("\r\n");
        text += srtTime(i * 3000 + 500) + QLatin1String(" --> ") + srtTime(i * 3000 + 2700) + QLatin1String("\r\n");
        text += subtitleLine(i);
        if (i % 5 == 4)
            text += QLatin1String("\r\n") + subtitleLine(i + count);
        text += QLatin1String("\r\n\r\n");
    }
    return gbk(text);
}

struct SrtOnDisk {
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
    explicit SrtOnDisk(qint64 count) : path(dir.filePath("review.srt")), bytes(srtFile(count))
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the benchmark's SRT");
    }
};

// parseSrt of the bytes alone (decoding included). Goal: part of the open.
void BM_Review_Parse(benchmark::State& state)
{
    const QByteArray bytes = srtFile(state.range(0));
    for (auto _ : state) {
        const SrtReadResult r = parseSrt(bytes);
        if (r.document.entries.size() != size_t(state.range(0)))
            state.SkipWithError("wrong entry count");
        benchmark::DoNotOptimize(r.document.entries.data());
    }
    state.counters["file_MB"] = double(bytes.size()) / (1024.0 * 1024.0);
    perItem(state, state.range(0));
}
BENCHMARK(BM_Review_Parse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file read from disk into the document, the model over it, a table
// view shown and painted once (its first screen). Goal: <= 50 ms at 10,000,
// <= 400 ms at 100,000.
void BM_Review_OpenAndPaint(benchmark::State& state)
{
    SrtOnDisk file(state.range(0));
    for (auto _ : state) {
        ReviewDocument doc;
        ReviewTableModel model(&doc);
        QTableView view;
        view.resize(1200, 700);
        if (doc.open(file.path) != SrtReadStatus::Ok)
            state.SkipWithError("not opened");
        view.setModel(&model);
        view.show();
        const QPixmap shot = view.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
        state.PauseTiming();
        view.hide();
        settle();
        state.ResumeTiming();
    }
    perItem(state, state.range(0));
}
BENCHMARK(BM_Review_OpenAndPaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One change in the middle of the document with the model attached: the
// command, its journal record appended and flushed, the rows announced.
// /0 a re-mark (start and end), /1 a cell's text. Goal: <= 2 ms, the same at
// every size.
void BM_Review_EditWithJournal(benchmark::State& state)
{
    const qint64 count = state.range(0);
    SrtOnDisk file(count);
    ReviewDocument doc;
    ReviewTableModel model(&doc);
    if (doc.open(file.path) != SrtReadStatus::Ok)
        state.SkipWithError("not opened");
    doc.setJournalPath(file.dir.filePath("review.journal"));
    const qsizetype row = count / 2;
    const SrtEntry original = doc.entry(row);
    const QString other = original.text + QStringLiteral("。");
    qint64 i = 0;
    for (auto _ : state) {
        const bool odd = (++i & 1) != 0;
        if (state.range(1) == 0)
            doc.setTimes(row, original.startMs + (odd ? 40 : 0), original.endMs - (odd ? 40 : 0));
        else
            doc.setText(row, odd ? other : original.text);
    }
    state.counters["journal_bytes"] = double(QFile(doc.journalPath()).size());
    state.SetComplexityN(count);
}
BENCHMARK(BM_Review_EditWithJournal)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// "保存" of a changed document: written, synced and renamed, journal
// removed. /0: the first save after opening (the whole file encoded);
// /1: a save after an earlier one (only the changed part encoded). Goal:
// <= 150 ms at 100,000.
void BM_Review_Save(benchmark::State& state)
{
    SrtOnDisk file(state.range(0));
    const bool first = state.range(1) == 0;
    auto doc = std::make_unique<ReviewDocument>();
    if (doc->open(file.path) != SrtReadStatus::Ok)
        state.SkipWithError("not opened");
    qint64 i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (first) {
            doc = std::make_unique<ReviewDocument>();
            doc->open(file.path);
        }
        doc->setJournalPath(file.dir.filePath("review.journal"));
        doc->setEnd(state.range(0) / 2, 2700 + (++i % 2));
        state.ResumeTiming();
        if (!doc->save())
            state.SkipWithError("not saved");
    }
    perItem(state, state.range(0));
}
BENCHMARK(BM_Review_Save)->ArgsProduct({{10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

long residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

// Resident memory the open document, its model and a painted view add:
// `added_MB`. Goal (with the form): <= 60 MB above the main menu's.
void BM_Review_Memory(benchmark::State& state)
{
    SrtOnDisk file(state.range(0));
    for (auto _ : state) {
        settle();
        const long before = residentKb();
        auto doc = std::make_unique<ReviewDocument>();
        auto model = std::make_unique<ReviewTableModel>(doc.get());
        auto view = std::make_unique<QTableView>();
        view->resize(1200, 700);
        doc->open(file.path);
        view->setModel(model.get());
        view->show();
        benchmark::DoNotOptimize(view->grab().cacheKey());
        settle();
        state.counters["added_MB"] = double(residentKb() - before) / 1024.0;
    }
}
BENCHMARK(BM_Review_Memory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// writeSrt alone: the part of the save that is not the disk.
void BM_Review_WriteBytes(benchmark::State& state)
{
    const SrtDocument doc = parseSrt(srtFile(state.range(0))).document;
    for (auto _ : state) {
        const QByteArray bytes = writeSrt(doc);
        benchmark::DoNotOptimize(bytes.constData());
    }
    perItem(state, state.range(0));
}
BENCHMARK(BM_Review_WriteBytes)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The table scrolled by a page and painted, at 100,000 entries: only the
// rows on the screen are asked for. Goal: <= 4 ms a paint, the same at any depth.
void BM_Review_ScrollPage(benchmark::State& state)
{
    SrtOnDisk file(state.range(0));
    ReviewDocument doc;
    ReviewTableModel model(&doc);
    QTableView view;
    view.resize(1200, 700);
    if (doc.open(file.path) != SrtReadStatus::Ok)
        state.SkipWithError("not opened");
    view.setModel(&model);
    view.show();
    settle();
    QScrollBar* bar = view.verticalScrollBar();
    for (auto _ : state) {
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        const QPixmap shot = view.viewport()->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}
BENCHMARK(BM_Review_ScrollPage)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The review form itself (player faked, strip shown) over 100,000 entries:
// resident memory above the shown main menu's (`added_MB`). Goal: <= 60 MB.
void BM_Review_FormMemory(benchmark::State& state)
{
    SrtOnDisk file(state.range(0));
    for (auto _ : state) {
        test::FakeEnv env;
        auto* menu = new FrmMain;
        menu->show();
        settle();
        const long before = residentKb();
        auto* form = new FrmReview(env.services);
        if (!form->openFile(file.path))
            state.SkipWithError("not opened");
        form->setMedia(file.dir.filePath("review.mkv"));
        form->show();
        benchmark::DoNotOptimize(form->grab().cacheKey());
        settle();
        state.counters["added_MB"] = double(residentKb() - before) / 1024.0;
        form->discard();
        menu->discard();
        settle();
    }
}
BENCHMARK(BM_Review_FormMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The form's own table (its delegate, its columns) scrolled by a page and
// painted, at 100,000 entries. Goal: <= 4 ms a paint.
void BM_Review_FormScrollPage(benchmark::State& state)
{
    SrtOnDisk file(state.range(0));
    test::FakeEnv env;
    auto* form = new FrmReview(env.services);
    if (!form->openFile(file.path))
        state.SkipWithError("not opened");
    form->resize(1200, 900);
    form->show();
    settle();
    QScrollBar* bar = form->TblEntries->verticalScrollBar();
    for (auto _ : state) {
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        const QPixmap shot = form->TblEntries->viewport()->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
    state.counters["rows_shown"] =
        double(form->TblEntries->rowAt(form->TblEntries->viewport()->height() - 1) - form->TblEntries->rowAt(0) + 1);
    form->discard();
    settle();
}
BENCHMARK(BM_Review_FormScrollPage)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
