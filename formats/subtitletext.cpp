/*
 * Small text helpers for the subtitle readers and writers: splitting text into line views while
 * noting the first line end, reading digits, and encoding text back with a chosen line end and
 * byte-order mark.
 */
#include "formats/subtitletext.h"

#include "formats/encoding.h"

#include "formats/textfile.h"

#include <QStringEncoder>

namespace velmora::subtitle_text {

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

// `i` moves past the digits read and stays put when none is found. Reading stops at `maxDigits`:
// "12345" with 2 gives 12 and leaves `i` on the "3".
qint64 readNumber(QStringView s, qsizetype& i, int maxDigits, int* digits)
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

// The views point into `text`, which must outlive the result. "a\r\nb\n" gives "a" and "b" with
// CrLf; a final line end adds no empty line, and text without any line end keeps the CrLf default.
Lines splitLines(const QString& text)
{
    Lines out;
    bool seenEnd = false;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        out.lines.push_back(QStringView(text).sliced(start, i - start));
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
        out.lines.push_back(QStringView(text).sliced(start));
    return out;
}

QByteArray encodeLines(const QString& text, SrtLineEnd lineEnd, ImportEncoding encoding)
{
    QString body = text;
    // `text` is expected to use '\n' alone, so each one becomes the wanted line end.
    if (lineEnd == SrtLineEnd::CrLf)
        body.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    else if (lineEnd == SrtLineEnd::Cr)
        body.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return srtMark(encoding) + encodeText(body, encoding);
}

// Negative times become 0; 1234 becomes 1230 and 1235 becomes 1240.
qint64 roundToCentiseconds(qint64 ms) { return ms < 0 ? 0 : (ms + 5) / 10 * 10; }

} // namespace velmora::subtitle_text
