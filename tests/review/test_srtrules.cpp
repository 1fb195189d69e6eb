// The problem rules and the counting beside them, as tables of entries and
// limits with the figures worked out by hand.
#include "formats/srtrules.h"

#include <QtTest>

using namespace velmora;

namespace {

// Builds a readable entry from times in milliseconds and a text. Every table row below uses it, so
// the times stay plain to read beside the expected figures.
SrtEntry at(qint64 start, qint64 end, const QString& text)
{
    SrtEntry e;
    e.startMs = start;
    e.endMs = end;
    e.text = text;
    return e;
}

// Wraps an entry as an optional. The "next" column holds std::optional<SrtEntry>, so rows can
// write some(at(...)) for a following entry and none for the last one.
std::optional<SrtEntry> some(const SrtEntry& e) { return e; }

// Gives an entry flagged unreadable whose text is a raw three-line block. Were that text judged as
// subtitle text it would break the two-line limit, so the rows that use this entry show that the
// flag alone decides what is reported.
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

// QTest::addColumn and QFETCH carry each cell in a QVariant, so every custom column type must be
// declared as a metatype first, the optional and the vector included.
Q_DECLARE_METATYPE(velmora::SrtEntry)
Q_DECLARE_METATYPE(std::optional<velmora::SrtEntry>)
Q_DECLARE_METATYPE(velmora::ReviewLimits)
Q_DECLARE_METATYPE(velmora::Overlaps)
Q_DECLARE_METATYPE(std::vector<velmora::SrtEntry>)

class TestSrtRules : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs each slot once per row that its _data slot adds, fetching the columns by name.
    void counting_data();
    void counting();
    void wideTableEdges_data();
    void wideTableEdges();
    void lineLengthsAndSpeed();
    void problems_data();
    void problems();
    void problemKindsAndJoinedText();
    void rules();
    void overlapPartners_data();
    void overlapPartners();
    void overlapUpdate_data();
    void overlapUpdate();
    void overlapUpdateOverManyEdits();
    void presets();
};

void TestSrtRules::counting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("length");
    // Widths are summed at 1 for a wide or full-width character and 0.5 for any other counted one.
    // An empty string therefore gives 0.
    QTest::newRow("nothing") << QString() << 0.0;
    QTest::newRow("Chinese") << QStringLiteral("你好世界") << 4.0;
    // Five half-width letters count 5 × 0.5 = 2.5.
    QTest::newRow("Latin letters") << QStringLiteral("Hello") << 2.5;
    QTest::newRow("digits and space") << QStringLiteral("12 34") << 2.5;
    // All seven characters, the full-width comma, stop and exclamation included, are full-width: 7
    // × 1 = 7.
    QTest::newRow("full-width punctuation") << QStringLiteral("你好，世界。！") << 7.0;
    // Curly quotes are of ambiguous width, not W or F: half.
    QTest::newRow("curly quotes") << QStringLiteral("“是”") << 2.0;
    QTest::newRow("half-width punctuation") << QStringLiteral("a,b.c!?") << 3.5;
    QTest::newRow("full-width Latin") << QStringLiteral("ＡＢＣ１") << 4.0;
    QTest::newRow("half-width katakana") << QStringLiteral("ｱｲｳ") << 1.5;
    // U+3000 is full-width like the ideographs around it: 1 + 1 + 1 = 3.
    QTest::newRow("ideographic space") << QStringLiteral("你\u3000好") << 3.0;
    // Only 你好世界 (4) and ab (2 × 0.5 = 1) count; "\n" and "\r\n" add nothing, giving 5.
    QTest::newRow("line breaks count nothing") << QStringLiteral("你好\n世界\r\nab") << 5.0;
    // The angle-bracket and brace tags are dropped whole, leaving 你好 (2) and ab (1) = 3.
    QTest::newRow("tags count nothing") << QStringLiteral("<i>你好</i>{\\an8}<font color=\"red\">ab</font>") << 3.0;
    // A "<" with no closing ">" stays text, so all five half-width characters, spaces included,
    // count 2.5.
    QTest::newRow("unclosed bracket is text") << QStringLiteral("a < b") << 2.5;
    // The newline stops the tag, so "<", "a", "b" and ">" each count 0.5 while the newline counts
    // nothing: 2.
    QTest::newRow("a tag does not span lines") << QStringLiteral("<a\nb>") << 2.0;
    QTest::newRow("only tags") << QStringLiteral("<i></i>{\\an8}") << 0.0;
    // The emoji is one code point made of two UTF-16 units. It counts once as wide (1), so the
    // total is 1 + 1 = 2 and not 1 + 0.5 + 0.5.
    QTest::newRow("emoji outside the BMP") << QStringLiteral("好😀") << 2.0;
    QTest::newRow("CJK extension B") << QStringLiteral("𠀀") << 1.0;
    // 我, 有, 个 and 。 are full-width (4), and "3apple" is six half-width characters (3): 4 + 3 = 7.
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
    // Each row sits on or just past a boundary of a wide range, so a range that is off by one
    // fails here.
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
    // U+3FFFE lies just past the last wide code point of plane 3, so it is not wide.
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
    // A trailing line break yields a final line of length 0: 你好 = 2, ab = 1, then the empty line.
    QCOMPARE(lineLengths(QStringLiteral("你好\nab\n")), (QList<double>{2.0, 1.0, 0.0}));
    // Even an empty text has one line, of length 0.
    QCOMPARE(lineLengths(QString()), (QList<double>{0.0}));
    // Speed is length over seconds shown: ten wide characters in 2 s give 5 a second.
    QCOMPARE(readingSpeed(at(0, 2000, kTen)), 5.0);
    // A duration of zero or less gives speed 0 rather than dividing by zero or going negative.
    QCOMPARE(readingSpeed(at(1000, 1000, kTen)), 0.0);
    QCOMPARE(readingSpeed(at(2000, 1000, kTen)), 0.0);
}

