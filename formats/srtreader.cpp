#include "formats/srtreader.h"

#include "formats/atomicwrite.h"
#include "formats/subtitletext.h"
#include "formats/textfile.h"

#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>

namespace velmora {

using subtitle_text::isBlank;
using subtitle_text::isBlankLine;
using subtitle_text::isDigit;
using subtitle_text::readNumber;

namespace {

// A line holding only a whole number (blanks around it allowed): an entry's
// number, whatever its value.
bool isNumberLine(QStringView line)
{
    const QStringView t = line.trimmed();
    if (t.isEmpty() || t.size() > 18)
        return false;
    for (const QChar c : t) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// One time code at `i`, moving `i` past it; -1 when there is none.
qint64 readTime(QStringView s, qsizetype& i)
{
    const qint64 h = readNumber(s, i, 7);
    if (h < 0 || i >= s.size() || s[i] != QLatin1Char(':'))
        return -1;
    ++i;
    const qint64 m = readNumber(s, i, 2);
    if (m < 0 || m > 59 || i >= s.size() || s[i] != QLatin1Char(':'))
        return -1;
    ++i;
    const qint64 sec = readNumber(s, i, 2);
    if (sec < 0 || sec > 59 || i >= s.size() || (s[i] != QLatin1Char(',') && s[i] != QLatin1Char('.')))
        return -1;
    ++i;
    int digits = 0;
    qint64 ms = readNumber(s, i, 3, &digits);
    if (ms < 0)
        return -1;
    // A fraction of a second: ",5" is half a second.
    for (int d = digits; d < 3; ++d)
        ms *= 10;
    return ((h * 60 + m) * 60 + sec) * 1000 + ms;
}

struct TimeLine {
    qint64 start = 0;
    qint64 end = 0;
    QStringView tail;
};

bool parseTimeLine(QStringView s, TimeLine& out)
{
    qsizetype i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    out.start = readTime(s, i);
    if (out.start < 0)
        return false;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    if (!s.sliced(i).startsWith(QLatin1String("-->")))
        return false;
    i += 3;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    out.end = readTime(s, i);
    if (out.end < 0)
        return false;
    // Digits running on past the milliseconds make no time code.
    if (i < s.size() && isDigit(s[i]))
        return false;
    out.tail = s.sliced(i);
    if (isBlankLine(out.tail))
        out.tail = {};
    return true;
}

bool isTimeLine(QStringView s)
{
    TimeLine t;
    return parseTimeLine(s, t);
}

// A time code that may lack its fraction ("00:00:03"); -1 when it is none.
qint64 lenientTime(QStringView s)
{
    const QStringView t = s.trimmed();
    qsizetype i = 0;
    qint64 ms = readTime(t, i);
    if (ms >= 0)
        return ms;
    const QString withFraction = t.toString() + QStringLiteral(",0");
    i = 0;
    ms = readTime(withFraction, i);
    return i == withFraction.size() ? ms : -1;
}

// A byte-order mark at the start of a line is left out: files joined end to
// end carry their marks into the middle, where they would hide a number.
QStringView withoutMarks(QStringView line)
{
    while (!line.isEmpty() && line.front() == QChar(QChar::ByteOrderMark))
        line = line.sliced(1);
    return line;
}

// Lines split at CR LF, a lone CR or a lone LF alike: people's files mix them.
subtitle_text::Lines splitAnyLineEnd(const QString& text)
{
    subtitle_text::Lines split = subtitle_text::splitLines(text);
    for (QStringView& line : split.lines)
        line = withoutMarks(line);
    return split;
}

QString joinViews(const std::vector<QStringView>& lines, qsizetype from, qsizetype to)
{
    QString out;
    for (qsizetype k = from; k < to; ++k) {
        if (k > from)
            out += QLatin1Char('\n');
        out += lines[k];
    }
    return out;
}

void appendTime(QString& out, qint64 ms)
{
    if (ms < 0)
        ms = 0;
    const qint64 h = ms / 3600000;
    const int m = int(ms / 60000 % 60);
    const int s = int(ms / 1000 % 60);
    const int milli = int(ms % 1000);
    if (h < 10)
        out += QLatin1Char('0');
    out += QString::number(h);
    const char buf[] = {':',
                        char('0' + m / 10),
                        char('0' + m % 10),
                        ':',
                        char('0' + s / 10),
                        char('0' + s % 10),
                        ',',
                        char('0' + milli / 100),
                        char('0' + milli / 10 % 10),
                        char('0' + milli % 10)};
    out += QLatin1String(buf, sizeof buf);
}

// Appends text whose lines are separated by '\n', with `eol` between them.
void appendLines(QString& out, const QString& text, QLatin1String eol)
{
    if (eol.size() == 1 && eol[0] == QLatin1Char('\n')) {
        out += text;
        return;
    }
    qsizetype from = 0;
    for (qsizetype nl = text.indexOf(QLatin1Char('\n')); nl >= 0; nl = text.indexOf(QLatin1Char('\n'), from)) {
        out += QStringView(text).sliced(from, nl - from);
        out += eol;
        from = nl + 1;
    }
    out += QStringView(text).sliced(from);
}

// One pass with the file's own line end; sized first so that the text of
// 100,000 entries is never copied while it grows.
QString buildText(const SrtDocument& document, QLatin1String eol, size_t first, size_t last, qint64 firstNumber)
{
    const size_t count = document.entries.size();
    qsizetype size = 0;
    for (size_t k = first; k < last; ++k)
        size += document.entries[k].text.size() + document.entries[k].timeTail.size() + 48;
    QString out;
    out.reserve(size);
    qint64 number = firstNumber - 1;
    for (size_t k = first; k < last; ++k) {
        const SrtEntry& e = document.entries[k];
        if (e.unreadable) {
            appendLines(out, e.text, eol);
        } else {
            out += QString::number(++number);
            out += eol;
            appendTime(out, e.startMs);
            out += QLatin1String(" --> ");
            appendTime(out, e.endMs);
            out += e.timeTail;
            // An empty text is still one (empty) line, as the marking forms
            // write it, so their files come back byte for byte.
            out += eol;
            appendLines(out, e.text, eol);
        }
        out += eol;
        if (k + 1 < count || document.endsWithEmptyLine)
            out += eol;
    }
    return out;
}

QLatin1String eolOf(SrtLineEnd end)
{
    switch (end) {
    case SrtLineEnd::Lf:
        return QLatin1String("\n");
    case SrtLineEnd::Cr:
        return QLatin1String("\r");
    case SrtLineEnd::CrLf:
        break;
    }
    return QLatin1String("\r\n");
}

} // namespace

qint64 parseSrtTime(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    const qint64 ms = readTime(t, i);
    return i == t.size() ? ms : -1;
}

QString formatSrtTime(qint64 ms)
{
    QString out;
    appendTime(out, ms);
    return out;
}

namespace {

// Where an entry's block lies among the lines.
struct BlockSpan {
    qsizetype first = 0; // its first line
    qsizetype contentEnd = 0; // one past its last non-empty line
    qsizetype numberLine = -1; // its number line, -1 for none
};

SrtReadResult parseLines(const std::vector<QStringView>& lines, SrtLineEnd firstEnd, std::vector<BlockSpan>* spans)
{
    SrtReadResult result;
    const qsizetype n = qsizetype(lines.size());
    SrtDocument& doc = result.document;
    doc.lineEnd = firstEnd;

    bool anyTime = false;
    qsizetype i = 0;
    while (i < n) {
        if (isBlankLine(lines[i])) {
            ++i;
            continue;
        }
        TimeLine time;
        qsizetype timeIndex = -1;
        if (parseTimeLine(lines[i], time))
            timeIndex = i;
        else if (isNumberLine(lines[i]) && i + 1 < n && parseTimeLine(lines[i + 1], time))
            timeIndex = i + 1;

        // The block runs to an empty line, or to a line that starts the next
        // entry although the empty line is missing.
        qsizetype j = timeIndex >= 0 ? timeIndex + 1 : i + 1;
        while (j < n && !isBlankLine(lines[j])) {
            if (isTimeLine(lines[j]))
                break;
            if (isNumberLine(lines[j]) && j + 1 < n && isTimeLine(lines[j + 1]))
                break;
            ++j;
        }

        SrtEntry entry;
        if (timeIndex >= 0) {
            anyTime = true;
            entry.startMs = time.start;
            entry.endMs = time.end;
            entry.timeTail = time.tail.toString();
            entry.text = joinViews(lines, timeIndex + 1, j);
        } else {
            entry.unreadable = true;
            entry.text = joinViews(lines, i, j);
            ++result.unreadableCount;
        }
        if (spans) {
            const bool numbered = timeIndex == i + 1 || (timeIndex < 0 && isNumberLine(lines[i]));
            spans->push_back({i, j, numbered ? i : -1});
        }
        doc.entries.push_back(std::move(entry));
        i = j;
    }
    // An entry with no text is written with one empty text line: that line
    // is not the empty line after the last entry.
    qsizetype trailingBlank = 0;
    while (trailingBlank < n && isBlankLine(lines[n - 1 - trailingBlank]))
        ++trailingBlank;
    if (!doc.entries.empty() && !doc.entries.back().unreadable && doc.entries.back().text.isEmpty())
        --trailingBlank;
    doc.endsWithEmptyLine = trailingBlank > 0;
    if (!anyTime) {
        result.document = {};
        result.unreadableCount = 0;
        if (spans)
            spans->clear();
        return result;
    }
    result.status = SrtReadStatus::Ok;
    return result;
}

// The lines of the undecoded bytes, split by the same rule as the text:
// the start of each line and the end of its content.
struct ByteLines {
    std::vector<qsizetype> starts;
    std::vector<qsizetype> contentEnds;
};

ByteLines splitBytes(QByteArrayView bytes, qsizetype from, ImportEncoding encoding)
{
    ByteLines out;
    const bool utf16 = encoding == ImportEncoding::Utf16LeBom || encoding == ImportEncoding::Utf16BeBom;
    const bool bigEndian = encoding == ImportEncoding::Utf16BeBom;
    const qsizetype unit = utf16 ? 2 : 1;
    const qsizetype n = bytes.size() - (bytes.size() - from) % unit;
    auto at = [&](qsizetype k) -> unsigned {
        if (!utf16)
            return static_cast<unsigned char>(bytes[k]);
        const unsigned a = static_cast<unsigned char>(bytes[k]), b = static_cast<unsigned char>(bytes[k + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    qsizetype start = from;
    for (qsizetype k = from; k < n; k += unit) {
        const unsigned c = at(k);
        if (c != '\r' && c != '\n')
            continue;
        out.starts.push_back(start);
        out.contentEnds.push_back(k);
        if (c == '\r' && k + unit < n && at(k + unit) == '\n')
            k += unit;
        start = k + unit;
    }
    if (start < bytes.size()) {
        out.starts.push_back(start);
        out.contentEnds.push_back(bytes.size());
    }
    return out;
}

// Gives each entry the bytes it was read from. Nothing is kept when the
// bytes and the text do not split into the same lines (a decoder that ate a
// line end): the entries are then written from their text.
void keepSources(SrtDocument& doc, const std::vector<BlockSpan>& spans, qsizetype lineCount,
                 const std::vector<QStringView>& lines, const QByteArray& bytes, qsizetype markBytes)
{
    const ByteLines byteLines = splitBytes(bytes, markBytes, doc.encoding);
    if (qsizetype(byteLines.starts.size()) != lineCount || spans.size() != doc.entries.size())
        return;
    const qsizetype m = qsizetype(spans.size());
    doc.sourcePrefix = bytes.first(m > 0 ? byteLines.starts[size_t(spans[0].first)] : bytes.size());
    doc.sourceEncoding = doc.encoding;
    doc.sourceCount = m;
    for (qsizetype k = 0; k < m; ++k) {
        const BlockSpan& span = spans[size_t(k)];
        const qsizetype nextLine = k + 1 < m ? spans[size_t(k + 1)].first : lineCount;
        const qsizetype from = byteLines.starts[size_t(span.first)];
        const qsizetype to = k + 1 < m ? byteLines.starts[size_t(nextLine)] : bytes.size();
        auto source = std::make_shared<SrtSource>();
        source->bytes = bytes.sliced(from, to - from);
        if (span.numberLine >= 0) {
            source->numberBytes = byteLines.contentEnds[size_t(span.numberLine)] - from;
            source->number = lines[size_t(span.numberLine)].trimmed().toString();
        }
        source->index = k;
        const qsizetype lastLine = nextLine - 1;
        source->endsWithLineEnd = byteLines.contentEnds[size_t(lastLine)] < to;
        source->endsWithEmptyLine = source->endsWithLineEnd && nextLine > span.contentEnd;
        SrtEntry& entry = doc.entries[size_t(k)];
        source->read = entry;
        entry.source = std::move(source);
    }
}

} // namespace

SrtReadResult parseSrtText(const QString& text)
{
    if (text.contains(QChar(0)))
        return {}; // binary
    const subtitle_text::Lines split = splitAnyLineEnd(text);
    return parseLines(split.lines, split.firstEnd, nullptr);
}

SrtReadResult parseSrt(const QByteArray& bytes, EncodingChoice choice)
{
    const DecodedText decoded = decodeText(bytes, choice);
    if (decoded.text.contains(QChar(0)))
        return {}; // binary
    const subtitle_text::Lines split = splitAnyLineEnd(decoded.text);
    std::vector<BlockSpan> spans;
    SrtReadResult result = parseLines(split.lines, split.firstEnd, &spans);
    if (result.status != SrtReadStatus::Ok)
        return result;
    result.document.encoding = decoded.encoding;
    result.replaced = decoded.replaced;
    keepSources(result.document, spans, qsizetype(split.lines.size()), split.lines, bytes, decoded.markBytes);
    return result;
}

SrtReadStatus readSubtitleBytes(const QString& path, QByteArray& bytes)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return SrtReadStatus::NotAFile;
    if (info.size() > kSrtMaxBytes)
        return SrtReadStatus::TooLarge;
    auto read = readFileBytes(path);
    if (!read)
        return SrtReadStatus::CannotRead;
    // It may have grown since it was looked at.
    if (read->size() > kSrtMaxBytes)
        return SrtReadStatus::TooLarge;
    bytes = std::move(*read);
    return SrtReadStatus::Ok;
}

SrtReadResult readSrtFile(const QString& path, QByteArray* bytesOut, EncodingChoice choice)
{
    QByteArray bytes;
    if (const SrtReadStatus status = readSubtitleBytes(path, bytes); status != SrtReadStatus::Ok) {
        SrtReadResult result;
        result.status = status;
        return result;
    }
    if (bytesOut)
        *bytesOut = bytes;
    return parseSrt(bytes, choice);
}

QString srtText(const SrtDocument& document)
{
    return buildText(document, QLatin1String("\n"), 0, document.entries.size(), 1);
}

QByteArray srtMark(ImportEncoding encoding)
{
    switch (encoding) {
    case ImportEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF");
    case ImportEncoding::Utf16LeBom:
        return QByteArray("\xFF\xFE");
    case ImportEncoding::Utf16BeBom:
        return QByteArray("\xFE\xFF");
    default:
        break;
    }
    return {};
}

bool SrtEntry::operator==(const SrtEntry& o) const
{
    return startMs == o.startMs && endMs == o.endMs && unreadable == o.unreadable && text == o.text &&
           timeTail == o.timeTail;
}

bool SrtDocument::operator==(const SrtDocument& o) const
{
    return encoding == o.encoding && lineEnd == o.lineEnd && endsWithEmptyLine == o.endsWithEmptyLine &&
           entries == o.entries;
}

namespace {

// The entries stand where the file had them: none inserted, removed or moved.
bool inFileOrder(const SrtDocument& doc)
{
    if (doc.sourceCount != qsizetype(doc.entries.size()))
        return false;
    for (size_t k = 0; k < doc.entries.size(); ++k) {
        const auto& source = doc.entries[k].source;
        if (!source || source->index != qsizetype(k))
            return false;
    }
    return true;
}

bool firstLineIsNumber(const QString& text)
{
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    return isNumberLine(nl < 0 ? QStringView(text) : QStringView(text).first(nl));
}

// Whether an entry shows a number once written: an unreadable block only
// when its first line is one.
bool showsNumber(const SrtEntry& e, bool keepNumbers)
{
    if (!e.unreadable)
        return !keepNumbers || !e.source || !e.source->number.isEmpty();
    return e.source ? e.source->numberBytes > 0 : firstLineIsNumber(e.text);
}

bool keptAsRead(const SrtEntry& e, bool sameEncoding) { return sameEncoding && e.source && e == e.source->read; }

// One entry's text with `number` (null: none) and the empty line after it.
void appendEntry(QString& out, const SrtEntry& e, const QString& number, QLatin1String eol, bool separator)
{
    if (e.unreadable) {
        QString text = e.text;
        if (!number.isNull() && firstLineIsNumber(text)) {
            const qsizetype nl = text.indexOf(QLatin1Char('\n'));
            text = number + (nl < 0 ? QString() : text.sliced(nl));
        }
        appendLines(out, text, eol);
    } else {
        if (!number.isNull()) {
            out += number;
            out += eol;
        }
        appendTime(out, e.startMs);
        out += QLatin1String(" --> ");
        appendTime(out, e.endMs);
        out += e.timeTail;
        // An empty text is still one (empty) line, as the marking forms
        // write it, so their files come back byte for byte.
        out += eol;
        appendLines(out, e.text, eol);
    }
    out += eol;
    if (separator)
        out += eol;
}

} // namespace

QByteArray writeSrt(const SrtDocument& document)
{
    const bool sameEncoding = document.sourceCount >= 0 && document.encoding == document.sourceEncoding;
    const bool keepNumbers = inFileOrder(document);
    const QLatin1String eol = eolOf(document.lineEnd);
    const size_t count = document.entries.size();

    QByteArray out = sameEncoding ? document.sourcePrefix : srtMark(document.encoding);
    qsizetype size = out.size();
    for (const SrtEntry& e : document.entries)
        size += e.source ? e.source->bytes.size() + 8 : e.text.size() * 2 + 48;
    out.reserve(size);
    // Entries written from their text gather here and are encoded in runs.
    QString pending;
    auto flush = [&] {
        if (!pending.isEmpty())
            out += encodeText(pending, document.encoding);
        pending.clear();
    };
    qint64 sequence = 0;
    for (size_t k = 0; k < count; ++k) {
        const SrtEntry& e = document.entries[k];
        const bool last = k + 1 == count;
        QString number;
        if (showsNumber(e, keepNumbers))
            number = keepNumbers && e.source ? e.source->number : QString::number(++sequence);
        if (!keptAsRead(e, sameEncoding)) {
            appendEntry(pending, e, number, eol, !last || document.endsWithEmptyLine);
            continue;
        }
        flush();
        const SrtSource& source = *e.source;
        if (keepNumbers || number.isNull()) {
            out += source.bytes;
        } else if (source.numberBytes > 0) {
            out += encodeText(number, document.encoding);
            out += QByteArrayView(source.bytes).sliced(source.numberBytes);
        } else {
            out += encodeText(number + eol, document.encoding);
            out += source.bytes;
        }
        // A block without an empty line after it (the file's last, or one
        // its author ran into the next) gets one before anything new.
        const SrtEntry* next = last ? nullptr : &document.entries[k + 1];
        const bool nextAsRead = next && keptAsRead(*next, sameEncoding) && next->source->index == source.index + 1;
        if (!last && !source.endsWithEmptyLine && !nextAsRead)
            pending += source.endsWithLineEnd ? QString(eol) : QString(eol) + eol;
    }
    flush();
    return out;
}

bool srtRenumbers(const SrtDocument& document)
{
    if (inFileOrder(document))
        return false;
    qint64 sequence = 0;
    for (const SrtEntry& e : document.entries) {
        if (!showsNumber(e, false))
            continue;
        const QString number = QString::number(++sequence);
        if (e.source && e.source->number != number)
            return true;
    }
    return false;
}

qsizetype srtNumberedCount(const SrtDocument& document)
{
    qsizetype n = 0;
    for (const SrtEntry& e : document.entries)
        n += showsNumber(e, false) ? 1 : 0;
    return n;
}

std::vector<qsizetype> srtUnwritableRows(const SrtDocument& document, ImportEncoding encoding)
{
    std::vector<qsizetype> rows;
    const bool sameEncoding = document.sourceCount >= 0 && encoding == document.sourceEncoding;
    for (size_t k = 0; k < document.entries.size(); ++k) {
        const SrtEntry& e = document.entries[k];
        if (keptAsRead(e, sameEncoding))
            continue;
        if (!canEncode(e.text, encoding) || !canEncode(e.timeTail, encoding))
            rows.push_back(qsizetype(k));
    }
    return rows;
}

SrtEntry repairedEntry(const SrtEntry& entry)
{
    if (!entry.unreadable)
        return entry;
    SrtEntry out = entry;
    out.unreadable = false;
    out.startMs = 0;
    out.endMs = 0;
    const QStringList lines = entry.text.split(QLatin1Char('\n'));
    qsizetype first = 0;
    if (first < lines.size() && isNumberLine(lines[first]))
        ++first;
    // A time line that did not parse whole: the times on either side of its
    // arrow that can be read are taken.
    if (first < lines.size() && lines[first].contains(QLatin1String("->"))) {
        const QString& line = lines[first];
        const qsizetype arrow = line.indexOf(QLatin1String("->"));
        const QString left = line.first(arrow).remove(QLatin1Char('-'));
        QString right = line.sliced(arrow + 2).trimmed();
        right = right.section(QLatin1Char(' '), 0, 0);
        out.startMs = std::max<qint64>(0, lenientTime(left));
        out.endMs = std::max<qint64>(0, lenientTime(right));
        ++first;
    }
    out.text = lines.mid(first).join(QLatin1Char('\n'));
    out.timeTail.clear();
    return out;
}

bool saveSrtFile(const QString& path, const SrtDocument& document)
{
    return writeAtomic(path, writeSrt(document), Durability::SyncedOrInPlace);
}

} // namespace velmora
