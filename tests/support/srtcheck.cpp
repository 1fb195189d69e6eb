/*
 * Checks SRT bytes as a strict reader would take them: decode as UTF-8 or else GB18030, turn CR LF
 * into LF, then walk the lines entry by entry, each a number line, a time line and text up to a
 * blank line. Problems are collected as messages; only a line that cannot start an entry stops the
 * walk early, since entry boundaries are unknown after it. srtTimeMs shares the time arithmetic in
 * millis.
 */
#include "tests/support/srtcheck.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace velmora::test {

namespace {

QString decode(QByteArray bytes)
{
    // A UTF-8 byte-order mark is dropped before decoding.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Stateless, so hasError reflects only these bytes; invalid UTF-8 falls back to GB18030, which
    // covers GBK.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GB18030");
    return gbk.decode(bytes);
}

qint64 millis(const QRegularExpressionMatch& m, int first)
{
    // Captures from first are hours, minutes, seconds and milliseconds: 01:02:03,456 gives
    // ((1*60+2)*60+3)*1000+456 = 3723456.
    return ((m.captured(first).toLongLong() * 60 + m.captured(first + 1).toLongLong()) * 60 +
            m.captured(first + 2).toLongLong()) *
               1000 +
           m.captured(first + 3).toLongLong();
}

} // namespace

qint64 srtTimeMs(const QString& code)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{2,}):(\\d{2}):(\\d{2}),(\\d{3})$"));
    const QRegularExpressionMatch m = re.match(code);
    return m.hasMatch() ? millis(m, 1) : -1;
}

QStringList srtProblems(const QByteArray& bytes, SrtOrder order)
{
    static const QRegularExpression timeLine(
        QStringLiteral("^(\\d{2,}):(\\d{2}):(\\d{2}),(\\d{3}) --> (\\d{2,}):(\\d{2}):(\\d{2}),(\\d{3})$"));
    static const QRegularExpression number(QStringLiteral("^[1-9]\\d*$"));
    QStringList problems;
    if (bytes.isEmpty())
        return problems;
    QString text = decode(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // After a final newline split leaves an empty last element, which is removed so it is not read
    // as a line.
    if (!text.endsWith(QLatin1Char('\n')))
        problems << QStringLiteral("no line end after the last line");
    else
        lines.removeLast();

    auto blank = [&](qsizetype i) { return lines[i].trimmed().isEmpty(); };
    auto entryAt = [&](qsizetype i) {
        // An entry starts where a number line is followed by a time line.
        return i + 1 < lines.size() && number.match(lines[i]).hasMatch() && timeLine.match(lines[i + 1]).hasMatch();
    };
    qsizetype i = 0;
    qint64 expected = 1;
    qint64 previousStart = -1, previousEnd = -1;
    while (i < lines.size()) {
        if (!entryAt(i)) {
            problems
                << QStringLiteral("line %1: \"%2\" where entry %3 should start").arg(i + 1).arg(lines[i]).arg(expected);
            return problems;
        }
        if (lines[i].toLongLong() != expected)
            problems << QStringLiteral("entry %1 is numbered %2").arg(expected).arg(lines[i]);
        const QRegularExpressionMatch m = timeLine.match(lines[i + 1]);
        const qint64 start = millis(m, 1), end = millis(m, 5);
        if (end < start)
            problems << QStringLiteral("entry %1 ends before it starts").arg(expected);
        // Checking previousEnd as well flags overlaps; the first entry compares against -1 and so
        // passes.
        if (order == SrtOrder::InOrder && (start < previousStart || start < previousEnd))
            problems << QStringLiteral("entry %1 starts before entry %2 ends").arg(expected).arg(expected - 1);
        previousStart = start;
        previousEnd = end;
        i += 2;
        // Skips the entry's text lines, then the blank lines after it.
        while (i < lines.size() && !blank(i))
            ++i;
        while (i < lines.size() && blank(i))
            ++i;
        // After the blank lines comes the next entry or the end; anything
        // else is text a reader has cut off.
        if (i < lines.size() && !entryAt(i)) {
            problems << QStringLiteral("entry %1 has an empty line inside").arg(expected);
            // Skips ahead to the next entry start so later entries are still checked.
            while (i < lines.size() && !entryAt(i))
                ++i;
        }
        ++expected;
    }
    return problems;
}

} // namespace velmora::test
