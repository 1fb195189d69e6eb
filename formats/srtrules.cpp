/*
 * Checks subtitle entries against a set of review limits and words what fails. readingLength
 * counts characters in halves, using the sorted wide-character table in isWideCharacter and
 * skipping line breaks and bracketed tags. lineLengths, readingSpeed, isTooFast and entryProblems
 * build on that count; entryProblems gathers every failed check into Problem records with Chinese
 * sentences, and problemRule states the rule behind each kind. OverlapIndex keeps, for every row,
 * which readable entry up to it ends last and which from it onward starts first, so earlierPartner
 * and laterPartner answer with one lookup each. rebuild must run before those lookups, and update
 * patches both arrays after in-place edits, rebuilding whenever the entry count has changed.
 */
#include "formats/srtrules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace velmora {

namespace {

// An inclusive range of code points; the binary search in isWideCharacter relies on kWide being
// sorted by first, as it is.
struct Range {
    char32_t first;
    char32_t last;
};

// East Asian width W and F, from Unicode 14's EastAsianWidth.txt (unassigned
// code points of the CJK blocks count as W there too).
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x2E99},   {0x2E9B, 0x2EF3},   {0x2F00, 0x2FD5},   {0x2FF0, 0x2FFB},   {0x3000, 0x303E},
    {0x3041, 0x3096},   {0x3099, 0x30FF},   {0x3105, 0x312F},   {0x3131, 0x318E},   {0x3190, 0x31E3},
    {0x31F0, 0x321E},   {0x3220, 0x3247},   {0x3250, 0x4DBF},   {0x4E00, 0xA48C},   {0xA490, 0xA4C6},
    {0xA960, 0xA97C},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE52},
    {0xFE54, 0xFE66},   {0xFE68, 0xFE6B},   {0xFF01, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x16FF0, 0x16FF1}, {0x17000, 0x187F7}, {0x18800, 0x18CD5}, {0x18D00, 0x18D08}, {0x1AFF0, 0x1AFF3},
    {0x1AFF5, 0x1AFFB}, {0x1AFFD, 0x1AFFE}, {0x1B000, 0x1B122}, {0x1B150, 0x1B152}, {0x1B164, 0x1B167},
    {0x1B170, 0x1B2FB}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F200, 0x1F202}, {0x1F210, 0x1F23B}, {0x1F240, 0x1F248}, {0x1F250, 0x1F251}, {0x1F260, 0x1F265},
    {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440},
    {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A},
    {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DD, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC},
    {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF},
    {0x1FA70, 0x1FA74}, {0x1FA78, 0x1FA7C}, {0x1FA80, 0x1FA86}, {0x1FA90, 0x1FAAC}, {0x1FAB0, 0x1FABA},
    {0x1FAC0, 0x1FAC5}, {0x1FAD0, 0x1FAD9}, {0x1FAE0, 0x1FAE7}, {0x1FAF0, 0x1FAF6}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

// Rounds to the nearest whole millisecond, halves away from zero: 0.833 s gives 833 ms.
qint64 msOf(double seconds) { return qint64(std::llround(seconds * 1000)); }

// "9", "16.5": a limit or a count as people write it.
QString figure(double value) { return QString::number(value, 'g', 12); }

// Always three decimals, as the problem texts show times: 833 gives "0.833", 500 gives "0.500".
QString seconds3(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 3); }

} // namespace

// With the defaults this is 833 ms, and maxDurationMs is 7000 ms.
qint64 ReviewLimits::minDurationMs() const { return msOf(minDurationSeconds); }
qint64 ReviewLimits::maxDurationMs() const { return msOf(maxDurationSeconds); }
// Frames become seconds through the frame rate: the default 2 frames at 24 fps are 0.0833 s, so 83
// ms. A frame rate of zero or below yields 0, so no gap is then required.
qint64 ReviewLimits::minGapMs() const { return frameRate > 0 ? msOf(minGapFrames / frameRate) : 0; }
// With the defaults, 12 frames at 24 fps are exactly 500 ms.
qint64 ReviewLimits::chainGapMs() const { return frameRate > 0 ? msOf(chainGapFrames / frameRate) : 0; }

