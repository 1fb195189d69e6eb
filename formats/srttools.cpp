/*
 * Works out timing and text edits for subtitle entries without changing the entries passed in.
 * timingFixEdits runs one of four end-time fixes through fixedEnd; mapTimes applies a linear map
 * built by twoPointMap; and advanceStarts pulls starts earlier. Each returns TimeEdit records that
 * the caller applies, and overlapsCreated counts the rows a set of edits would newly make overlap,
 * provided the edits are sorted by row. parseOffset and formatOffset read and write signed
 * offsets, while splitText, splitEntry, mergedEntry and entryToInsertAfter build the entries for
 * splitting, merging and inserting. reactionEstimate summarises time differences by their median
 * and interquartile spread.
 */
#include "formats/srttools.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

// The first readable entry after `row`; -1 when none.
qsizetype nextTimed(const std::vector<SrtEntry>& entries, qsizetype row)
{
    // Unreadable rows are passed over because they have no time to compare.
    for (qsizetype j = row + 1; j < qsizetype(entries.size()); ++j)
        if (!entries[size_t(j)].unreadable)
            return j;
    return -1;
}

// The last readable entry before `row`; -1 when none.
qsizetype previousTimed(const std::vector<SrtEntry>& entries, qsizetype row)
{
    for (qsizetype j = row - 1; j >= 0; --j)
        if (!entries[size_t(j)].unreadable)
            return j;
    return -1;
}

// The new end of entry `i` by the fix; its current end when nothing changes.
// `overlaps` is built for RemoveOverlaps only.
qint64 fixedEnd(TimingFix fix, const std::vector<SrtEntry>& entries, qsizetype i, const ReviewLimits& limits,
                const OverlapIndex& overlaps)
{
    const SrtEntry& e = entries[size_t(i)];
    const qint64 duration = e.endMs - e.startMs;
    // Under every fix, an unreadable entry or one lasting no time keeps its end.
    if (e.unreadable || duration <= 0)
        return e.endMs;
    // The neighbour is the next readable row, which need not be row i + 1.
    const qsizetype n = nextTimed(entries, i);
    const SrtEntry* next = n >= 0 ? &entries[size_t(n)] : nullptr;
    const qint64 gap = limits.minGapMs();
    const qint64 longest = e.startMs + limits.maxDurationMs();
    switch (fix) {
    case TimingFix::ExtendTooFast: {
        const double length = readingLength(e.text);
        // A limit of zero or below turns the fix off. The rounding matches isTooFast, so only
        // entries flagged as too fast are extended.
        if (limits.maxCharsPerSecond <= 0 ||
            std::round(length * 1000.0 / double(duration) * 10) / 10 <= limits.maxCharsPerSecond)
            return e.endMs;
        // The time the text needs at the limit, in whole milliseconds.
        const qint64 needed = qint64(std::ceil(length * 1000.0 / limits.maxCharsPerSecond - 1e-9));
        // The tiny subtraction keeps a product a hair above a whole number from costing an extra
        // millisecond: 18 characters at 9 a second need exactly 2000 ms. The new end is the
        // smallest of the needed end, the extension cap and the longest allowed duration, then is
        // kept a gap before the next start. For example, start 0, end 1500 and a next start at
        // 1950 with an 83 ms gap give 1867. The final max means the fix never shortens an entry.
        qint64 end = std::min({e.startMs + needed, e.endMs + kMaxExtendMs, longest});
        if (next)
            end = std::min(end, next->startMs - gap);
        return std::max(end, e.endMs);
    }
    case TimingFix::CloseShortGaps: {
        if (!next)
            return e.endMs;
        const qint64 current = next->startMs - e.endMs;
        // Only gaps from 0 up to just under chainGapMs are touched, and only when they are not
        // already exactly the minimum gap. A gap of 300 ms, with a 500 ms chain limit, moves the
        // end later to the next start minus 83. A gap of 50 ms moves the end earlier instead.
        if (current < 0 || current >= limits.chainGapMs() || current == gap)
            return e.endMs;
        const qint64 end = next->startMs - gap;
        // Refused when the end would not be after the start, or when lengthening would pass the
        // longest allowed duration; shortening is allowed even past that limit.
        if (end <= e.startMs || (end > e.endMs && end > longest))
            return e.endMs;
        return end;
    }
    case TimingFix::RemoveOverlaps: {
        // Ending before the earliest later start ends before every later one.
        const qsizetype later = overlaps.laterPartner(entries, i);
        if (later < 0)
            return e.endMs;
        const qint64 end = entries[size_t(later)].startMs - gap;
        return end > e.startMs ? end : e.endMs;
    }
    case TimingFix::MinimumDuration: {
        // Extends up to the minimum duration but stops a gap before the next start, and never
        // shortens, so the entry may stay short.
        if (duration >= limits.minDurationMs())
            return e.endMs;
        qint64 end = e.startMs + limits.minDurationMs();
        if (next)
            end = std::min(end, next->startMs - gap);
        return std::max(end, e.endMs);
    }
    }
    return e.endMs;
}

