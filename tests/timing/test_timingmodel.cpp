#include "formats/timecode.h"
#include "formats/workfiles.h"
#include "timing/timingmodel.h"

#include <QTest>

#include <algorithm>

using namespace velmora;

namespace {

const QString kEnd = QStringLiteral("(结束)");

QStringList numbered(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("line %1").arg(i);
    return out;
}

// The texts of slots 1..LineCount + 1, the end entry included.
QStringList textsFrom1(const TimingModel& m)
{
    QStringList out;
    for (qint64 i = 1; i <= m.LineCount + 1; ++i)
        out << m.LineTexts[size_t(i)];
    return out;
}

// F9 at second 2i and F10 at 2i + 1 for each of the next `pairs` lines.
void timeLines(TimingModel& m, int pairs)
{
    for (int i = 0; i < pairs; ++i) {
        const double at = 2.0 * double(m.CurrentLine);
        m.markStart(timingSplit(at));
        m.markEnd(timingSplit(at + 1));
    }
}

void checkSlots(const TimingModel& m)
{
    QVERIFY(qint64(m.LineTexts.size()) >= m.LineCount + 2);
    QVERIFY(qint64(m.LineTimes.size()) >= m.LineCount + 2);
    QVERIFY(m.LineTexts[0].isEmpty());
    QCOMPARE(m.LineTexts[size_t(m.LineCount + 1)], kEnd);
}

} // namespace