// Every figure stays at the ReviewLimits defaults; only the name and the settings group are set.
ReviewLimits adultChineseLimits()
{
    ReviewLimits limits;
    limits.name = QStringLiteral("简体中文（成人）");
    limits.settingsGroup = QStringLiteral("reviewLimits1");
    return limits;
}

// Differs from the adult preset only in its name, its group and the lower reading speed.
ReviewLimits childChineseLimits()
{
    ReviewLimits limits;
    limits.name = QStringLiteral("简体中文（儿童）");
    limits.settingsGroup = QStringLiteral("reviewLimits2");
    limits.maxCharsPerSecond = 7;
    return limits;
}

QList<ReviewLimits> limitPresets() { return {adultChineseLimits(), childChineseLimits()}; }

bool isWideCharacter(char32_t codePoint)
{
    // Everything below the first range, ASCII included, is narrow without a search.
    if (codePoint < kWide[0].first)
        return false;
    // Nearly every character of a Chinese subtitle: spared the search.
    if (codePoint >= 0x4E00 && codePoint <= 0xA48C)
        return true;
    // upper_bound finds the first range starting above the code point, so the range before it is
    // the last one starting at or below it. That range exists, because the first check has ruled
    // out anything below kWide[0]. For example, 0x231B lands on {0x231A, 0x231B} and is wide,
    // while 0x2320 lands there too but lies past 0x231B and is narrow.
    const auto it = std::upper_bound(std::begin(kWide), std::end(kWide), codePoint,
                                     [](char32_t c, const Range& r) { return c < r.first; });
    return codePoint <= std::prev(it)->last;
}

// A wide character adds two halves and any other adds one. For example, "<i>你好a</i>" skips both
// tags and sums 2 + 2 + 1 = 5 halves, giving 2.5.
double readingLength(QStringView text)
{
    // Counted in halves so that the sum stays exact.
    qint64 halves = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        // Both CR and LF add nothing, so "\r\n" line ends cost no length.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('<') || c == QLatin1Char('{')) {
            const QChar close = c == QLatin1Char('<') ? QLatin1Char('>') : QLatin1Char('}');
            // indexOf returns -1 when nothing is found, so the test end > i below doubles as the
            // found check.
            const qsizetype end = text.indexOf(close, i + 1);
            // A tag never spans lines; an unclosed bracket is text.
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), i + 1);
            // The bracket and its content count nothing only when the closing bracket comes before
            // the next '\n'. Otherwise the opening bracket falls through and counts as one narrow
            // character, as in "a<b\nc>".
            if (end > i && (lineEnd < 0 || end < lineEnd)) {
                // Jumps past the closing bracket, so characters inside a tag, wide ones included,
                // add nothing.
                i = end + 1;
                continue;
            }
        }
        char32_t cp = c.unicode();
        qsizetype len = 1;
        // Joins a surrogate pair into one code point, so a wide character above 0xFFFF adds two
        // halves rather than two separate units. A lone surrogate falls in no table range and
        // counts as one half.
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, text[i + 1]);
            len = 2;
        }
        halves += isWideCharacter(cp) ? 2 : 1;
        i += len;
    }
    // Halves make the division exact: any sum of 1 and 0.5 steps is representable.
    return double(halves) / 2;
}

// Splitting on '\n' yields one length per line. Empty text gives a single 0, and a trailing '\n'
// adds an empty line of 0, which TooManyLines then counts.
QList<double> lineLengths(QStringView text)
{
    QList<double> out;
    for (const QStringView line : text.split(QLatin1Char('\n')))
        out.append(readingLength(line));
    return out;
}

double readingSpeed(const SrtEntry& entry)
{
    const qint64 duration = entry.endMs - entry.startMs;
    if (duration <= 0)
        return 0;
    // For example, 18 reading characters over 2000 ms give 9.0.
    return readingLength(entry.text) * 1000.0 / double(duration);
}

// Rounds to one decimal before comparing. A speed of 9.04 becomes 9.0 and passes a limit of 9,
// while 9.06 becomes 9.1 and is flagged. Unreadable entries and entries lasting no time are never
// too fast.
bool isTooFast(const SrtEntry& entry, const ReviewLimits& limits)
{
    if (entry.unreadable || entry.endMs <= entry.startMs)
        return false;
    // Compared as shown, so that a flag never reads "9.0>9".
    return std::round(readingSpeed(entry) * 10) / 10 > limits.maxCharsPerSecond;
}

