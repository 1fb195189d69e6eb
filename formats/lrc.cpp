/*
 * Reads LRC lyrics into subtitle entries and writes entries back as LRC, with a list of what such
 * a write loses. parseLrcText reads each line's leading bracket groups as time stamps or named
 * tags, pairs every stamp with the lyric it marks, sorts the stamps by time and makes one entry
 * per distinct time, which ends at the next stamp. The writer gives each readable entry with text
 * one stamped line. It adds an empty stamp as that entry's end only where the next entry starts
 * more than lrcNearMs later. Kept tags and the offset are written back only for a file that was
 * read as LRC.
 */
#include "formats/lrc.h"

#include "formats/subtitletext.h"
#include "formats/textimport.h"

#include <QSet>

#include <algorithm>

namespace velmora {

using namespace subtitle_text;

namespace {

// Minutes take at most nine digits; kLastTime is the latest time such a stamp can hold at
// hundredths: 999999999 minutes plus 59.99 seconds.
constexpr int kMinuteDigits = 9;
constexpr qint64 kLastTime = 999999999LL * 60000 + 59990;

struct Stamp {
    qint64 ms;
    qsizetype line; // into the lyric of each line, shared by its stamps
};

// A name must be non-empty and made only of letters or '#': "ar" and "#" pass, "a1" does not.
bool isTagName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!c.isLetter() && c != QLatin1Char('#'))
            return false;
    }
    return true;
}

// "+500", "-250", "300": milliseconds; 0 when it is no number.
qint64 offsetOf(QStringView value)
{
    const QStringView t = value.trimmed();
    qsizetype i = 0;
    qint64 sign = 1;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        sign = t[i++] == QLatin1Char('-') ? -1 : 1;
    // The number must run to the end of the trimmed value, so "+50x" gives 0.
    const qint64 n = readNumber(t, i, 9);
    return n >= 0 && i == t.size() ? sign * n : 0;
}

// An entry as it is written: its times are unchanged and its non-blank lines are joined by spaces.
struct Entry {
    qint64 start;
    qint64 end;
    QString text;
};

// Entries with text, in the order written, with what the writer makes of them.
std::vector<Entry> writtenEntries(const SrtDocument& doc)
{
    std::vector<Entry> out;
    for (const SrtEntry& e : doc.entries) {
        if (e.unreadable)
            continue;
        // An entry left with no lines is skipped, since a stamp without text reads back as an end.
        QStringList lines = e.text.split(QLatin1Char('\n'));
        lines.removeIf([](const QString& line) { return isBlankLine(line); });
        if (lines.isEmpty())
            continue;
        out.push_back({e.startMs, e.endMs, lines.join(QLatin1Char(' '))});
    }
    return out;
}

// The offset read from an LRC file is added back on write, undoing the subtraction made by
// parseLrcText; text from other formats gets no offset.
qint64 offsetWritten(const SubtitleFile& file)
{
    return file.kept.format == SubtitleFormat::Lrc ? file.kept.lrcOffsetMs : 0;
}

} // namespace

// Accepts minutes, a colon, exactly two digits of seconds up to 59, and an optional fraction after
// '.' or ':'. Anything left over gives -1. The fraction is scaled to milliseconds: "01:02.5" gives
// 62500 and "01:02.05" gives 62050.
qint64 parseLrcTime(QStringView t)
{
    qsizetype i = 0;
    int digits = 0;
    const qint64 minutes = readNumber(t, i, kMinuteDigits);
    if (minutes < 0 || i >= t.size() || t[i] != QLatin1Char(':'))
        return -1;
    ++i;
    const qint64 seconds = readNumber(t, i, 2, &digits);
    if (seconds < 0 || digits != 2 || seconds > 59)
        return -1;
    qint64 fraction = 0;
    if (i < t.size() && (t[i] == QLatin1Char('.') || t[i] == QLatin1Char(':'))) {
        ++i;
        fraction = readNumber(t, i, 3, &digits);
        if (fraction < 0)
            return -1;
        for (int d = digits; d < 3; ++d)
            fraction *= 10;
    }
    return i == t.size() ? (minutes * 60 + seconds) * 1000 + fraction : -1;
}

QString formatLrcTime(qint64 ms)
{
    // Never more minute digits than a reader takes, even rounded up.
    const qint64 cs = std::min(roundToCentiseconds(ms), kLastTime) / 10;
    // For example, 3725678 ms becomes 372568 cs, written as "62:05.68"; minutes never roll over
    // into hours.
    const qint64 minutes = cs / 6000;
    const int seconds = int(cs / 100 % 60);
    const int hundredths = int(cs % 100);
    return QStringLiteral("%1:%2.%3")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(hundredths, 2, 10, QLatin1Char('0'));
}

