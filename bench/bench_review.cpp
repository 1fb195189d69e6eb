// The review core on large files: reading an SRT, opening it into the
// document and its table (and painting a table view over it), one change
// with its journal record, and the save.
#include "app/frmmain.h"
#include "benchutil.h"
#include "formats/atomicwrite.h"
#include "formats/srtreader.h"
#include "formats/srttools.h"
#include "formats/textfile.h"
#include "review/frmreview.h"
#include "review/problemfilter.h"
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
// command, its journal record appended and flushed, the overlaps brought up
// to date, the rows announced.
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
    // Asked once, as a view does: from then on each change keeps the
    // overlaps of every row up to date.
    benchmark::DoNotOptimize(model.data(model.index(0, ReviewTableModel::ProblemsColumn)));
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

namespace {

// `count` entries in UTF-8 where every one needs `fix` (the fourth argument
// of the fix cases): /0 too fast (12 characters in 1 s, 2 s apart), /1 a gap
// of 0.3 s, /2 an overlap of 0.2 s, /3 too short (0.5 s, 2 s apart).
QByteArray fixFile(qint64 count, int fix)
{
    QString text;
    text.reserve(count * 60);
    const qint64 step = fix == 1 ? 1500 : fix == 2 ? 1000 : 2000;
    const qint64 length = fix == 1 ? 1200 : fix == 2 ? 1200 : fix == 3 ? 500 : 1000;
    for (qint64 i = 0; i < count; ++i) {
        text += QString::number(i + 1) + QLatin1String("\r\n");
        text += formatSrtTime(i * step + 500) + QLatin1String(" --> ") + formatSrtTime(i * step + 500 + length) +
                QLatin1String("\r\n");
        text += fix == 0 ? subtitleLine(i).left(12) : subtitleLine(i).left(4);
        text += QLatin1String("\r\n\r\n");
    }
    return text.toUtf8();
}

// A document, the table model, the filter the form puts between them, and a
// table view showing its first screen; the journal on.
struct OpenReview {
    QTemporaryDir dir;
    ReviewDocument doc;
    ReviewTableModel model{&doc};
    ProblemFilterModel filter{&model};
    QTableView view;
    explicit OpenReview(const QByteArray& bytes)
    {
        const QString path = dir.filePath("review.srt");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the benchmark's SRT");
        f.close();
        if (doc.open(path) != SrtReadStatus::Ok)
            qFatal("not opened");
        doc.setJournalPath(dir.filePath("review.journal"));
        view.resize(1200, 700);
        view.setModel(&filter);
        view.show();
        benchmark::DoNotOptimize(view.viewport()->grab().cacheKey());
        settle();
    }
    // The journal started afresh (its header rewritten on the next record),
    // so that it does not grow over the iterations.
    void freshJournal() { doc.setJournalPath(dir.filePath("review.journal")); }
};

// One fix over every entry, as its button does it: the edits computed, one
// undo step pushed, its journal record (one line, all rows) appended and
// flushed, the rows announced, the table's screen painted. Goal: <= 50 ms at
// 100,000 entries. The third argument 1 has "只看有问题的" on, so that every
// fixed row also leaves the filtered table.
void BM_Review_Fix(benchmark::State& state)
{
    const qint64 count = state.range(0);
    const auto fix = TimingFix(state.range(1));
    OpenReview r(fixFile(count, int(state.range(1))));
    r.filter.setProblemsOnly(state.range(2) != 0);
    settle();
    qint64 changed = 0;
    for (auto _ : state) {
        std::vector<TimeEdit> edits = timingFixEdits(fix, r.doc.document().entries, r.model.limits());
        changed = qint64(edits.size());
        r.doc.setTimesBatch(std::move(edits), timingFixName(fix));
        benchmark::DoNotOptimize(r.view.viewport()->grab().cacheKey());
        state.PauseTiming();
        r.doc.undoStack()->undo();
        r.freshJournal();
        settle();
        state.ResumeTiming();
    }
    if (changed != count - (fix == TimingFix::ExtendTooFast || fix == TimingFix::MinimumDuration ? 0 : 1))
        state.SkipWithError("the input did not need the fix everywhere");
    state.counters["changed"] = double(changed);
    state.counters["journal_MB"] = double(QFile(r.doc.journalPath()).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Review_Fix)->ArgsProduct({{100000}, {0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// 整体平移 of every entry by +1.250 s: mapTimes, the count of the overlaps
// it would make, one step, its record, the paint. Goal: <= 50 ms at 100,000.
void BM_Review_Shift(benchmark::State& state)
{
    OpenReview r(srtFile(state.range(0)));
    for (auto _ : state) {
        MapResult m = mapTimes(r.doc.document().entries, LinearMap{1, 1250});
        if (overlapsCreated(r.doc.document().entries, m.edits) != 0)
            state.SkipWithError("the shift made overlaps");
        r.doc.setTimesBatch(std::move(m.edits), QStringLiteral("整体平移"));
        benchmark::DoNotOptimize(r.view.viewport()->grab().cacheKey());
        state.PauseTiming();
        r.doc.undoStack()->undo();
        r.freshJournal();
        settle();
        state.ResumeTiming();
    }
    state.counters["journal_MB"] = double(QFile(r.doc.journalPath()).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Review_Shift)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 显示字幕 after an edit, on the GUI thread: one cell's text changed (with
// its journal record), and the subtitle file the player reads rewritten
// whole beside it and renamed into place. libmpv's reading of the file
// happens on its own thread (sub-reload sent without waiting) and is not
// timed. Goal: <= 30 ms at 10,000 entries.
void BM_Review_SubtitleRewrite(benchmark::State& state)
{
    OpenReview r(srtFile(state.range(0)));
    const QString path = r.dir.filePath("review-subtitles.srt");
    const qsizetype row = r.doc.count() / 2;
    const QString original = r.doc.entry(row).text;
    qint64 i = 0;
    for (auto _ : state) {
        r.doc.setText(row, (++i & 1) ? original + QStringLiteral("。") : original);
        if (!writeAtomic(path, subtitleFileBytes(r.doc.document()), Durability::RenameOnly))
            state.SkipWithError("not written");
    }
    state.counters["file_MB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Review_SubtitleRewrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