bool isSentencePunctuation(QChar c)
{
    // Four fixed code points end a sentence.
    return c == QChar(0x3002) || c == QChar(0xFF01) || c == QChar(0xFF1F) || c == QChar(0xFF1B);
}

// The index of the character matching `pick` nearest `middle`; -1 for none.
template <typename Pick>
qsizetype nearest(const QString& text, qsizetype middle, Pick pick)
{
    qsizetype best = -1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (pick(text[i]) && (best < 0 || std::abs(i - middle) < std::abs(best - middle)))
            best = i;
    return best;
}

QString trimmedCut(QStringView part) { return part.trimmed().toString(); }

} // namespace

QString timingFixName(TimingFix fix)
{
    switch (fix) {
    case TimingFix::ExtendTooFast:
        return QStringLiteral("延长过快字幕");
    case TimingFix::CloseShortGaps:
        return QStringLiteral("合并短间隔");
    case TimingFix::RemoveOverlaps:
        return QStringLiteral("消除重叠");
    case TimingFix::MinimumDuration:
        return QStringLiteral("最短时长");
    }
    return {};
}

// Every edit keeps the entry's start and is computed from the entries as given, so edits in one
// call never build on each other. An empty rows list visits every row in order. Otherwise the
// listed rows are visited as given, out-of-range ones are skipped, and a row listed twice yields
// its edit twice.
std::vector<TimeEdit> timingFixEdits(TimingFix fix, const std::vector<SrtEntry>& entries, const ReviewLimits& limits,
                                     std::span<const qsizetype> rows)
{
    std::vector<TimeEdit> out;
    OverlapIndex overlaps;
    // Only RemoveOverlaps reads the index; for the other fixes it stays empty.
    if (fix == TimingFix::RemoveOverlaps)
        overlaps.rebuild(entries);
    auto visit = [&](qsizetype i) {
        if (i < 0 || i >= qsizetype(entries.size()))
            return;
        const SrtEntry& e = entries[size_t(i)];
        const qint64 end = fixedEnd(fix, entries, i, limits, overlaps);
        if (end != e.endMs)
            out.push_back({i, e.startMs, end});
    };
    if (rows.empty()) {
        for (qsizetype i = 0; i < qsizetype(entries.size()); ++i)
            visit(i);
    } else {
        for (const qsizetype i : rows)
            visit(i);
    }
    return out;
}

qint64 LinearMap::map(qint64 ms) const
{
    // With a factor of exactly 1, the rounded offset is added in integers, so large times lose no
    // precision to double. For example, an offset of -1500.4 subtracts 1500.
    if (factor == 1)
        return ms + std::llround(offsetMs);
    return std::llround(double(ms) * factor + offsetMs);
}

// Fits the line through (from1,to1) and (from2,to2), so 1000→2000 with 11000→12000 gives factor 1
// and offset 1000. Equal source points, a reversed order or equal targets give no map, because the
// factor must be positive and finite.
std::optional<LinearMap> twoPointMap(qint64 from1, qint64 to1, qint64 from2, qint64 to2)
{
    if (from1 == from2)
        return std::nullopt;
    const double factor = double(to2 - to1) / double(from2 - from1);
    if (!(factor > 0) || !std::isfinite(factor))
        return std::nullopt;
    return LinearMap{factor, double(to1) - double(from1) * factor};
}