void TestSrtRules::problems_data()
{
    QTest::addColumn<SrtEntry>("entry");
    QTest::addColumn<std::optional<SrtEntry>>("next");
    QTest::addColumn<Overlaps>("overlaps");
    QTest::addColumn<ReviewLimits>("limits");
    QTest::addColumn<QStringList>("expected");

    // The two presets, plus variants that each change one figure: pal shows the gap in frames at
    // 25 fps, and longer shows a duration limit with a fraction.
    const ReviewLimits adult = adultChineseLimits();
    const ReviewLimits child = childChineseLimits();
    ReviewLimits pal = adult;
    pal.frameRate = 25;
    ReviewLimits longer = adult;
    longer.maxDurationSeconds = 7.5;
    // An empty optional stands for the last entry, which has no gap to check.
    const std::optional<SrtEntry> none;
    // A next entry starting at 10 s leaves a gap of at least 7 s after any row that uses it, far
    // above the minimum.
    const std::optional<SrtEntry> later = at(10000, 11000, QStringLiteral("后"));
    // Default Overlaps names no partner in either direction.
    const Overlaps alone;

    QTest::newRow("clean") << at(1000, 3000, kTen) << later << alone << adult << QStringList();
    QTest::newRow("the last entry") << at(1000, 3000, kTen) << none << alone << adult << QStringList();
    // 12 characters in 1.071 s: 11.204...
    QTest::newRow("too fast") << at(1000, 2071, kTen + QStringLiteral("十一")) << later << alone << adult
                              << QStringList{QStringLiteral("每秒11.2字，超过9字")};
    // 10 / 1.25 s = 8.0 a second: within the adult 9 but over the child 7.
    QTest::newRow("8 a second: fine for adults") << at(1000, 2250, kTen) << later << alone << adult << QStringList();
    QTest::newRow("8 a second: too fast for children")
        << at(1000, 2250, kTen) << later << alone << child << QStringList{QStringLiteral("每秒8.0字，超过7字")};
    // 9.04 shows as 9.0: not above the limit as shown.
    QTest::newRow("speed compared as shown") << at(1000, 2106, kTen) << later << alone << adult << QStringList();
    // 18 Latin letters count 9, and 9 in 1 s equals the limit without exceeding it.
    QTest::newRow("Latin counts half") << at(1000, 2000, QStringLiteral("abcdefghijklmnopqr")) << later << alone
                                       << adult << QStringList();
    // 500 ms is under the adult minimum, which the presets test gives as 833 ms.
    QTest::newRow("too short") << at(1000, 1500, QStringLiteral("好")) << later << alone << adult
                               << QStringList{QStringLiteral("显示0.500秒，少于0.833秒")};
    // 833 ms exactly equals the minimum, so the shortest check is strictly "less than".
    QTest::newRow("shortest allowed") << at(1000, 1833, QStringLiteral("好")) << later << alone << adult
                                      << QStringList();
    // One entry may raise several problems. Here the duration is 18.999 s, and the 1 ms gap before
    // 20 s is also under 83 ms.
    QTest::newRow("too long") << at(1000, 19999, kTen) << some(at(20000, 21000, kTen)) << alone << adult
                              << QStringList{QStringLiteral("显示18.999秒，超过7秒"),
                                             QStringLiteral("间隔0.001秒，少于0.083秒")};
    QTest::newRow("too long, a limit with a fraction")
        << at(1000, 8600, kTen) << later << alone << longer << QStringList{QStringLiteral("显示7.600秒，超过7.5秒")};
    QTest::newRow("longest allowed") << at(1000, 8000, kTen) << later << alone << adult << QStringList();
    QTest::newRow("gap too small") << at(1000, 3000, kTen) << some(at(3040, 5000, kTen)) << alone << adult
                                   << QStringList{QStringLiteral("间隔0.040秒，少于0.083秒")};
    // A gap of exactly 83 ms, the adult minGapMs, passes.
    QTest::newRow("gap of two frames") << at(1000, 3000, kTen) << some(at(3083, 5000, kTen)) << alone << adult
                                       << QStringList();
    // A next entry starting right at this end is a gap of 0, which is still too small.
    QTest::newRow("touching is a gap of zero") << at(1000, 3000, kTen) << some(at(3000, 5000, kTen)) << alone << adult
                                               << QStringList{QStringLiteral("间隔0.000秒，少于0.083秒")};
    // At 25 fps the minimum shown becomes 0.080 s, which is 80 ms.
    QTest::newRow("gap at 25 fps") << at(1000, 3000, kTen) << some(at(3001, 5000, kTen)) << alone << pal
                                   << QStringList{QStringLiteral("间隔0.001秒，少于0.080秒")};
    // The next starts 500 ms before this one ends. Only the overlap is expected, with no gap
    // problem for the negative spacing.
    QTest::newRow("an overlap with the next is no gap")
        << at(1000, 3000, kTen) << some(at(2500, 5000, kTen)) << Overlaps{{}, 2} << adult
        << QStringList{QStringLiteral("与第2条重叠")};
    QTest::newRow("overlapping an earlier entry")
        << at(1000, 3000, kTen) << later << Overlaps{21, {}} << adult << QStringList{QStringLiteral("与第21条重叠")};
    QTest::newRow("overlapping both ways") << at(1000, 3000, kTen) << later << Overlaps{21, 24} << adult
                                           << QStringList{QStringLiteral("与第21、24条重叠")};
    // When end is not after start, that problem stands alone: the zero duration raises no
    // too-short or speed problem.
    QTest::newRow("end equal to start") << at(1000, 1000, kTen) << later << alone << adult
                                        << QStringList{QStringLiteral("结束不晚于开始")};
    QTest::newRow("end before start") << at(3000, 1000, kTen) << later << alone << adult
                                      << QStringList{QStringLiteral("结束不晚于开始")};
    // Text with a length of 0, whether empty or only tags, is reported as having no text and
    // nothing else.
    QTest::newRow("empty text") << at(1000, 3000, QString()) << later << alone << adult
                                << QStringList{QStringLiteral("无文字")};
    QTest::newRow("only tags") << at(1000, 3000, QStringLiteral("<i></i>")) << later << alone << adult
                               << QStringList{QStringLiteral("无文字")};
    QTest::newRow("line of 18") << at(1000, 4000, kTen + QStringLiteral("一二三四五六七八")) << later << alone << adult
                                << QStringList{QStringLiteral("单行18字，超过16字")};
    // Sixteen wide characters plus one Latin letter make 16.5, so half-width widths reach the line
    // limit too.
    QTest::newRow("line of 16.5") << at(1000, 4000, kTen + QStringLiteral("一二三四五六a")) << later << alone << adult
                                  << QStringList{QStringLiteral("单行16.5字，超过16字")};
    // Two lines of exactly 16 each pass. 32 characters over 4 s is 8 a second, within 9.
    QTest::newRow("two lines of 16") << at(1000, 5000,
                                           kTen + QStringLiteral("一二三四五六\n") + kTen +
                                               QStringLiteral("一二三四五六"))
                                     << later << alone << adult << QStringList();
    QTest::newRow("three lines") << at(1000, 3000, QStringLiteral("一\n二\n三")) << later << alone << adult
                                 << QStringList{QStringLiteral("共3行，超过2行")};
    QTest::newRow("several at once") << at(1000, 1500, kTen + kTen) << some(at(1510, 3000, kTen)) << Overlaps{1, {}}
                                     << adult
                                     << QStringList{QStringLiteral("与第1条重叠"),
                                                    QStringLiteral("显示0.500秒，少于0.833秒"),
                                                    QStringLiteral("每秒40.0字，超过9字"),
                                                    QStringLiteral("间隔0.010秒，少于0.083秒"),
                                                    QStringLiteral("单行20字，超过16字")};
    // The unreadable flag gives its one problem, even though the entry's text has three lines.
    QTest::newRow("unreadable: that alone")
        << unreadableEntry() << later << alone << adult << QStringList{QStringLiteral("无法识别的时间")};
    // A next entry that is unreadable has no time to measure a gap against, so no gap problem
    // appears.
    QTest::newRow("an unreadable next entry has no time")
        << at(0, 2000, kTen) << std::optional<SrtEntry>(unreadableEntry()) << alone << adult << QStringList();
}

