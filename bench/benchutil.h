// Input data and small helpers shared by the benchmarks.
#pragma once
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

namespace velmora::bench {

// A subtitle line of ordinary length: 12 to 23 common Chinese characters,
// now and then with a bit of Latin text, different for every index.
inline QString subtitleLine(qint64 i)
{
    static const QString pool =
        QStringLiteral("我们今天一起去公园散步吧天气很好你知道吗这是第一次来到这里的时候看见了山和水"
                       "他说不要忘记明天早上八点在学校门口等我们老师已经开始上课了请大家安静下来");
    QString s;
    quint32 x = quint32(i) * 2654435761u + 12345u;
    const int length = 12 + int(x % 12);
    for (int k = 0; k < length; ++k) {
        x = x * 1103515245u + 12345u;
        s += pool[int((x >> 16) % quint32(pool.size()))];
    }
    if (i % 7 == 3)
        s += QStringLiteral(" OK, fine");
    return s;
}

inline QStringList subtitleLines(qint64 count)
{
    QStringList lines;
    lines.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        lines.append(subtitleLine(i));
    return lines;
}

inline QByteArray gbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

// The lines as a GBK text file: each followed by CR LF.
inline QByteArray gbkTextFile(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    return gbk(text);
}

// Lets the event loop do what it does between two user actions or ticks
// (layout, repaint, deletions), so that nothing piles up in the event queue
// over many iterations, nor is left behind for the next case.
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs one handler call per iteration, with the event loop's turn (untimed)
// every `every` calls.
template <typename F>
void runTicks(benchmark::State& state, F tick, int every = 256)
{
    settle();
    int n = 0;
    for (auto _ : state) {
        tick();
        if (++n == every) {
            n = 0;
            state.PauseTiming();
            settle();
            state.ResumeTiming();
        }
    }
}

// Items per second, and the fitted growth over the sizes of the case.
inline void perItem(benchmark::State& state, qint64 items)
{
    state.SetItemsProcessed(state.iterations() * items);
    state.SetComplexityN(items);
    state.counters["time_per_item"] =
        benchmark::Counter(double(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace velmora::bench