// All or nothing: at the first visited row whose mapped start or end is negative, the row and the
// smaller mapped time are recorded and every edit is dropped. Unreadable rows are passed over, and
// listed rows out of range are ignored.
MapResult mapTimes(const std::vector<SrtEntry>& entries, const LinearMap& map, std::span<const qsizetype> rows)
{
    MapResult result;
    auto visit = [&](qsizetype i) {
        const SrtEntry& e = entries[size_t(i)];
        if (e.unreadable)
            return true;
        const qint64 start = map.map(e.startMs);
        const qint64 end = map.map(e.endMs);
        if (start < 0 || end < 0) {
            result.refusedRow = i;
            result.refusedStartMs = std::min(start, end);
            return false;
        }
        if (start != e.startMs || end != e.endMs)
            result.edits.push_back({i, start, end});
        return true;
    };
    bool ok = true;
    if (rows.empty()) {
        result.edits.reserve(entries.size());
        for (qsizetype i = 0; ok && i < qsizetype(entries.size()); ++i)
            ok = visit(i);
    } else {
        result.edits.reserve(rows.size());
        for (const qsizetype i : rows)
            if (i >= 0 && i < qsizetype(entries.size()) && !(ok = visit(i)))
                break;
    }
    if (!ok)
        result.edits.clear();
    return result;
}

// Counts the readable rows that overlap an earlier row after the edits but did not before;
// overlaps removed are not subtracted. For example, with A(0–1000) and B(1100–2000), moving A's
// end to 1200 gives endAfter 1200, which is after 1100, while endBefore of 1000 is not, so 1 is
// created. edits must be ascending by row, because the cursor only moves forward.
qsizetype overlapsCreated(const std::vector<SrtEntry>& entries, const std::vector<TimeEdit>& edits)
{
    // One pass with two running furthest ends: as the entries are, and with
    // the edits applied.
    qint64 endBefore = std::numeric_limits<qint64>::min();
    qint64 endAfter = std::numeric_limits<qint64>::min();
    qsizetype created = 0;
    auto edit = edits.begin();
    for (qsizetype i = 0; i < qsizetype(entries.size()); ++i) {
        const SrtEntry& e = entries[size_t(i)];
        while (edit != edits.end() && edit->row < i)
            ++edit;
        if (e.unreadable)
            continue;
        const bool edited = edit != edits.end() && edit->row == i;
        const qint64 start = edited ? edit->startMs : e.startMs;
        const qint64 end = edited ? edit->endMs : e.endMs;
        if (endAfter > start && !(endBefore > e.startMs))
            ++created;
        endBefore = std::max(endBefore, e.endMs);
        endAfter = std::max(endAfter, end);
    }
    return created;
}

// Accepts seconds such as "+1.5", "- 2,25s" or "1.5秒", or a time containing ':' handed to
// parseSrtTime, whose negative result means failure. The sign applies to either form.
std::optional<qint64> parseOffset(QStringView text)
{
    QStringView t = text.trimmed();
    if (t.endsWith(QLatin1Char('s')) || t.endsWith(QChar(0x79D2))) // "s", "秒"
        t.chop(1);
    t = t.trimmed();
    qint64 sign = 1;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        sign = t.startsWith(QLatin1Char('-')) ? -1 : 1;
        t = t.sliced(1).trimmed();
    }
    if (t.isEmpty())
        return std::nullopt;
    if (t.contains(QLatin1Char(':'))) {
        const qint64 ms = parseSrtTime(t);
        return ms < 0 ? std::nullopt : std::optional<qint64>(sign * ms);
    }
    // Seconds, with '.' or ',' before the fraction.
    qint64 whole = 0;
    qsizetype i = 0;
    qsizetype digits = 0;
    // Only ASCII digits count, since isDigit alone would also accept digits of other scripts.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits) {
        whole = whole * 10 + (t[i].unicode() - '0');
        // The cap on whole seconds keeps whole * 1000 well inside qint64.
        if (whole > 1000LL * 1000 * 1000)
            return std::nullopt;
    }
    double fraction = 0;
    if (i < t.size() && (t[i] == QLatin1Char('.') || t[i] == QLatin1Char(','))) {
        double scale = 0.1;
        for (++i; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits) {
            fraction += (t[i].unicode() - '0') * scale;
            scale /= 10;
        }
    }
    // Trailing text, or no digit at all as in ".", fails. ".5" gives 500 and "5." gives 5000.
    if (i != t.size() || digits == 0)
        return std::nullopt;
    // The fraction is rounded to milliseconds: "1.25" gives 1250.
    return sign * (whole * 1000 + std::llround(fraction * 1000));
}