void TestSrtRules::problems()
{
    QFETCH(SrtEntry, entry);
    QFETCH(std::optional<SrtEntry>, next);
    QFETCH(Overlaps, overlaps);
    QFETCH(ReviewLimits, limits);
    QFETCH(QStringList, expected);
    QStringList texts;
    // The pointer points into the fetched optional, which outlives the call; no next is passed as
    // a null pointer.
    for (const Problem& p : entryProblems(entry, next ? &*next : nullptr, limits, overlaps))
        texts << p.text;
    QCOMPARE(texts, expected);
}

void TestSrtRules::problemKindsAndJoinedText()
{
    // This entry has end equal to start, no text and an earlier partner 3. Its problems come out
    // in the order end-not-after-start, overlap, empty text.
    const QList<Problem> found = entryProblems(at(1000, 1000, QString()), nullptr, adultChineseLimits(), {3, {}});
    QList<ProblemKind> kinds;
    for (const Problem& p : found)
        kinds << p.kind;
    QCOMPARE(kinds, (QList<ProblemKind>{ProblemKind::EndNotAfterStart, ProblemKind::Overlap, ProblemKind::EmptyText}));
    // problemsText joins the texts with the full-width semicolon and gives an empty string for no
    // problems.
    QCOMPARE(problemsText(found), QStringLiteral("结束不晚于开始；与第3条重叠；无文字"));
    QCOMPARE(problemsText({}), QString());
}

