// Speech the entries leave without a subtitle, as tables of entries and
// stretches with the covered share worked out by hand; and the problem it
// makes in an entry's list.
#include "formats/speechrules.h"
#include "formats/srtrules.h"

#include <QtTest>

using namespace velmora;

namespace {

SrtEntry at(qint64 start, qint64 end)
{
    SrtEntry e;
    e.startMs = start;
    e.endMs = end;
    e.text = QStringLiteral("字幕");
    return e;
}

SrtEntry unreadableEntry()
{
    SrtEntry e;
    e.unreadable = true;
    e.text = QStringLiteral("3\n00:00:02 -> 00:00:04\n文字");
    return e;
}

// "row:start-end" for each flag, blanks between.
QString flags(const std::vector<UncoveredSpeech>& found)
{
    QStringList out;
    for (const UncoveredSpeech& u : found)
        out.append(QStringLiteral("%1:%2-%3").arg(u.row).arg(u.speech.startMs).arg(u.speech.endMs));
    return out.join(QLatin1Char(' '));
}

} // namespace

Q_DECLARE_METATYPE(std::vector<velmora::SrtEntry>)
Q_DECLARE_METATYPE(std::vector<velmora::SpeechSpan>)

class TestSpeechRules : public QObject {
    Q_OBJECT
private slots:
    void uncovered_data();
    void uncovered();
    void problemInTheList();
    void rule();
};

void TestSpeechRules::uncovered_data()
{
    QTest::addColumn<std::vector<SrtEntry>>("entries");
    QTest::addColumn<std::vector<SpeechSpan>>("speech");
    QTest::addColumn<QString>("expected");

    using E = std::vector<SrtEntry>;
    using S = std::vector<SpeechSpan>;
    const E three{at(1000, 3000), at(5000, 6000), at(9000, 10000)};

    QTest::newRow("covered") << three << S{{1200, 2800}, {5000, 6000}} << QString();
    QTest::newRow("no speech") << three << S{} << QString();
    QTest::newRow("not covered at all: on the entry after it") << three << S{{3200, 4800}} << "1:3200-4800";
    // 300 of 2000 ms under the entry before: an end run on into it.
    QTest::newRow("an edge covered") << E{at(0, 3300), at(6000, 7000)} << S{{3000, 5000}} << "1:3000-5000";
    QTest::newRow("the start covered by the entry after")
        << E{at(0, 1000), at(4400, 6000)} << S{{2000, 5000}} << "1:2000-5000";
    // 1200 of 2000 ms: a subtitle of its own, merely short.
    QTest::newRow("most covered") << E{at(3000, 4200), at(6000, 7000)} << S{{3000, 5000}} << QString();
    QTest::newRow("half covered counts as shown") << E{at(3000, 4000)} << S{{3000, 5000}} << QString();
    // Flagged on the entry that starts with it.
    QTest::newRow("just under half") << E{at(3000, 3999), at(6000, 7000)} << S{{3000, 5000}} << "0:3000-5000";
    // Entries over one another count their time once: 900 of 2000 ms.
    QTest::newRow("overlapping entries count once")
        << E{at(1000, 1800), at(1100, 1900), at(4000, 5000)} << S{{1000, 3000}} << "0:1000-3000";
    QTest::newRow("two entries cover it between them")
        << E{at(1000, 1600), at(1700, 2500), at(4000, 5000)} << S{{1000, 3000}} << QString();
    QTest::newRow("0.9 s is too short to flag") << three << S{{3500, 4400}} << QString();
    QTest::newRow("1.0 s is flagged") << three << S{{3500, 4500}} << "1:3500-4500";
    QTest::newRow("after the last entry: on the last") << three << S{{11000, 13000}} << "2:11000-13000";
    QTest::newRow("before the first: on the first") << three << S{{0, 900}, {0, 1000}} << "0:0-1000";
    QTest::newRow("two stretches before one entry")
        << three << S{{3100, 4200}, {6500, 8500}} << "1:3100-4200 2:6500-8500";
    QTest::newRow("several on one entry, in order")
        << three << S{{6200, 7300}, {7500, 8800}} << "2:6200-7300 2:7500-8800";
    // An unreadable entry has no time: it covers nothing and takes no flag.
    QTest::newRow("past an unreadable entry")
        << E{at(0, 1000), unreadableEntry(), at(6000, 7000)} << S{{2000, 4000}} << "2:2000-4000";
    QTest::newRow("only unreadable entries") << E{unreadableEntry()} << S{{2000, 4000}} << QString();
    QTest::newRow("no entries") << E{} << S{{2000, 4000}} << QString();
    // Out of order: the entry after it in time, wherever its row.
    QTest::newRow("entries out of order")
        << E{at(8000, 9000), at(1000, 2000), at(5000, 5500)} << S{{3000, 4500}} << "2:3000-4500";
    QTest::newRow("same start: the lower row")
        << E{at(0, 1000), at(5000, 5500), at(5000, 6000)} << S{{2000, 4000}} << "1:2000-4000";
    // An entry that ends no later than it starts shows nothing.
    QTest::newRow("an entry of no length covers nothing")
        << E{at(2000, 2000), at(6000, 7000)} << S{{1500, 3500}} << "0:1500-3500";
}

void TestSpeechRules::uncovered()
{
    QFETCH(std::vector<SrtEntry>, entries);
    QFETCH(std::vector<SpeechSpan>, speech);
    QFETCH(QString, expected);
    QCOMPARE(flags(uncoveredSpeech(entries, speech)), expected);
}

void TestSpeechRules::problemInTheList()
{
    const ReviewLimits limits = adultChineseLimits();
    const SrtEntry e = at(5000, 6500);
    QVERIFY(entryProblems(e, nullptr, limits).isEmpty());
    const std::vector<SpeechSpan> two{{1000, 2500}, {3000, 4500}};
    const QList<Problem> problems = entryProblems(e, nullptr, limits, {}, two);
    // One flag however many stretches.
    QCOMPARE(problems, (QList<Problem>{{ProblemKind::SpeechWithoutSubtitle, QStringLiteral("此处有语音但无字幕")}}));
    // After the entry's own problems.
    SrtEntry empty = e;
    empty.text.clear();
    QCOMPARE(problemsText(entryProblems(empty, nullptr, limits, {}, two)),
             QStringLiteral("无文字；此处有语音但无字幕"));
    // An unreadable entry says only that.
    QCOMPARE(problemsText(entryProblems(unreadableEntry(), nullptr, limits, {}, two)),
             QStringLiteral("无法识别的时间"));
}

void TestSpeechRules::rule()
{
    QCOMPARE(problemRule(ProblemKind::SpeechWithoutSubtitle, adultChineseLimits()),
             QStringLiteral("1秒以上的一段语音应有字幕；字幕盖住不到一半时，在这段语音之后的一条标出"
                            "（语音按 Velmora.ini 中 [speech] 的设置从媒体中找出）"));
}

QTEST_APPLESS_MAIN(TestSpeechRules)
#include "test_speechrules.moc"