QString formatOffset(qint64 ms)
{
    // The sign is always written and the milliseconds always take three digits: -1500 gives
    // "-1.500" and 0 gives "+0.000".
    const qint64 a = ms < 0 ? -ms : ms;
    return QStringLiteral("%1%2.%3")
        .arg(ms < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 1000)
        .arg(a % 1000, 3, 10, QLatin1Char('0'));
}

// Prefers the cursor when it lies strictly inside the text. Failing that, it cuts nearest the
// middle: at a line break, which is dropped; then after one fixed comma code point; then after
// sentence punctuation; then at a space, which is dropped; and finally at the middle itself. Both
// halves are trimmed, so with "你好，世界" and no cursor, the cut falls after the comma: "你好，" and
// "世界".
std::pair<QString, QString> splitText(const QString& text, qsizetype cursor)
{
    const qsizetype n = text.size();
    auto cutAt = [&](qsizetype at, qsizetype skip) {
        return std::make_pair(trimmedCut(QStringView(text).first(at)), trimmedCut(QStringView(text).sliced(at + skip)));
    };
    if (cursor > 0 && cursor < n) {
        // Never between the halves of a surrogate pair.
        if (text[cursor].isLowSurrogate())
            --cursor;
        // A cursor of 1 that sat on a low surrogate becomes 0, and the middle search then decides.
        if (cursor > 0)
            return cutAt(cursor, 0);
    }
    const qsizetype middle = n / 2;
    if (const qsizetype br = nearest(text, middle, [](QChar c) { return c == QLatin1Char('\n'); }); br >= 0)
        return cutAt(br, 1);
    if (const qsizetype comma = nearest(text, middle, [](QChar c) { return c == QChar(0xFF0C); });
        comma >= 0 && comma + 1 < n)
        return cutAt(comma + 1, 0);
    if (const qsizetype mark = nearest(text, middle, isSentencePunctuation); mark >= 0 && mark + 1 < n)
        return cutAt(mark + 1, 0);
    if (const qsizetype space = nearest(text, middle, [](QChar c) { return c == QLatin1Char(' '); }); space > 0)
        return cutAt(space, 1);
    qsizetype at = middle;
    // The middle is also moved off a low surrogate so that no pair is split.
    if (at > 0 && at < n && text[at].isLowSurrogate())
        --at;
    return cutAt(at, 0);
}

std::optional<std::pair<SrtEntry, SrtEntry>> splitEntry(const SrtEntry& entry, qint64 atMs, qsizetype cursor,
                                                        const ReviewLimits& limits)
{
    // The split time must lie strictly inside the entry.
    if (entry.unreadable || atMs <= entry.startMs || atMs >= entry.endMs)
        return std::nullopt;
    SrtEntry first = entry;
    SrtEntry second = entry;
    const auto [a, b] = splitText(entry.text, cursor);
    first.text = a;
    second.text = b;
    // The first part ends one gap before the split when it still lasts after that. For example,
    // start 1000 and split at 1050 with an 83 ms gap leave 967, which is too early, so the first
    // part ends at 1050. Both parts keep every other field of the entry.
    const qint64 before = atMs - limits.minGapMs();
    first.endMs = before > entry.startMs ? before : atMs;
    second.startMs = atMs;
    return std::make_pair(first, second);
}

// Keeps first's start and other fields and takes second's end; the texts are joined with '\n'
// unless one of them is empty.
SrtEntry mergedEntry(const SrtEntry& first, const SrtEntry& second)
{
    SrtEntry out = first;
    out.endMs = second.endMs;
    if (first.text.isEmpty())
        out.text = second.text;
    else if (!second.text.isEmpty())
        out.text = first.text + QLatin1Char('\n') + second.text;
    return out;
}