// The rule names its figure and where the figure is set; a figure changed in
// the settings shows as changed.
void TestSrtRules::rules()
{
    const ReviewLimits adult = adultChineseLimits();
    QCOMPARE(problemRule(ProblemKind::LineTooLong, adult),
             QStringLiteral("每行不超过16字，全角字符计1字，半角字符计0.5字"
                            "（标准“简体中文（成人）”，Velmora.ini 中 [reviewLimits1] 的 maxCharsPerLine）"));
    QCOMPARE(problemRule(ProblemKind::TooLong, adult),
             QStringLiteral(
                 "每条最多显示7秒（标准“简体中文（成人）”，Velmora.ini 中 [reviewLimits1] 的 maxDurationSeconds）"));
    ReviewLimits child = childChineseLimits();
    child.frameRate = 25;
    child.minGapFrames = 3;
    // Three frames at 25 fps are 3 / 25 = 0.120 s. The rule shows both the frames and the seconds,
    // and names the group for the child preset.
    QCOMPARE(problemRule(ProblemKind::GapTooSmall, child),
             QStringLiteral("与下一条至少间隔3帧（每秒25帧时为0.120秒）"
                            "（标准“简体中文（儿童）”，Velmora.ini 中 [reviewLimits2] 的 minGapFrames）"));
    // Only the leading figure is checked here. It shows that the child speed of 7, not the adult
    // 9, reaches the text.
    QCOMPARE(problemRule(ProblemKind::TooFast, child).left(7), QStringLiteral("每秒不超过7字"));
    // Limits of no preset name no settings file.
    ReviewLimits own;
    own.name = QStringLiteral("自定");
    QCOMPARE(problemRule(ProblemKind::TooManyLines, own), QStringLiteral("每条不超过2行（标准“自定”）"));
    // The overlap rule has no figure, so it names neither a standard nor a settings file.
    QCOMPARE(problemRule(ProblemKind::Overlap, adult),
             QStringLiteral("每条应在后面各条开始之前结束，不与其他字幕同时显示"));
}