// Problems come out in the order of ProblemKind, so problemsText lists them in that order too.
QList<Problem> entryProblems(const SrtEntry& entry, const SrtEntry* next, const ReviewLimits& limits,
                             const Overlaps& overlaps, std::span<const SpeechSpan> speechWithout)
{
    QList<Problem> out;
    // An unreadable entry yields this one problem alone: none of its times or text is checked.
    if (entry.unreadable) {
        out.append({ProblemKind::Unreadable, QStringLiteral("无法识别的时间")});
        return out;
    }
    const qint64 duration = entry.endMs - entry.startMs;
    // A duration of zero or below also rules out TooShort, TooLong and TooFast, but the text
    // checks below still run.
    if (duration <= 0)
        out.append({ProblemKind::EndNotAfterStart, QStringLiteral("结束不晚于开始")});
    if (overlaps.earlier || overlaps.later) {
        QStringList numbers;
        // The earlier number comes first and the two are joined with "、", so earlier 4 and later 6
        // give "与第4、6条重叠".
        for (const std::optional<qint64>& n : {overlaps.earlier, overlaps.later})
            if (n)
                numbers.append(QString::number(*n));
        out.append({ProblemKind::Overlap, QStringLiteral("与第%1条重叠").arg(numbers.join(QStringLiteral("、")))});
    }
    // For example, 500 ms under the default 833 ms reads "显示0.500秒，少于0.833秒".
    if (duration > 0 && duration < limits.minDurationMs())
        out.append({ProblemKind::TooShort,
                    QStringLiteral("显示%1秒，少于%2秒").arg(seconds3(duration), figure(limits.minDurationSeconds))});
    // Whole milliseconds are compared: 7000 ms passes the default limit and 7001 ms is flagged.
    if (duration > limits.maxDurationMs())
        out.append({ProblemKind::TooLong,
                    QStringLiteral("显示%1秒，超过%2秒").arg(seconds3(duration), figure(limits.maxDurationSeconds))});
    if (duration > 0) {
        // Compared as shown, so that a flag never reads "每秒9.0字，超过9字".
        const double speed = std::round(readingSpeed(entry) * 10) / 10;
        if (speed > limits.maxCharsPerSecond)
            out.append(
                {ProblemKind::TooFast, QStringLiteral("每秒%1字，超过%2字")
                                           .arg(QString::number(speed, 'f', 1), figure(limits.maxCharsPerSecond))});
    }
    // With no next entry, or an unreadable one, there is no time to measure a gap against.
    if (next && !next->unreadable) {
        // Touching entries have a gap of 0, which is still too small when minGapMs is above zero.
        // For example, an end at 10000 and a next start at 10050 give 50 ms, under 83 ms.
        const qint64 gap = next->startMs - entry.endMs;
        // A negative gap is an overlap, flagged as such.
        if (gap >= 0 && gap < limits.minGapMs())
            out.append({ProblemKind::GapTooSmall,
                        QStringLiteral("间隔%1秒，少于%2秒").arg(seconds3(gap), seconds3(limits.minGapMs()))});
    }
    const QList<double> lengths = lineLengths(entry.text);
    double total = 0;
    double longest = 0;
    for (double l : lengths) {
        total += l;
        longest = std::max(longest, l);
    }
    // Zero means the text is empty or holds only tags and line breaks.
    if (total == 0)
        out.append({ProblemKind::EmptyText, QStringLiteral("无文字")});
    // For example, a line of 17 wide characters exceeds the default 16.
    if (longest > limits.maxCharsPerLine)
        out.append({ProblemKind::LineTooLong,
                    QStringLiteral("单行%1字，超过%2字").arg(figure(longest), figure(limits.maxCharsPerLine))});
    // Counts every '\n'-separated line, empty ones included: "a\nb\nc" has 3 lines against a limit
    // of 2.
    if (lengths.size() > limits.maxLines)
        out.append(
            {ProblemKind::TooManyLines, QStringLiteral("共%1行，超过%2行").arg(lengths.size()).arg(limits.maxLines)});
    // However many stretches: one flag, the table's tooltip says where each is.
    if (!speechWithout.empty())
        out.append({ProblemKind::SpeechWithoutSubtitle, QStringLiteral("此处有语音但无字幕")});
    return out;
}