SrtEntry entryToInsertAfter(const SrtEntry* selected, const SrtEntry* next, const ReviewLimits& limits)
{
    SrtEntry out;
    // Without a readable selection, the new entry covers 0–1000 ms. It is shortened to end a gap
    // before a readable next entry when that still leaves at least 200 ms: a next start at 600
    // with an 83 ms gap ends it at 517.
    if (!selected || selected->unreadable) {
        out.startMs = 0;
        out.endMs = 1000;
        if (next && !next->unreadable && next->startMs - limits.minGapMs() >= 200)
            out.endMs = std::min<qint64>(1000, next->startMs - limits.minGapMs());
        return out;
    }
    const qint64 gap = limits.minGapMs();
    out.startMs = selected->endMs + gap;
    // Ends a gap before the next entry when at least 200 ms fit, capped at the longest duration.
    // Otherwise it ends one second after the selected entry's end, and at least 1 ms after its own
    // start.
    if (next && !next->unreadable && next->startMs - gap - out.startMs >= 200) {
        out.endMs = std::min(next->startMs - gap, out.startMs + limits.maxDurationMs());
        return out;
    }
    out.endMs = std::max(selected->endMs + 1000, out.startMs + 1);
    return out;
}

QByteArray subtitleFileBytes(const SrtDocument& document)
{
    // Three fixed bytes come before the UTF-8 encoding of srtText's output.
    return QByteArray("\xEF\xBB\xBF") + srtText(document).toUtf8();
}

namespace {

// The value at fraction `q` of the sorted values, between neighbours linearly.
double quantile(const std::vector<qint64>& sorted, double q)
{
    // Interpolates at position q·(n−1). For [100,200,400,800], the median is at 1.5, giving 300,
    // and the quartiles give 175 and 500. A single value gives that value for every q.
    const double at = q * double(sorted.size() - 1);
    const size_t lo = size_t(std::floor(at));
    const size_t hi = std::min(sorted.size() - 1, lo + 1);
    return double(sorted[lo]) + (at - double(lo)) * double(sorted[hi] - sorted[lo]);
}

} // namespace

// Takes the differences by value so it can sort them. An empty list gives an estimate whose count
// is 0. The offer needs enough remarks, a lateness above the minimum, and a spread no larger than
// the lateness.
ReactionEstimate reactionEstimate(std::vector<qint64> differences)
{
    ReactionEstimate r;
    r.count = qsizetype(differences.size());
    if (differences.empty())
        return r;
    std::sort(differences.begin(), differences.end());
    r.medianMs = std::llround(quantile(differences, 0.5));
    r.spreadMs = std::llround(quantile(differences, 0.75) - quantile(differences, 0.25));
    r.offer = r.count >= kReactionMinRemarks && r.lateMs() > kReactionMinLateMs && r.spreadMs <= r.lateMs();
    return r;
}

// Each start moves earlier by amountMs but not below 0, and not within the minimum gap of the
// previous readable entry's end as it currently stands. Ends stay, and rows marked in keep are
// skipped; rows past the end of keep are not kept. For example, amount 300, start 5000 and a
// previous end of 4800 give max(4700, 4883) = 4883.
std::vector<TimeEdit> advanceStarts(const std::vector<SrtEntry>& entries, qint64 amountMs,
                                    const std::vector<bool>& keep, const ReviewLimits& limits)
{
    std::vector<TimeEdit> out;
    if (amountMs <= 0)
        return out;
    for (qsizetype i = 0; i < qsizetype(entries.size()); ++i) {
        const SrtEntry& e = entries[size_t(i)];
        if (e.unreadable || (size_t(i) < keep.size() && keep[size_t(i)]))
            continue;
        qint64 start = std::max<qint64>(0, e.startMs - amountMs);
        if (const qsizetype p = previousTimed(entries, i); p >= 0)
            start = std::max(start, entries[size_t(p)].endMs + limits.minGapMs());
        // Only a start that actually moves earlier yields an edit.
        if (start < e.startMs)
            out.push_back({i, start, e.endMs});
    }
    return out;
}

} // namespace velmora
