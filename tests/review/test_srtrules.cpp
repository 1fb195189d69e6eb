// The problem rules and the counting beside them, as tables of entries and
// limits with the figures worked out by hand.
#include "formats/srtrules.h"

#include <QtTest>

using namespace velmora;

namespace {

SrtEntry at(qint64 start, qint64 end, const QString& text)
{
    SrtEntry e;
    e.startMs = start;
    e.endMs = end;
    e.text = text;
    return e;
}

std::optional<SrtEntry> some(const SrtEntry& e) { return e; }

SrtEntry unreadableEntry()
{
    SrtEntry e;
    e.unreadable = true;
    e.text = QStringLiteral("7\n00:00:01 -> 00:00:02\n文字");
    return e;
}

// Ten Chinese characters.
const QString kTen = QStringLiteral("一二三四五六七八九十");

} // namespace

Q_DECLARE_METATYPE(velmora::SrtEntry)
Q_DECLARE_METATYPE(std::optional<velmora::SrtEntry>)
Q_DECLARE_METATYPE(velmora::ReviewLimits)

class TestSrtRules : public QObject {
    Q_OBJECT
private slots:
    void counting_data();
    void counting();
    void wideTableEdges_data();
    void wideTableEdges();
    void lineLengthsAndSpeed();
    void problems_data();
    void problems();
    void problemKindsAndJoinedText();
    void presets();
};

void TestSrtRules::counting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("length");
    QTest::newRow("nothing") << QString() << 0.0;
    QTest::newRow("Chinese") << QStringLiteral("你好世界") << 4.0;
    QTest::newRow("Latin letters") << QStringLiteral("Hello") << 2.5;
    QTest::newRow("digits and space") << QStringLiteral("12 34") << 2.5;
    QTest::newRow("full-width punctuation") << QStringLiteral("你好，世界。！") << 7.0;
    // Curly quotes are of ambiguous width, not W or F: half.
    QTest::newRow("curly quotes") << QStringLiteral("“是”") << 2.0;
    QTest::newRow("half-width punctuation") << QStringLiteral("a,b.c!?") << 3.5;
    QTest::newRow("full-width Latin") << QStringLiteral("ＡＢＣ１") << 4.0;
    QTest::newRow("half-width katakana") << QStringLiteral("ｱｲｳ") << 1.5;
    QTest::newRow("ideographic space") << QStringLiteral("你\u3000好") << 3.0;
    QTest::newRow("line breaks count nothing") << QStringLiteral("你好\n世界\r\nab") << 5.0;
    QTest::newRow("tags count nothing") << QStringLiteral("<i>你好</i>{\\an8}<font color=\"red\">ab</font>") << 3.0;
    QTest::newRow("unclosed bracket is text") << QStringLiteral("a < b") << 2.5;
    QTest::newRow("a tag does not span lines") << QStringLiteral("<a\nb>") << 2.0;
    QTest::newRow("only tags") << QStringLiteral("<i></i>{\\an8}") << 0.0;
    QTest::newRow("emoji outside the BMP") << QStringLiteral("好😀") << 2.0;
    QTest::newRow("CJK extension B") << QStringLiteral("𠀀") << 1.0;
    QTest::newRow("mixed sentence") << QStringLiteral("我有3个apple。") << 7.0;
}

void TestSrtRules::counting()
{
    QFETCH(QString, text);
    QFETCH(double, length);
    QCOMPARE(readingLength(text), length);
}

void TestSrtRules::wideTableEdges_data()
{
    QTest::addColumn<uint>("codePoint");
    QTest::addColumn<bool>("wide");
    QTest::newRow("A") << uint('A') << false;
    QTest::newRow("before Hangul Jamo") << 0x10FFu << false;
    QTest::newRow("Hangul Jamo first") << 0x1100u << true;
    QTest::newRow("Hangul Jamo last wide") << 0x115Fu << true;
    QTest::newRow("after it") << 0x1160u << false;
    QTest::newRow("ideographic space (F)") << 0x3000u << true;
    QTest::newRow("CJK first") << 0x4E00u << true;
    QTest::newRow("CJK last") << 0x9FFFu << true;
    QTest::newRow("Hangul syllable") << 0xAC00u << true;
    QTest::newRow("full-width exclamation") << 0xFF01u << true;
    QTest::newRow("full-width last") << 0xFF60u << true;
    QTest::newRow("half-width ideographic full stop") << 0xFF61u << false;
    QTest::newRow("full-width cent sign") << 0xFFE0u << true;
    QTest::newRow("emoji") << 0x1F600u << true;
    QTest::newRow("plane 2") << 0x2A6DFu << true;
    QTest::newRow("plane 3 last") << 0x3FFFDu << true;
    QTest::newRow("plane 3 noncharacter") << 0x3FFFEu << false;
    QTest::newRow("last code point") << 0x10FFFFu << false;
}