namespace {

// Each row's partners as "earlier/later" rows, "-" for none, rows joined by blanks.
QString partners(const OverlapIndex& index, const std::vector<SrtEntry>& entries)
{
    QStringList rows;
    for (qsizetype r = 0; r < qsizetype(entries.size()); ++r) {
        // A negative result means no partner. Partners come back as row indexes within entries.
        const qsizetype e = index.earlierPartner(entries, r);
        const qsizetype l = index.laterPartner(entries, r);
        rows << (e < 0 ? QStringLiteral("-") : QString::number(e)) + QLatin1Char('/') +
                    (l < 0 ? QStringLiteral("-") : QString::number(l));
    }
    return rows.join(QLatin1Char(' '));
}

using Entries = std::vector<SrtEntry>;

// Only times matter to overlaps, so every entry here shares one character of text.
SrtEntry E(qint64 start, qint64 end) { return at(start, end, QStringLiteral("字")); }

} // namespace

void TestSrtRules::overlapPartners_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("expected");
    // Touching ends, such as 1000 followed by 1000, do not overlap.
    QTest::newRow("none") << Entries{E(0, 1000), E(1000, 2000), E(2500, 3000)} << QStringLiteral("-/- -/- -/-");
    QTest::newRow("with the one before") << Entries{E(0, 1200), E(1000, 2000)} << QStringLiteral("-/1 0/-");
    // Entry 23 (35.5-37.5 s) inside entry 21 (31.5-50.5 s), entry 22 between.
    QTest::newRow("inside a long earlier one")
        << Entries{E(31500, 50500), E(32000, 33000), E(35500, 37500), E(51000, 52000)}
        << QStringLiteral("-/1 0/- 0/- -/-");
    QTest::newRow("the earlier that ends last is named")
        << Entries{E(0, 9000), E(1000, 5000), E(6000, 7000)} << QStringLiteral("-/1 0/- 0/-");
    // Row 2 comes later in the list yet starts at 2 s. Row 0 names row 2 because it starts first
    // among later rows that begin before 9 s. Row 1 pairs with row 2 as well, since row 2 starts
    // before row 1 ends.
    QTest::newRow("the later that starts first is named")
        << Entries{E(0, 9000), E(3000, 4000), E(2000, 2500)} << QStringLiteral("-/2 0/2 0/-");
    // Partners follow list order, not time. Row 1 comes after row 0 and starts before row 0 ends,
    // so the two pair even though their times do not meet.
    QTest::newRow("out of order counts") << Entries{E(10000, 12000), E(5000, 6000)} << QStringLiteral("-/1 0/-");
    QTest::newRow("unreadable entries take no part")
        << Entries{E(0, 5000), unreadableEntry(), E(4000, 6000)} << QStringLiteral("-/2 -/- 0/-");
    // With no rows, partners() joins nothing and gives an empty string.
    QTest::newRow("empty") << Entries{} << QString();
}

