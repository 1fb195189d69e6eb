// The file formats on their own: encoding a long text, and the resume of a
// file that is no progress file.
#include "benchutil.h"
#include "formats/progress.h"
#include "formats/textfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

using namespace velmora;
using namespace velmora::bench;

namespace {

constexpr qint64 kEncodeLines = 100000;

QString longText(bool oneOutsideGbk)
{
    QStringList lines = subtitleLines(kEncodeLines);
    if (oneOutsideGbk)
        lines[kEncodeLines / 2] += QStringLiteral("😀"); // GB18030 only
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// encodeGbk of a 100,000-line text; the second case holds one character
// GBK cannot take. Goal: the second < 2x the first.
void runEncode(benchmark::State& state, bool oneOutsideGbk)
{
    const QString text = longText(oneOutsideGbk);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = encodeGbk(text);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    if (size < text.size())
        state.SkipWithError("the text was not encoded");
    perItem(state, kEncodeLines);
}
void BM_EncodeGbk_AllGbk(benchmark::State& state) { runEncode(state, false); }
BENCHMARK(BM_EncodeGbk_AllGbk)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_EncodeGbk_OneOutsideGbk(benchmark::State& state) { runEncode(state, true); }
BENCHMARK(BM_EncodeGbk_OneOutsideGbk)->Unit(benchmark::kMillisecond)->UseRealTime();

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// "读入未完成的进度" given a 2 GB file that is no progress file (sparse: no
// disk needed): 0 = zeros, 1 = " 2" and then one line without CR. Goal:
// < 100 ms and < 16 MB peak. The peak is the process's: run the case alone
// (--benchmark_filter=NotAProgressFile) for a figure of its own.
void BM_Resume_NotAProgressFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.wz"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || (state.range(0) == 1 && f.write(" 2\r\n") != 4) ||
            !f.resize(qint64(2) << 30)) {
            state.SkipWithError("cannot make the sparse file");
            return;
        }
    }
    const long before = peakRssKb();
    bool refused = true;
    for (auto _ : state)
        refused = readProgressFile(path).kind == ProgressData::Kind::FormatError && refused;
    if (!refused)
        state.SkipWithError("the file was not refused");
    state.counters["peak_rss_MB"] = double(peakRssKb()) / 1024.0;
    state.counters["peak_growth_MB"] = double(peakRssKb() - before) / 1024.0;
}
BENCHMARK(BM_Resume_NotAProgressFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