void TestSrtRules::wideTableEdges()
{
    QFETCH(uint, codePoint);
    QFETCH(bool, wide);
    QCOMPARE(isWideCharacter(char32_t(codePoint)), wide);
}

void TestSrtRules::lineLengthsAndSpeed()
{
    QCOMPARE(lineLengths(QStringLiteral("你好\nab\n")), (QList<double>{2.0, 1.0, 0.0}));
    QCOMPARE(lineLengths(QString()), (QList<double>{0.0}));
    QCOMPARE(readingSpeed(at(0, 2000, kTen)), 5.0);
    QCOMPARE(readingSpeed(at(1000, 1000, kTen)), 0.0);
    QCOMPARE(readingSpeed(at(2000, 1000, kTen)), 0.0);
}

void TestSrtRules::problems_data()
{
    QTest::addColumn<std::optional<SrtEntry>>("previous");
    QTest::addColumn<SrtEntry>("entry");
    QTest::addColumn<std::optional<SrtEntry>>("next");
    QTest::addColumn<ReviewLimits>("limits");
    QTest::addColumn<QStringList>("expected");

    const ReviewLimits adult = adultChineseLimits();
    const ReviewLimits child = childChineseLimits();
    ReviewLimits pal = adult;
    pal.frameRate = 25;
    const std::optional<SrtEntry> none;
    const std::optional<SrtEntry> earlier = at(0, 500, QStringLiteral("前"));
    const std::optional<SrtEntry> later = at(10000, 11000, QStringLiteral("后"));

    QTest::newRow("clean") << earlier << at(1000, 3000, kTen) << later << adult << QStringList();
    QTest::newRow("alone at both ends") << none << at(1000, 3000, kTen) << none << adult << QStringList();
    // 12 characters in 1.071 s: 11.204...
    QTest::newRow("too fast") << earlier << at(1000, 2071, kTen + QStringLiteral("十一")) << later << adult
                              << QStringList{QStringLiteral("字/秒 11.2>9")};
    QTest::newRow("8 a second: fine for adults") << earlier << at(1000, 2250, kTen) << later << adult << QStringList();
    QTest::newRow("8 a second: too fast for children")
        << earlier << at(1000, 2250, kTen) << later << child << QStringList{QStringLiteral("字/秒 8.0>7")};
    // 9.04 shows as 9.0: not above the limit as shown.
    QTest::newRow("speed compared as shown") << earlier << at(1000, 2106, kTen) << later << adult << QStringList();
    QTest::newRow("Latin counts half") << earlier << at(1000, 2000, QStringLiteral("abcdefghijklmnopqr")) << later
                                       << adult << QStringList();
    QTest::newRow("too short") << earlier << at(1000, 1500, QStringLiteral("好")) << later << adult
                               << QStringList{QStringLiteral("时长 0.500<0.833")};
    QTest::newRow("shortest allowed") << earlier << at(1000, 1833, QStringLiteral("好")) << later << adult
                                      << QStringList();
    QTest::newRow("too long") << earlier << at(1000, 8500, kTen) << later << adult
                              << QStringList{QStringLiteral("时长 7.500>7.000")};
    QTest::newRow("longest allowed") << earlier << at(1000, 8000, kTen) << later << adult << QStringList();
    QTest::newRow("gap too small") << earlier << at(1000, 3000, kTen) << some(at(3040, 5000, kTen)) << adult
                                   << QStringList{QStringLiteral("间隔 0.040<0.083")};
    QTest::newRow("gap of two frames") << earlier << at(1000, 3000, kTen) << some(at(3083, 5000, kTen)) << adult
                                       << QStringList();
    QTest::newRow("touching is a gap of zero") << earlier << at(1000, 3000, kTen) << some(at(3000, 5000, kTen)) << adult
                                               << QStringList{QStringLiteral("间隔 0.000<0.083")};
    QTest::newRow("gap at 25 fps") << earlier << at(1000, 3000, kTen) << some(at(3079, 5000, kTen)) << pal
                                   << QStringList{QStringLiteral("间隔 0.079<0.080")};
    QTest::newRow("overlap with the previous") << some(at(0, 1200, QStringLiteral("前"))) << at(1000, 3000, kTen)
                                               << later << adult << QStringList{QStringLiteral("与上一条重叠")};
    QTest::newRow("overlapping the next is the next one's problem")
        << earlier << at(1000, 3000, kTen) << some(at(2500, 5000, kTen)) << adult << QStringList();
    QTest::newRow("end equal to start") << earlier << at(1000, 1000, kTen) << later << adult
                                        << QStringList{QStringLiteral("结束不晚于开始")};
    QTest::newRow("end before start") << earlier << at(3000, 1000, kTen) << later << adult
                                      << QStringList{QStringLiteral("结束不晚于开始")};
    QTest::newRow("empty text") << earlier << at(1000, 3000, QString()) << later << adult
                                << QStringList{QStringLiteral("无文字")};
    QTest::newRow("only tags") << earlier << at(1000, 3000, QStringLiteral("<i></i>")) << later << adult
                               << QStringList{QStringLiteral("无文字")};
    QTest::newRow("line of 17") << earlier << at(1000, 4000, kTen + QStringLiteral("一二三四五六七")) << later << adult
                                << QStringList{QStringLiteral("行长 17>16")};
    QTest::newRow("line of 16.5") << earlier << at(1000, 4000, kTen + QStringLiteral("一二三四五六a")) << later << adult
                                  << QStringList{QStringLiteral("行长 16.5>16")};
    QTest::newRow("two lines of 16")
        << earlier << at(1000, 5000, kTen + QStringLiteral("一二三四五六\n") + kTen + QStringLiteral("一二三四五六"))
        << later << adult << QStringList();
    QTest::newRow("three lines") << earlier << at(1000, 3000, QStringLiteral("一\n二\n三")) << later << adult
                                 << QStringList{QStringLiteral("行数 3>2")};
    QTest::newRow("several at once") << some(at(0, 1200, QStringLiteral("前"))) << at(1000, 1500, kTen + kTen)
                                     << some(at(1510, 3000, kTen)) << adult
                                     << QStringList{QStringLiteral("与上一条重叠"), QStringLiteral("时长 0.500<0.833"),
                                                    QStringLiteral("字/秒 40.0>9"), QStringLiteral("间隔 0.010<0.083"),
                                                    QStringLiteral("行长 20>16")};
    QTest::newRow("unreadable: that alone")
        << earlier << unreadableEntry() << later << adult << QStringList{QStringLiteral("无法识别的时间")};
    QTest::newRow("unreadable neighbours have no times")
        << std::optional<SrtEntry>(unreadableEntry()) << at(0, 2000, kTen) << std::optional<SrtEntry>(unreadableEntry())
        << adult << QStringList();
}