// An empty list joins to an empty string.
QString problemsText(const QList<Problem>& problems)
{
    QStringList parts;
    for (const Problem& p : problems)
        parts.append(p.text);
    return parts.join(QStringLiteral("；"));
}

QString problemRule(ProblemKind kind, const ReviewLimits& limits)
{
    // Where a figure of the chosen standard can be changed.
    auto from = [&limits](const char* key) {
        QString where = QStringLiteral("（标准“%1”").arg(limits.name);
        if (!limits.settingsGroup.isEmpty())
            where += QStringLiteral("，Velmora.ini 中 [%1] 的 %2").arg(limits.settingsGroup, QLatin1String(key));
        return where + QStringLiteral("）");
    };
    // Shared by the two rules that measure text, TooFast and LineTooLong.
    const QString counting = QStringLiteral("全角字符计1字，半角字符计0.5字");
    switch (kind) {
    case ProblemKind::Unreadable:
        return QStringLiteral("时间行无法识别，本条没有时间");
    case ProblemKind::EndNotAfterStart:
        return QStringLiteral("结束时间应晚于开始时间");
    case ProblemKind::Overlap:
        return QStringLiteral("每条应在后面各条开始之前结束，不与其他字幕同时显示");
    case ProblemKind::TooShort:
        return QStringLiteral("每条至少显示%1秒").arg(figure(limits.minDurationSeconds)) + from("minDurationSeconds");
    case ProblemKind::TooLong:
        return QStringLiteral("每条最多显示%1秒").arg(figure(limits.maxDurationSeconds)) + from("maxDurationSeconds");
    case ProblemKind::TooFast:
        return QStringLiteral("每秒不超过%1字，%2").arg(figure(limits.maxCharsPerSecond), counting) +
               from("maxCharsPerSecond");
    case ProblemKind::GapTooSmall:
        // Shows the gap both in frames and as the derived time: 2 frames at 24 fps appear as
        // "0.083秒".
        return QStringLiteral("与下一条至少间隔%1帧（每秒%2帧时为%3秒）")
                   .arg(figure(limits.minGapFrames), figure(limits.frameRate), seconds3(limits.minGapMs())) +
               from("minGapFrames");
    case ProblemKind::EmptyText:
        return QStringLiteral("每条应有文字");
    case ProblemKind::LineTooLong:
        return QStringLiteral("每行不超过%1字，%2").arg(figure(limits.maxCharsPerLine), counting) +
               from("maxCharsPerLine");
    case ProblemKind::TooManyLines:
        return QStringLiteral("每条不超过%1行").arg(limits.maxLines) + from("maxLines");
    case ProblemKind::SpeechWithoutSubtitle:
        // The share is kLeastShownShare.
        return QStringLiteral("%1秒以上的一段语音应有字幕；字幕盖住不到一半时，在这段语音之后的一条标出"
                              "（语音按 Velmora.ini 中 [speech] 的设置从媒体中找出）")
            .arg(figure(kLeastUncoveredSpeechMs / 1000.0));
    }
    // Reached only for a value outside the enumerators, and then gives an empty string.
    return {};
}

namespace {

// A tie counts as later, so in the forward pass an equal end from the newer row replaces the older
// one.
bool endsLater(const std::vector<SrtEntry>& entries, qint32 candidate, qint32 best)
{
    return best < 0 || entries[size_t(candidate)].endMs >= entries[size_t(best)].endMs;
}

// A tie counts as earlier, so in the backward pass an equal start from the lower row wins.
bool startsEarlier(const std::vector<SrtEntry>& entries, qint32 candidate, qint32 best)
{
    return best < 0 || entries[size_t(candidate)].startMs <= entries[size_t(best)].startMs;
}

// Of ties the nearer entry: the later one before, the earlier one after.
qint32 furthestWith(const std::vector<SrtEntry>& entries, qint32 before, qsizetype row)
{
    // An unreadable row leaves the running best unchanged.
    const qint32 j = qint32(row);
    return !entries[size_t(row)].unreadable && endsLater(entries, j, before) ? j : before;
}

qint32 earliestWith(const std::vector<SrtEntry>& entries, qint32 after, qsizetype row)
{
    const qint32 j = qint32(row);
    return !entries[size_t(row)].unreadable && startsEarlier(entries, j, after) ? j : after;
}

} // namespace