class TestTimingModel : public QObject {
    Q_OBJECT
private slots:
    void loadStartsAfresh_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("no lines") << QStringList{};
        QTest::newRow("one line") << QStringList{"a"};
        QTest::newRow("three lines, one empty") << QStringList{"a", "", "c"};
    }
    void loadStartsAfresh()
    {
        QFETCH(QStringList, lines);
        TimingModel m;
        timeLines(m, 1); // a timing before the load is forgotten
        m.load(lines);
        QCOMPARE(m.LineCount, qint64(lines.size()));
        QCOMPARE(textsFrom1(m), lines + QStringList{kEnd});
        checkSlots(m);
        QCOMPARE(m.CurrentLine, qint64(1));
        QCOMPARE(m.DoneCount, qint64(0));
        QVERIFY(!m.Finished);
        for (const LineTime& t : m.LineTimes)
            QCOMPARE(t, LineTime{});
        QCOMPARE(m.lineText(-1), QString());
        QCOMPARE(m.lineText(m.LineCount + 2), QString());
    }

    // Only the end mark that runs past the last line finishes, and it is not
    // counted as done; a line reading like the end entry is timed as any other.
    void endMarksCountAndFinish_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("pairs");
        QTest::addColumn<bool>("lastEnded");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<bool>("holdsMarks");
        QTest::newRow("no lines, first end mark") << QStringList{} << 1 << true << qint64(2) << qint64(0) << false;
        QTest::newRow("one line, first end mark") << QStringList{"a"} << 1 << true << qint64(2) << qint64(0) << true;
        QTest::newRow("three lines, two marked") << numbered(3) << 2 << false << qint64(3) << qint64(2) << true;
        QTest::newRow("three lines, all marked") << numbered(3) << 3 << true << qint64(4) << qint64(2) << true;
        QTest::newRow("end text inside") << QStringList{"a", kEnd, "b"} << 2 << false << qint64(3) << qint64(2) << true;
        QTest::newRow("nothing marked") << numbered(3) << 0 << false << qint64(1) << qint64(0) << false;
    }
    void endMarksCountAndFinish()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, pairs);
        QFETCH(bool, lastEnded);
        QFETCH(qint64, current);
        QFETCH(qint64, done);
        QFETCH(bool, holdsMarks);
        TimingModel m;
        m.load(lines);
        bool ended = false;
        for (int i = 0; i < pairs; ++i) {
            const double at = 2.0 * i;
            m.markStart(timingSplit(at));
            ended = m.markEnd(timingSplit(at + 1));
        }
        QCOMPARE(ended, lastEnded);
        QCOMPARE(m.Finished, lastEnded);
        QCOMPARE(m.CurrentLine, current);
        QCOMPARE(m.DoneCount, done);
        QCOMPARE(m.holdsMarks(), holdsMarks);
        QCOMPARE(m.canInsert(), !lastEnded);
        checkSlots(m);
        for (int i = 1; i <= pairs; ++i) {
            QCOMPARE(m.LineTimes[size_t(i)].start, timingSplit(2.0 * (i - 1)));
            QCOMPARE(m.LineTimes[size_t(i)].end, timingSplit(2.0 * (i - 1) + 1));
        }
    }

    void startMarkOverwrites()
    {
        TimingModel m;
        m.load(numbered(2));
        m.markStart(timingSplit(1.0));
        m.markStart(timingSplit(1.5)); // F9 again before F10: the later one counts
        QCOMPARE(m.LineTimes[1].start, timingSplit(1.5));
        QCOMPARE(m.LineTimes[1].end, TimeParts{});
        QCOMPARE(m.CurrentLine, qint64(1));
        QCOMPARE(m.DoneCount, qint64(0));
    }

    // Lines 1..5 start at 2, 4, 6, 8, 10 s: the current line becomes the first
    // that does not start before the position, and it and the ones after lose
    // their marks.
    void jumpBackFindsLine_data()
    {
        QTest::addColumn<int>("timed");
        QTest::addColumn<double>("position");
        QTest::addColumn<qint64>("kept");
        QTest::newRow("between two starts") << 5 << 7.0 << qint64(3);
        QTest::newRow("on a start") << 5 << 6.0 << qint64(2);
        QTest::newRow("just after a start") << 5 << 6.01 << qint64(3);
        QTest::newRow("before the first") << 5 << 1.0 << qint64(0);
        QTest::newRow("at zero") << 5 << 0.0 << qint64(0);
        QTest::newRow("stopped player") << 5 << -1.0 << qint64(0);
        QTest::newRow("past every start") << 5 << 99.0 << qint64(5);
        QTest::newRow("nothing timed") << 0 << 50.0 << qint64(0);
        QTest::newRow("untimed lines not searched") << 2 << 50.0 << qint64(2);
    }
    void jumpBackFindsLine()
    {
        QFETCH(int, timed);
        QFETCH(double, position);
        QFETCH(qint64, kept);
        TimingModel m;
        m.load(numbered(8));
        timeLines(m, timed);
        // The line being timed has its start mark already.
        m.markStart(timingSplit(2.0 * double(m.CurrentLine)));
        const std::vector<LineTime> before = m.LineTimes;

        m.jumpBack(position);
        QCOMPARE(m.DoneCount, kept);
        QCOMPARE(m.CurrentLine, kept + 1);
        for (qint64 i = 1; i <= kept; ++i)
            QCOMPARE(m.LineTimes[size_t(i)], before[size_t(i)]);
        for (qint64 i = kept + 1; i <= timed; ++i)
            QCOMPARE(m.LineTimes[size_t(i)], LineTime{});
        // Past the done lines nothing is touched.
        for (size_t i = size_t(std::max<qint64>(timed, kept) + 1); i < before.size(); ++i)
            QCOMPARE(m.LineTimes[i], before[i]);
        QVERIFY(!m.Finished);
    }

    // A finished timing of 4 lines (starts at 2, 4, 6, 8 s): a jump back that
    // takes lines back, the last one included, reopens it; one past every
    // start leaves it finished, the last line not counted as done.
    void jumpBackReopensAFinishedTiming_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<qint64>("kept");
        QTest::newRow("between two starts") << 5.0 << qint64(2);
        QTest::newRow("after the last start") << 8.5 << qint64(4);
        QTest::newRow("before the first") << 1.0 << qint64(0);
    }
    void jumpBackReopensAFinishedTiming()
    {
        QFETCH(double, position);
        QFETCH(qint64, kept);
        TimingModel m;
        m.load(numbered(4));
        timeLines(m, 4);
        QVERIFY(m.Finished);
        const std::vector<LineTime> before = m.LineTimes;

        m.jumpBack(position);
        QCOMPARE(m.Finished, kept == 4);
        QCOMPARE(m.CurrentLine, kept + 1);
        QCOMPARE(m.DoneCount, kept == 4 ? qint64(3) : kept);
        for (qint64 i = 1; i <= 4; ++i)
            QCOMPARE(m.LineTimes[size_t(i)], i <= kept ? before[size_t(i)] : LineTime{});
    }

    // Insert and delete move texts only: a mark stays with its slot number.
    void lineEditsMoveTextsNotMarks_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("timed");
        QTest::addColumn<bool>("insert");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("insert after the first")
            << 4 << 0 << true << QStringList{"line 1", "new", "line 2", "line 3", "line 4", kEnd};
        QTest::newRow("insert after a timed line")
            << 4 << 2 << true << QStringList{"line 1", "line 2", "line 3", "new", "line 4", kEnd};
        QTest::newRow("insert after the last")
            << 3 << 2 << true << QStringList{"line 1", "line 2", "line 3", "new", kEnd};
        QTest::newRow("insert with no lines") << 0 << 0 << true << QStringList{"new", kEnd};
        QTest::newRow("delete after the first")
            << 5 << 0 << false << QStringList{"line 1", "line 3", "line 4", "line 5", kEnd};
        QTest::newRow("delete after a timed line")
            << 6 << 2 << false << QStringList{"line 1", "line 2", "line 3", "line 5", "line 6", kEnd};
    }
    void lineEditsMoveTextsNotMarks()
    {
        QFETCH(int, lineCount);
        QFETCH(int, timed);
        QFETCH(bool, insert);
        QFETCH(QStringList, texts);
        TimingModel m;
        m.load(numbered(lineCount));
        timeLines(m, timed);
        m.markStart(timingSplit(99.0)); // the current line's start
        // Marks left in later slots (by a jump back over an earlier edit) tell
        // whether anything moved.
        for (size_t i = size_t(m.CurrentLine + 1); i < m.LineTimes.size(); ++i)
            m.LineTimes[i] = LineTime{timingSplit(100.0 + double(i)), timingSplit(200.0 + double(i))};
        const std::vector<LineTime> before = m.LineTimes;
        const qint64 current = m.CurrentLine;

        if (insert) {
            QVERIFY(m.canInsert());
            m.insertAfterCurrent(QStringLiteral("new"));
        } else {
            QVERIFY(m.canDeleteNext());
            m.deleteNext();
        }
        QCOMPARE(textsFrom1(m), texts);
        QCOMPARE(m.LineCount, qint64(texts.size() - 1));
        checkSlots(m);
        QCOMPARE(m.CurrentLine, current);
        QCOMPARE(m.DoneCount, qint64(timed));
        for (size_t i = 0; i < before.size(); ++i)
            QCOMPARE(m.LineTimes[i], before[i]);
        for (size_t i = before.size(); i < m.LineTimes.size(); ++i)
            QCOMPARE(m.LineTimes[i], LineTime{});
    }

    // The line after the current one may go while at least two more follow it.
    void deleteNextAllowed_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("timed");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("no lines") << 0 << 0 << false;
        QTest::newRow("one line") << 1 << 0 << false;
        QTest::newRow("three lines, first") << 3 << 0 << false;
        QTest::newRow("four lines, first") << 4 << 0 << true;
        QTest::newRow("four lines, second") << 4 << 1 << false;
        QTest::newRow("six lines, third") << 6 << 2 << true;
        QTest::newRow("six lines, fourth") << 6 << 3 << false;
    }
    void deleteNextAllowed()
    {
        QFETCH(int, lineCount);
        QFETCH(int, timed);
        QFETCH(bool, allowed);
        TimingModel m;
        m.load(numbered(lineCount));
        timeLines(m, timed);
        QCOMPARE(m.canDeleteNext(), allowed);
    }

    // The writers read the lines where the model keeps them, from line 1.
    void linesViewReadsInPlace()
    {
        TimingModel m;
        m.load(numbered(3));
        timeLines(m, 2);
        const TimedLinesView v = m.lines();
        QVERIFY(v.texts.data() == &m.LineTexts[1]);
        QVERIFY(v.times.data() == &m.LineTimes[1]);
        QCOMPARE(v.size(), m.LineCount + 1); // the end entry too
        QCOMPARE(v.texts[0], QStringLiteral("line 1"));
        QCOMPARE(v.times[1], m.LineTimes[2]);
        QCOMPARE(TimingModel().lines().size(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestTimingModel)
#include "test_timingmodel.moc"