SubtitleReadResult parseLrcText(const QString& text)
{
    SubtitleReadResult result;
    // Text with a NUL character is not read: the result comes back as constructed.
    if (text.contains(QChar(0)))
        return result;
    const Lines split = splitLines(text);
    SrtDocument& doc = result.file.document;
    SubtitleKept& kept = result.file.kept;
    doc.lineEnd = split.firstEnd;
    kept.format = SubtitleFormat::Lrc;

    std::vector<Stamp> stamps;
    QStringList lyrics;
    std::vector<bool> blank; // per lyric, looked at once however often it is tagged
    qint64 lengthMs = -1;
    for (const QStringView line : split.lines) {
        qsizetype p = 0;
        while (p < line.size() && isBlank(line[p]))
            ++p;
        std::vector<qint64> times;
        // Groups are read from left to right. A named tag counts only before the first stamp; any
        // other group, or a '[' with no ']', ends the prefix, and the rest of the line is the
        // lyric.
        while (p < line.size() && line[p] == QLatin1Char('[')) {
            const qsizetype close = line.indexOf(QLatin1Char(']'), p);
            if (close < 0)
                break;
            const QStringView inner = line.sliced(p + 1, close - p - 1);
            const qint64 ms = parseLrcTime(inner);
            const qsizetype colon = inner.indexOf(QLatin1Char(':'));
            if (ms >= 0) {
                times.push_back(ms);
            } else if (times.empty() && colon > 0 && isTagName(inner.first(colon))) {
                LrcTag tag{inner.first(colon).toString(), inner.sliced(colon + 1).toString()};
                if (tag.name.compare(QLatin1String("offset"), Qt::CaseInsensitive) == 0)
                    kept.lrcOffsetMs = offsetOf(tag.value);
                else if (tag.name.compare(QLatin1String("length"), Qt::CaseInsensitive) == 0)
                    lengthMs = parseLrcTime(tag.value.trimmed());
                kept.lrcTags.push_back(std::move(tag));
            } else {
                break;
            }
            p = close + 1;
        }
        // A line with no stamp, including a line of tags only, adds no lyric.
        if (times.empty())
            continue;
        lyrics << line.sliced(p).toString();
        blank.push_back(isBlankLine(lyrics.back()));
        for (const qint64 ms : times)
            stamps.push_back({ms, lyrics.size() - 1});
    }
    // With no stamp, the partly filled file is cleared and no status is set.
    if (stamps.empty()) {
        result.file = {};
        return result;
    }
    // The sort is stable, so stamps that share a time keep the order of the file, and so do their
    // lyrics.
    std::stable_sort(stamps.begin(), stamps.end(), [](const Stamp& a, const Stamp& b) { return a.ms < b.ms; });

    // With [offset:+500], a stamp at 00:01.00 starts at 500 ms.
    auto shifted = [&](qint64 ms) { return std::max<qint64>(0, ms - kept.lrcOffsetMs); };
    // A lyric tagged at many times is an entry at each: a file whose entries
    // would hold far more text than the file (which every later write and
    // view would pay for) is refused as too large.
    qsizetype budget = 4 * text.size() + (1 << 20);
    for (size_t i = 0; i < stamps.size();) {
        size_t j = i;
        std::vector<qsizetype> lines;
        QSet<qsizetype> seen;
        // All stamps that share this time make one entry. Blank lyrics are left out, and a lyric
        // tagged twice at this time counts once.
        for (; j < stamps.size() && stamps[j].ms == stamps[i].ms; ++j) {
            const qsizetype line = stamps[j].line;
            if (!blank[size_t(line)] && !seen.contains(line)) {
                seen.insert(line);
                lines.push_back(line);
            }
        }
        QStringList texts;
        for (const qsizetype line : lines) {
            texts << lyrics[line];
            budget -= lyrics[line].size() + 1;
        }
        // The check runs after each time group, so the read stops as soon as the total passes the
        // budget, and no partial file is returned.
        if (budget < 0) {
            result = {};
            result.status = SrtReadStatus::TooLarge;
            return result;
        }
        // A time whose lyrics are all blank makes no entry, yet it still ends the entry before it,
        // since that entry ended at this group's time.
        if (!texts.isEmpty()) {
            SrtEntry entry;
            entry.startMs = shifted(stamps[i].ms);
            // The last entry ends at the length tag when that is later than its stamp; otherwise
            // it ends kLrcLastEntryMs after its start. The max below keeps the end from falling
            // before the start.
            if (j < stamps.size())
                entry.endMs = shifted(stamps[j].ms);
            else
                entry.endMs = lengthMs > stamps[i].ms ? lengthMs - kept.lrcOffsetMs : entry.startMs + kLrcLastEntryMs;
            entry.endMs = std::max(entry.endMs, entry.startMs);
            // One lyric stays shared with its other times.
            entry.text = texts.size() == 1 ? texts.front() : texts.join(QLatin1Char('\n'));
            doc.entries.push_back(std::move(entry));
        }
        i = j;
    }
    result.status = SrtReadStatus::Ok;
    return result;
}