// The forward pass stores, for each row, the readable row up to it with the latest end; the
// backward pass stores the readable row from it onward with the earliest start. For entries
// a(0–5), b(1–3) and c(4–8), furthestEnd_ is [0,0,2] and earliestStart_ is [0,1,2].
void OverlapIndex::rebuild(const std::vector<SrtEntry>& entries)
{
    const qsizetype n = qsizetype(entries.size());
    furthestEnd_.assign(size_t(n), -1);
    earliestStart_.assign(size_t(n), -1);
    qint32 best = -1;
    for (qsizetype j = 0; j < n; ++j)
        furthestEnd_[size_t(j)] = best = furthestWith(entries, best, j);
    best = -1;
    for (qsizetype j = n - 1; j >= 0; --j)
        earliestStart_[size_t(j)] = best = earliestWith(entries, best, j);
}

std::pair<qsizetype, qsizetype> OverlapIndex::update(const std::vector<SrtEntry>& entries, qsizetype first,
                                                     qsizetype last)
{
    const qsizetype n = qsizetype(entries.size());
    // A changed count means rows were inserted or removed, so everything is rebuilt and all rows
    // are reported: 0..n-1, which is {0,-1} when n is 0.
    if (n != size()) {
        rebuild(entries);
        return {0, n - 1};
    }
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, n - 1);
    // An empty range after clamping changes nothing and is returned as it is.
    if (first > last)
        return {first, last};
    auto changed = [&](qint32 row) { return row >= first && row <= last; };
    // Forward from the change until the furthest end is again one it did not
    // touch: from there on nothing differs.
    qsizetype to = last;
    // Rows before first are unchanged, so their stored prefix value is a valid starting point.
    qint32 best = first > 0 ? furthestEnd_[size_t(first - 1)] : -1;
    for (qsizetype j = first; j < n; ++j) {
        best = furthestWith(entries, best, j);
        to = j;
        // The walk stops only past the changed rows, where the recomputed best matches the stored
        // one. That best must also be an unchanged row: if it were a changed row, its end time may
        // differ, and the stored values after it could be stale even though the index matches.
        if (j > last && best == furthestEnd_[size_t(j)] && !changed(best))
            break;
        furthestEnd_[size_t(j)] = best;
    }
    qsizetype from = first;
    // Mirrors the forward walk, seeded from the stored suffix value after last.
    best = last + 1 < n ? earliestStart_[size_t(last + 1)] : -1;
    for (qsizetype j = last; j >= 0; --j) {
        best = earliestWith(entries, best, j);
        from = j;
        if (j < first && best == earliestStart_[size_t(j)] && !changed(best))
            break;
        earliestStart_[size_t(j)] = best;
    }
    // A row's earlier partner comes from the entry before it, its later one
    // from the entry after it.
    return {std::max<qsizetype>(0, std::min(from, first - 1)), std::min(n - 1, std::max(to, last + 1))};
}

// Uses the entry before row that ends last; it overlaps when that end lies strictly after row's
// start, so touching entries do not overlap. An earlier entry out of start order counts as well.
// For example, with a(0–5) and b(4–8), row 1 gets 0.
qsizetype OverlapIndex::earlierPartner(const std::vector<SrtEntry>& entries, qsizetype row) const
{
    if (row <= 0 || row >= size() || entries[size_t(row)].unreadable)
        return -1;
    const qint32 p = furthestEnd_[size_t(row - 1)];
    return p >= 0 && entries[size_t(p)].endMs > entries[size_t(row)].startMs ? p : -1;
}

// Uses the entry after row that starts first; it overlaps when that start lies strictly before
// row's end. The last row and unreadable rows have no later partner.
qsizetype OverlapIndex::laterPartner(const std::vector<SrtEntry>& entries, qsizetype row) const
{
    if (row < 0 || row + 1 >= size() || entries[size_t(row)].unreadable)
        return -1;
    const qint32 p = earliestStart_[size_t(row + 1)];
    return p >= 0 && entries[size_t(p)].startMs < entries[size_t(row)].endMs ? p : -1;
}

} // namespace velmora