void TestSrtRules::overlapPartners()
{
    QFETCH(Entries, entries);
    QFETCH(QString, expected);
    OverlapIndex index;
    index.rebuild(entries);
    QCOMPARE(partners(index, entries), expected);
}

// A change mended in place gives what a rebuild gives, and names every row
// whose partners changed.
void TestSrtRules::overlapUpdate_data()
{
    QTest::addColumn<Entries>("before");
    QTest::addColumn<qsizetype>("first");
    QTest::addColumn<Entries>("changed"); // the entries first.. now
    const Entries chain{E(0, 1000),      E(31500, 50500), E(32000, 33000), E(35500, 37500),
                        E(51000, 52000), E(53000, 54000), E(55000, 56000)};
    // Cutting row 1 to end at 31.9 s frees rows 2 and 3 as well. Row 3 changes even though it lies
    // two rows past the edit.
    QTest::newRow("a long entry shortened") << chain << qsizetype(1) << Entries{E(31500, 31900)};
    QTest::newRow("a short entry made long") << chain << qsizetype(4) << Entries{E(51000, 60000)};
    QTest::newRow("a start moved back into an earlier one") << chain << qsizetype(6) << Entries{E(40000, 56000)};
    QTest::newRow("an entry made unreadable") << chain << qsizetype(1) << Entries{unreadableEntry()};
    QTest::newRow("an unreadable one given times")
        << Entries{E(0, 5000), unreadableEntry(), E(6000, 7000)} << qsizetype(1) << Entries{E(4000, 6500)};
    QTest::newRow("several at once") << chain << qsizetype(2) << Entries{E(1000, 2000), E(60000, 61000)};
    QTest::newRow("the last") << chain << qsizetype(6) << Entries{E(100, 200)};
    QTest::newRow("the first") << chain << qsizetype(0) << Entries{E(0, 99000)};
    QTest::newRow("nothing that matters") << chain << qsizetype(5) << Entries{E(53000, 54500)};
}

void TestSrtRules::overlapUpdate()
{
    QFETCH(Entries, before);
    QFETCH(qsizetype, first);
    QFETCH(Entries, changed);
    OverlapIndex index;
    index.rebuild(before);
    const QStringList old = partners(index, before).split(QLatin1Char(' '));
    Entries after = before;
    // The changed entries overwrite rows first onward, so first + changed.size() must not pass the
    // end.
    std::copy(changed.begin(), changed.end(), after.begin() + first);
    const qsizetype last = first + qsizetype(changed.size()) - 1;
    // update returns the range of rows whose partners it may have changed. That range is checked
    // below against a full rebuild.
    const auto [from, to] = index.update(after, first, last);

    OverlapIndex fresh;
    fresh.rebuild(after);
    QCOMPARE(partners(index, after), partners(fresh, after));
    const QStringList now = partners(fresh, after).split(QLatin1Char(' '));
    // The announced range must reach at least one row either side of the edited rows, clamped to
    // the first and last row.
    QVERIFY(from <= std::max<qsizetype>(0, first - 1));
    QVERIFY(to >= std::min(qsizetype(after.size()) - 1, last + 1));
    // Any row whose partner text differs from before must fall within the announced range.
    for (qsizetype r = 0; r < qsizetype(after.size()); ++r)
        if (old[r] != now[r])
            QVERIFY2(r >= from && r <= to,
                     qPrintable(QStringLiteral("row %1 changed outside %2..%3").arg(r).arg(from).arg(to)));
}

