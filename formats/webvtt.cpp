/*
 * Reads WebVTT into the shared subtitle document plus the WebVTT-only parts kept beside it:
 * header, NOTE/STYLE/REGION blocks, cue identifiers, cue settings and whether all times were
 * short. parseVtt decodes the bytes, and parseVttText sorts each non-empty block into a kept
 * block, a cue or an unreadable entry, filling cueIds in step with entries. vttText rebuilds the
 * text, putting each kept block back before the entry it was recorded against, and writeVtt
 * encodes it. vttLosses lists what the written file cannot carry over.
 */
#include "formats/webvtt.h"

#include "formats/subtitletext.h"
#include "formats/textimport.h"

#include <algorithm>
#include <limits>

namespace velmora {

using namespace subtitle_text;

namespace {

const QLatin1String kArrow("-->");

// One time at `i`, moving `i` past it; -1 when there is none. `hadHours`
// says which of the two forms it was.
qint64 readVttTime(QStringView s, qsizetype& i, bool& hadHours)
{
    // The first field may be hours or minutes; only a colon after the second two-digit field says
    // which.
    const qint64 first = readNumber(s, i, 9);
    if (first < 0 || i >= s.size() || s[i] != QLatin1Char(':'))
        return -1;
    ++i;
    int digits = 0;
    const qint64 second = readNumber(s, i, 2, &digits);
    if (second < 0 || digits != 2 || second > 59 || i >= s.size())
        return -1;
    qint64 hours = 0, minutes = first, seconds = second;
    hadHours = s[i] == QLatin1Char(':');
    if (hadHours) {
        ++i;
        hours = first;
        minutes = second;
        seconds = readNumber(s, i, 2, &digits);
        if (seconds < 0 || digits != 2 || seconds > 59 || i >= s.size())
            return -1;
    } else if (minutes > 59) {
        return -1;
    }
    // A comma as SRT writes it is taken too.
    if (s[i] != QLatin1Char('.') && s[i] != QLatin1Char(','))
        return -1;
    ++i;
    qint64 ms = readNumber(s, i, 3, &digits);
    if (ms < 0)
        return -1;
    // The fraction is scaled by its digit count: ".5" is 500 ms and ".05" is 50 ms.
    for (int d = digits; d < 3; ++d)
        ms *= 10;
    // For example, "01:02:03.004" gives 3723004 and "01:02,5" gives 62500.
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
}

struct VttTimeLine {
    qint64 start = 0;
    qint64 end = 0;
    QStringView settings;
    bool shortTimes = false; // both times without hours
};

bool parseVttTimeLine(QStringView s, VttTimeLine& out)
{
    qsizetype i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    bool startHours = false, endHours = false;
    out.start = readVttTime(s, i, startHours);
    if (out.start < 0)
        return false;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    if (!s.sliced(i).startsWith(kArrow))
        return false;
    i += 3;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    out.end = readVttTime(s, i, endHours);
    if (out.end < 0)
        return false;
    // The end time must be followed by a blank or the line end, so "00:01.000 --> 00:02.000x" is
    // refused.
    if (i < s.size() && !isBlank(s[i]))
        return false;
    // The settings keep their leading blank, since the writer appends them right after the end
    // time.
    out.settings = s.sliced(i);
    if (isBlankLine(out.settings))
        out.settings = {};
    out.shortTimes = !startHours && !endHours;
    return true;
}

// "NOTE", "STYLE" or "REGION" alone or followed by a blank.
bool startsKeptBlock(QStringView line)
{
    for (const QLatin1String word : {QLatin1String("NOTE"), QLatin1String("STYLE"), QLatin1String("REGION")}) {
        // The word must stand alone or be followed by a blank, so "NOTES" starts no kept block.
        if (line.startsWith(word) && (line.size() == word.size() || isBlank(line[word.size()])))
            return true;
    }
    return false;
}

bool isVttSignature(QStringView line)
{
    return line.startsWith(QLatin1String("WEBVTT")) && (line.size() == 6 || isBlank(line[6]));
}

QString joinLines(const std::vector<QStringView>& lines, qsizetype from, qsizetype to)
{
    QString out;
    for (qsizetype k = from; k < to; ++k) {
        if (k > from)
            out += QLatin1Char('\n');
        out += lines[k];
    }
    return out;
}

void appendTwo(QString& out, int value)
{
    // Two digits only, so value must lie in 0..99; callers pass minutes and seconds already taken
    // modulo 60.
    out += QLatin1Char(char('0' + value / 10));
    out += QLatin1Char(char('0' + value % 10));
}

// The text of an entry as cue text: no empty line, no "-->".
QString cueText(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeIf([](const QString& line) { return isBlankLine(line); });
    // Replaced so that no cue text line can be read back as a time line.
    return lines.join(QLatin1Char('\n')).replace(kArrow, QLatin1String("--&gt;"));
}

} // namespace

qint64 parseVttTime(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool hours = false;
    const qint64 ms = readVttTime(t, i, hours);
    // The whole trimmed text must be one time; anything left after it gives -1.
    return i == t.size() ? ms : -1;
}

QString formatVttTime(qint64 ms, bool shortForm)
{
    if (ms < 0)
        ms = 0;
    const qint64 h = ms / 3600000;
    QString out;
    // The short form drops hours only while they are zero: 62500 gives "01:02.500", 3723004 gives
    // "01:02:03.004" either way.
    if (!shortForm || h > 0) {
        if (h < 10)
            out += QLatin1Char('0');
        out += QString::number(h);
        out += QLatin1Char(':');
    }
    appendTwo(out, int(ms / 60000 % 60));
    out += QLatin1Char(':');
    appendTwo(out, int(ms / 1000 % 60));
    out += QLatin1Char('.');
    out += QString::number(ms % 1000).rightJustified(3, QLatin1Char('0'));
    return out;
}

SubtitleReadResult parseVttText(const QString& text)
{
    SubtitleReadResult result;
    // Text holding a NUL character is refused: the result comes back before the Ok status is set.
    if (text.contains(QChar(0)))
        return result;
    const Lines split = splitLines(text);
    const std::vector<QStringView>& lines = split.lines;
    const qsizetype n = qsizetype(lines.size());
    if (n == 0 || !isVttSignature(lines[0]))
        return result;
    SrtDocument& doc = result.file.document;
    SubtitleKept& kept = result.file.kept;
    // The first line end seen is kept so the writer can reproduce it.
    doc.lineEnd = split.firstEnd;
    kept.format = SubtitleFormat::WebVtt;

    // The header runs to the first empty line; a time line ends it early,
    // taking the line before it as its identifier.
    qsizetype i = 1;
    while (i < n && !isBlankLine(lines[i]) && !lines[i].contains(kArrow))
        ++i;
    // When the header runs straight into a time line, the line before it is that cue's identifier:
    // for "WEBVTT", "id1", "00:00.000 --> …" the header is only "WEBVTT".
    if (i < n && lines[i].contains(kArrow) && i > 1)
        --i;
    kept.vttHeader = joinLines(lines, 0, i);

    bool allShort = true;
    while (i < n) {
        if (isBlankLine(lines[i])) {
            ++i;
            continue;
        }
        qsizetype timeIndex = -1;
        // A cue's time line is either its first line or its second, after an identifier.
        if (lines[i].contains(kArrow))
            timeIndex = i;
        else if (i + 1 < n && lines[i + 1].contains(kArrow))
            timeIndex = i + 1;
        // A block runs to an empty line, or to a line with "-->" that starts
        // the next cue.
        qsizetype j = (timeIndex >= 0 ? timeIndex : i) + 1;
        while (j < n && !isBlankLine(lines[j]) && !lines[j].contains(kArrow))
            ++j;

        VttTimeLine time;
        if (timeIndex < 0 && startsKeptBlock(lines[i])) {
            // The block records how many entries precede it, so the writer puts it back before the
            // same entry.
            kept.vttBlocks.push_back({joinLines(lines, i, j), doc.entries.size()});
        } else if (timeIndex >= 0 && parseVttTimeLine(lines[timeIndex], time)) {
            SrtEntry entry;
            entry.startMs = time.start;
            entry.endMs = time.end;
            entry.timeTail = time.settings.toString();
            entry.text = joinLines(lines, timeIndex + 1, j);
            allShort = allShort && time.shortTimes;
            // cueIds gets one element per entry, empty when there was no identifier, so its
            // indices match entries.
            kept.cueIds.push_back(timeIndex > i ? lines[i].toString() : QString());
            doc.entries.push_back(std::move(entry));
        } else {
            // Kept as it was, as the SRT reader keeps a block it cannot read.
            SrtEntry entry;
            entry.unreadable = true;
            entry.text = joinLines(lines, i, j);
            kept.cueIds.emplace_back();
            doc.entries.push_back(std::move(entry));
            ++result.unreadableCount;
        }
        i = j;
    }
    // Short times are kept only when every readable cue used them and at least one readable cue
    // exists.
    kept.vttShortTimes = allShort && doc.entries.size() > size_t(result.unreadableCount);
    doc.endsWithEmptyLine = n > 1 && isBlankLine(lines[n - 1]);
    result.status = SrtReadStatus::Ok;
    return result;
}

SubtitleReadResult parseVtt(const QByteArray& bytes)
{
    const ImportedText imported = decodeImported(bytes);
    SubtitleReadResult result = parseVttText(imported.text);
    if (result.status == SrtReadStatus::Ok)
        result.file.document.encoding = imported.encoding;
    return result;
}

QString vttText(const SubtitleFile& file)
{
    const SrtDocument& doc = file.document;
    const SubtitleKept& kept = file.kept;
    // For a document read from another format, the header falls back to "WEBVTT" and no
    // identifiers, settings or kept blocks are written.
    const bool own = kept.format == SubtitleFormat::WebVtt;
    const bool shortTimes = own && kept.vttShortTimes;
    const size_t count = doc.entries.size();
    QString out = own && !kept.vttHeader.isEmpty() ? kept.vttHeader : QStringLiteral("WEBVTT");
    out += QLatin1Char('\n');
    bool anyBlock = false;
    size_t nextBlock = 0;
    auto blocksBefore = [&](size_t entry) {
        // nextBlock only advances, so each kept block is written once, in order, before the first
        // entry at or after its position.
        while (own && nextBlock < kept.vttBlocks.size() && kept.vttBlocks[nextBlock].beforeEntry <= entry) {
            out += QLatin1Char('\n');
            out += kept.vttBlocks[nextBlock++].text;
            out += QLatin1Char('\n');
            anyBlock = true;
        }
    };
    for (size_t k = 0; k < count; ++k) {
        blocksBefore(k);
        const SrtEntry& e = doc.entries[k];
        out += QLatin1Char('\n');
        anyBlock = true;
        if (e.unreadable) {
            out += e.text;
            out += QLatin1Char('\n');
            continue;
        }
        // The size check allows cueIds to be shorter than entries; entries beyond it get no
        // identifier.
        if (own && k < kept.cueIds.size() && !kept.cueIds[k].isEmpty()) {
            out += kept.cueIds[k];
            out += QLatin1Char('\n');
        }
        out += formatVttTime(e.startMs, shortTimes);
        out += QLatin1String(" --> ");
        out += formatVttTime(e.endMs, shortTimes);
        if (own)
            out += e.timeTail;
        out += QLatin1Char('\n');
        const QString text = cueText(e.text);
        // A cue whose text is empty or all blank lines ends right after its time line.
        if (!text.isEmpty()) {
            out += text;
            out += QLatin1Char('\n');
        }
    }
    // Flushes the kept blocks recorded after the last entry.
    blocksBefore(std::numeric_limits<size_t>::max());
    // A final empty line is written only when something followed the header and the source ended
    // with one.
    if (anyBlock && doc.endsWithEmptyLine)
        out += QLatin1Char('\n');
    return out;
}

QByteArray writeVtt(const SubtitleFile& file, const SubtitleWriteOptions& options)
{
    // The text is built with LF; the recorded line end and the chosen encoding are both passed to
    // encodeLines.
    return encodeLines(vttText(file), file.document.lineEnd,
                       subtitleWriteEncoding(file, SubtitleFormat::WebVtt, options));
}

QStringList vttLosses(const SubtitleFile& file, const SubtitleWriteOptions& options)
{
    QStringList out;
    keptLosses(file, SubtitleFormat::WebVtt, out);
    qsizetype blankLines = 0, arrows = 0;
    for (const SrtEntry& e : file.document.entries) {
        if (e.unreadable)
            continue;
        // Empty text is skipped because splitting it yields one empty string, which would count as
        // a blank line.
        if (!e.text.isEmpty()) {
            const QStringList lines = e.text.split(QLatin1Char('\n'));
            // Counts entries, not lines: an entry with several blank lines adds one.
            blankLines += std::any_of(lines.begin(), lines.end(), [](const QString& l) { return isBlankLine(l); });
        }
        arrows += e.text.contains(kArrow) ? 1 : 0;
    }
    if (blankLines > 0)
        out << QStringLiteral("WebVTT的字幕中不能有空行：%1条字幕里的空行将去掉。").arg(blankLines);
    if (arrows > 0)
        out << QStringLiteral("WebVTT的字幕中不能有“-->”：%1条字幕里的“-->”将写成“--&gt;”。").arg(arrows);
    encodingLoss(file, SubtitleFormat::WebVtt, options, out);
    return out;
}

} // namespace velmora