SubtitleReadResult parseLrc(const QByteArray& bytes)
{
    // The encoding the text was read in is recorded only on success.
    const ImportedText imported = decodeImported(bytes);
    SubtitleReadResult result = parseLrcText(imported.text);
    if (result.status == SrtReadStatus::Ok)
        result.file.document.encoding = imported.encoding;
    return result;
}

QString lrcText(const SubtitleFile& file, const SubtitleWriteOptions& options)
{
    QString out;
    // Tags go first, one per line in the order they were read, and they include the offset that
    // offsetWritten adds back.
    if (file.kept.format == SubtitleFormat::Lrc) {
        for (const LrcTag& tag : file.kept.lrcTags)
            out += QLatin1Char('[') + tag.name + QLatin1Char(':') + tag.value + QLatin1String("]\n");
    }
    const qint64 offset = offsetWritten(file);
    const std::vector<Entry> entries = writtenEntries(file.document);
    for (size_t k = 0; k < entries.size(); ++k) {
        const Entry& e = entries[k];
        out += QLatin1Char('[') + formatLrcTime(e.start + offset) + QLatin1Char(']') + e.text + QLatin1Char('\n');
        const bool last = k + 1 == entries.size();
        // The gap is compared at hundredths. With an end at 5000 ms, a next start at 5300 ms and
        // lrcNearMs of 200, the gap is 300, so an end stamp is written.
        if (last || roundToCentiseconds(entries[k + 1].start) - roundToCentiseconds(e.end) > options.lrcNearMs)
            out += QLatin1Char('[') + formatLrcTime(e.end + offset) + QLatin1String("]\n");
    }
    return out;
}

QByteArray writeLrc(const SubtitleFile& file, const SubtitleWriteOptions& options)
{
    return encodeLines(lrcText(file, options), file.document.lineEnd,
                       subtitleWriteEncoding(file, SubtitleFormat::Lrc, options));
}

QStringList lrcLosses(const SubtitleFile& file, const SubtitleWriteOptions& options)
{
    QStringList out;
    keptLosses(file, SubtitleFormat::Lrc, out);
    unreadableLoss(file, SubtitleFormat::Lrc, out);
    // These counts filter lines the same way writtenEntries does.
    qsizetype empty = 0, multiLine = 0;
    for (const SrtEntry& e : file.document.entries) {
        if (e.unreadable)
            continue;
        QStringList lines = e.text.split(QLatin1Char('\n'));
        lines.removeIf([](const QString& line) { return isBlankLine(line); });
        empty += lines.isEmpty() ? 1 : 0;
        multiLine += lines.size() > 1 ? 1 : 0;
    }
    if (empty > 0)
        out << QStringLiteral("LRC中没有文字的时间标签表示结束：%1条没有文字的字幕将不写入。").arg(empty);
    if (multiLine > 0)
        out << QStringLiteral("LRC每条歌词只有一行：%1条多行字幕的各行将用空格连成一行。").arg(multiLine);

    const std::vector<Entry> entries = writtenEntries(file.document);
    qsizetype far = 0, moved = 0;
    bool outOfOrder = false;
    // These counts follow the end-stamp rule of lrcText. The last entry and each wider gap count
    // as far; a smaller gap, or an overlap, moves the end to the next start.
    for (size_t k = 0; k < entries.size(); ++k) {
        const qint64 end = roundToCentiseconds(entries[k].end);
        if (k + 1 == entries.size()) {
            ++far;
            continue;
        }
        const qint64 next = roundToCentiseconds(entries[k + 1].start);
        // On reading, the stamps are sorted by time, so starts written out of order come back
        // reordered.
        outOfOrder = outOfOrder || entries[k + 1].start < entries[k].start;
        if (next - end > options.lrcNearMs)
            ++far;
        else if (next != end)
            ++moved;
    }
    if (far > 0)
        out << QStringLiteral("LRC没有结束时间：%1条字幕的结束离下一条的开始较远（或是最后一条），"
                              "将在其后写一个空的时间标签作为结束。")
                   .arg(far);
    if (moved > 0)
        out << QStringLiteral("LRC没有结束时间：%1条字幕的结束时间将改为下一条字幕的开始时间。").arg(moved);
    if (outOfOrder)
        out << QStringLiteral("LRC的歌词按时间先后显示：不按时间排列的字幕再次打开时将按开始时间重排。");
    centisecondLoss(file, SubtitleFormat::Lrc, out);
    encodingLoss(file, SubtitleFormat::Lrc, options, out);
    return out;
}

} // namespace velmora