// Many edits of one to three entries, each kept up to date in place: always
// what a rebuild gives, and no changed row outside the range announced.
void TestSrtRules::overlapUpdateOverManyEdits()
{
    // A fixed seed makes every run repeat the same 2000 edits, so a failing step can be
    // reproduced.
    QRandomGenerator random(31);
    Entries entries;
    // The entries start 1 s apart and last 800 ms each, so at the outset none overlap.
    for (int i = 0; i < 60; ++i)
        entries.push_back(E(i * 1000, i * 1000 + 800));
    OverlapIndex index;
    index.rebuild(entries);
    for (int step = 0; step < 2000; ++step) {
        // The partners are taken before the edit, so changes can be compared against them
        // afterwards.
        const QStringList old = partners(index, entries).split(QLatin1Char(' '));
        const qsizetype first = random.bounded(60);
        // Each edit covers one to three neighbouring rows, clamped at row 59.
        const qsizetype last = std::min<qsizetype>(59, first + random.bounded(3));
        for (qsizetype r = first; r <= last; ++r) {
            // About one row in twenty becomes unreadable instead of receiving times.
            if (random.bounded(20) == 0) {
                entries[size_t(r)] = unreadableEntry();
                continue;
            }
            const qint64 start = random.bounded(60000);
            // Lengths are mostly under 1.5 s, but one in eight may reach 20 s so that long entries
            // cover many others. A length of 0 can also occur.
            entries[size_t(r)] = E(start, start + random.bounded(random.bounded(8) == 0 ? 20000 : 1500));
        }
        const auto [from, to] = index.update(entries, first, last);
        OverlapIndex fresh;
        fresh.rebuild(entries);
        const QString now = partners(fresh, entries);
        QCOMPARE(partners(index, entries), now);
        const QStringList rows = now.split(QLatin1Char(' '));
        // A row that changed yet lies outside from..to fails the test, with the step number given.
        for (qsizetype r = 0; r < 60; ++r)
            if (old[r] != rows[r] && (r < from || r > to))
                QFAIL(qPrintable(
                    QStringLiteral("step %1: row %2 changed outside %3..%4").arg(step).arg(r).arg(from).arg(to)));
    }
}

void TestSrtRules::presets()
{
    const QList<ReviewLimits> all = limitPresets();
    // The presets come in order: adult first, then child.
    QCOMPARE(all.size(), 2);
    const ReviewLimits& adult = all[0];
    QCOMPARE(adult.name, QStringLiteral("简体中文（成人）"));
    QCOMPARE(adult.settingsGroup, QStringLiteral("reviewLimits1"));
    QCOMPARE(adult.maxCharsPerSecond, 9.0);
    QCOMPARE(adult.maxCharsPerLine, 16.0);
    QCOMPARE(adult.maxLines, 2);
    // These durations are derived by the limits' own methods rather than stored as given here.
    QCOMPARE(adult.minDurationMs(), qint64(833));
    QCOMPARE(adult.maxDurationMs(), qint64(7000));
    QCOMPARE(adult.minGapMs(), qint64(83));
    const ReviewLimits& child = all[1];
    QCOMPARE(child.name, QStringLiteral("简体中文（儿童）"));
    QCOMPARE(child.settingsGroup, QStringLiteral("reviewLimits2"));
    QCOMPARE(child.maxCharsPerSecond, 7.0);
    // Copying adult's name, group and speed onto child and finding the result equal to adult shows
    // that the two presets differ only in those three fields.
    ReviewLimits rest = child;
    rest.name = adult.name;
    rest.settingsGroup = adult.settingsGroup;
    rest.maxCharsPerSecond = adult.maxCharsPerSecond;
    QVERIFY(rest == adult);
}

QTEST_GUILESS_MAIN(TestSrtRules)
#include "test_srtrules.moc"
