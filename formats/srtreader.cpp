#include "formats/srtreader.h"

#include "formats/atomicwrite.h"
#include "formats/textfile.h"

#include <QFileInfo>
#include <QStringEncoder>

namespace velmora {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isBlankLine(QStringView line)
{
    for (const QChar c : line) {
        if (!isBlank(c))
            return false;
    }
    return true;
}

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

// Reads up to `maxDigits` digits at `i`; -1 when there is none.
qint64 readNumber(QStringView s, qsizetype& i, int maxDigits, int* digits = nullptr)
{
    qint64 value = 0;
    int count = 0;
    while (i < s.size() && count < maxDigits && isDigit(s[i])) {
        value = value * 10 + (s[i].unicode() - '0');
        ++i;
        ++count;
    }
    if (digits)
        *digits = count;
    return count == 0 ? -1 : value;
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

// Lines split at CR LF, a lone CR or a lone LF alike: people's files mix them.
struct SplitText {
    std::vector<QStringView> lines;
    SrtLineEnd firstEnd = SrtLineEnd::CrLf;
};

// A byte-order mark at the start of a line is left out: files joined end to
// end carry their marks into the middle, where they would hide a number.
QStringView withoutMarks(QStringView line)
{
    while (!line.isEmpty() && line.front() == QChar(QChar::ByteOrderMark))
        line = line.sliced(1);
    return line;
}

SplitText splitAnyLineEnd(const QString& text)
{
    SplitText out;
    bool seenEnd = false;
    const qsizetype n = text.size();
    out.lines.reserve(n / 16 + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        out.lines.push_back(withoutMarks(QStringView(text).sliced(start, i - start)));
        SrtLineEnd end = SrtLineEnd::Lf;
        if (c == QLatin1Char('\r')) {
            end = SrtLineEnd::Cr;
            if (i + 1 < n && text[i + 1] == QLatin1Char('\n')) {
                end = SrtLineEnd::CrLf;
                ++i;
            }
        }
        if (!seenEnd) {
            out.firstEnd = end;
            seenEnd = true;
        }
        start = i + 1;
    }
    if (start < n)
        out.lines.push_back(withoutMarks(QStringView(text).sliced(start)));
    return out;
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

QByteArray encodeAs(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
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

SrtReadResult parseSrtText(const QString& text)
{
    SrtReadResult result;
    if (text.contains(QChar(0)))
        return result; // binary
    const SplitText split = splitAnyLineEnd(text);
    const std::vector<QStringView>& lines = split.lines;
    const qsizetype n = qsizetype(lines.size());
    SrtDocument& doc = result.document;
    doc.lineEnd = split.firstEnd;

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
        return result;
    }
    result.status = SrtReadStatus::Ok;
    return result;
}

SrtReadResult parseSrt(const QByteArray& bytes)
{
    ImportedText imported = decodeImported(bytes);
    SrtReadResult result = parseSrtText(imported.text);
    if (result.status == SrtReadStatus::Ok)
        result.document.encoding = imported.encoding;
    return result;
}

SrtReadResult readSrtFile(const QString& path, QByteArray* bytesOut)
{
    SrtReadResult result;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        result.status = SrtReadStatus::NotAFile;
        return result;
    }
    if (info.size() > kSrtMaxBytes) {
        result.status = SrtReadStatus::TooLarge;
        return result;
    }
    const auto bytes = readFileBytes(path);
    if (!bytes) {
        result.status = SrtReadStatus::CannotRead;
        return result;
    }
    // It may have grown since it was looked at.
    if (bytes->size() > kSrtMaxBytes) {
        result.status = SrtReadStatus::TooLarge;
        return result;
    }
    if (bytesOut)
        *bytesOut = *bytes;
    return parseSrt(*bytes);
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
    case ImportEncoding::Utf8:
    case ImportEncoding::Gbk:
        break;
    }
    return {};
}

QByteArray writeSrtEntries(const SrtDocument& document, size_t first, size_t last, qint64 firstNumber)
{
    const QString text = buildText(document, eolOf(document.lineEnd), first, last, firstNumber);
    switch (document.encoding) {
    case ImportEncoding::Utf8Bom:
    case ImportEncoding::Utf8:
        return text.toUtf8();
    case ImportEncoding::Utf16LeBom:
        return encodeAs(text, QStringConverter::Utf16LE);
    case ImportEncoding::Utf16BeBom:
        return encodeAs(text, QStringConverter::Utf16BE);
    case ImportEncoding::Gbk:
        break;
    }
    return encodeGbk(text);
}

QByteArray writeSrt(const SrtDocument& document)
{
    return srtMark(document.encoding) + writeSrtEntries(document, 0, document.entries.size(), 1);
}

bool saveSrtFile(const QString& path, const SrtDocument& document)
{
    return writeAtomic(path, writeSrt(document), Durability::SyncedOrInPlace);
}

} // namespace velmora