void TestSrtRules::problems()
{
    QFETCH(std::optional<SrtEntry>, previous);
    QFETCH(SrtEntry, entry);
    QFETCH(std::optional<SrtEntry>, next);
    QFETCH(ReviewLimits, limits);
    QFETCH(QStringList, expected);
    QStringList texts;
    for (const Problem& p : entryProblems(previous ? &*previous : nullptr, entry, next ? &*next : nullptr, limits))
        texts << p.text;
    QCOMPARE(texts, expected);
}

void TestSrtRules::problemKindsAndJoinedText()
{
    const SrtEntry previous = at(0, 1200, QStringLiteral("前"));
    const QList<Problem> found = entryProblems(&previous, at(1000, 1000, QString()), nullptr, adultChineseLimits());
    QList<ProblemKind> kinds;
    for (const Problem& p : found)
        kinds << p.kind;
    QCOMPARE(kinds, (QList<ProblemKind>{ProblemKind::EndNotAfterStart, ProblemKind::Overlap, ProblemKind::EmptyText}));
    QCOMPARE(problemsText(found), QStringLiteral("结束不晚于开始；与上一条重叠；无文字"));
    QCOMPARE(problemsText({}), QString());
}

void TestSrtRules::presets()
{
    const QList<ReviewLimits> all = limitPresets();
    QCOMPARE(all.size(), 2);
    const ReviewLimits& adult = all[0];
    QCOMPARE(adult.name, QStringLiteral("简体中文（成人）"));
    QCOMPARE(adult.maxCharsPerSecond, 9.0);
    QCOMPARE(adult.maxCharsPerLine, 16.0);
    QCOMPARE(adult.maxLines, 2);
    QCOMPARE(adult.minDurationMs(), qint64(833));
    QCOMPARE(adult.maxDurationMs(), qint64(7000));
    QCOMPARE(adult.minGapMs(), qint64(83));
    const ReviewLimits& child = all[1];
    QCOMPARE(child.name, QStringLiteral("简体中文（儿童）"));
    QCOMPARE(child.maxCharsPerSecond, 7.0);
    ReviewLimits rest = child;
    rest.name = adult.name;
    rest.maxCharsPerSecond = adult.maxCharsPerSecond;
    QVERIFY(rest == adult);
}

QTEST_GUILESS_MAIN(TestSrtRules)
#include "test_srtrules.moc"
