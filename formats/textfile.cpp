/*
 * Reads and writes the program's GBK text files and the number fields written into them. Decoding
 * runs GB18030 over the whole buffer first; only on an error does it cut the bytes into
 * well-formed sequences, so each broken byte costs one U+FFFD, or the euro sign for 0x80. Encoding
 * runs GBK over the whole text and re-encodes only the lines that fail a round trip, one code
 * point at a time, falling back to GB18030. Only CR starts a new line when reading, and writing
 * puts CR LF after every line before encoding. Numbers are written with at most 15 significant
 * digits and read back from a leading numeric prefix.
 */
#include "formats/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace velmora {

namespace {

constexpr char16_t kEuro = 0x20AC;

bool isGbTrail2(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }
bool isGbLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool isGbDigit(unsigned char b) { return b >= 0x30 && b <= 0x39; }

// Length of the well-formed GB18030 sequence at `i`, 0 when the byte there
// starts none (a stray lead, a truncated tail, 0x80, 0xFF).
qsizetype sequenceLength(const QByteArray& bytes, qsizetype i)
{
    const qsizetype n = bytes.size();
    // Bytes are compared as unsigned so that values from 0x80 up keep their order where char is
    // signed.
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char b = at(i);
    if (b < 0x80)
        return 1;
    // A lead byte that is the very last byte has no trail, so it counts as a truncated tail.
    if (!isGbLead(b) || i + 1 >= n)
        return 0;
    if (isGbTrail2(at(i + 1)))
        return 2;
    // The four-byte form is lead, digit, lead, digit; with fewer than three bytes left, or any
    // other second byte such as 0x7F, the lead starts nothing.
    if (isGbDigit(at(i + 1)) && i + 3 < n && isGbLead(at(i + 2)) && isGbDigit(at(i + 3)))
        return 4;
    return 0;
}

// Decodes a run of well-formed sequences; anything the converter cannot map
// becomes U+FFFD, one per sequence, never silently dropped.
void decodeRun(const QByteArray& bytes, qsizetype from, qsizetype to, QString& out)
{
    if (from >= to)
        return;
    const QByteArray run = bytes.sliced(from, to - from);
    // The whole run goes through one stateless decoder first; only when it reports an error is the
    // run decoded again sequence by sequence, each with a fresh decoder, so one unmappable
    // sequence cannot spoil its neighbours.
    QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(run);
    if (!decoder.hasError()) {
        out += text;
        return;
    }
    for (qsizetype i = 0; i < run.size();) {
        // The run was cut from whole well-formed sequences, so len is at least 1 here and the loop
        // advances.
        const qsizetype len = sequenceLength(run, i);
        QStringDecoder one("GB18030", QStringConverter::Flag::Stateless);
        const QString c = one.decode(run.sliced(i, len));
        if (one.hasError() || c.isEmpty())
            out += QChar(QChar::ReplacementCharacter);
        else
            out += c;
        i += len;
    }
}

QByteArray encodeWith(const char* name, const QString& text, bool* ok)
{
    QStringEncoder encoder(name, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    *ok = encoder.isValid() && !encoder.hasError();
    return bytes;
}

// One code point: GBK when it maps there and back unchanged, else GB18030.
QByteArray encodeCodePoint(const QString& cp)
{
    bool ok = false;
    QByteArray bytes = encodeWith("GBK", cp, &ok);
    // Taken only when decoding gives the very code point back, so a substitute byte the encoder
    // wrote for an unmappable character is not accepted.
    if (ok && decodeGbk(bytes) == cp)
        return bytes;
    bytes = encodeWith("GB18030", cp, &ok);
    if (ok && decodeGbk(bytes) == cp)
        return bytes;
    // A lone surrogate has no form anywhere.
    return encodeWith("GB18030", QString(QChar(QChar::ReplacementCharacter)), &ok);
}

// Character by character: GBK where it holds the character, else GB18030.
QByteArray encodeSlowly(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            out += static_cast<char>(c.unicode());
            ++i;
            continue;
        }
        qsizetype len = 1;
        // A valid surrogate pair is one code point and is encoded whole; an unpaired surrogate
        // goes alone and ends as the replacement character.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            len = 2;
        out += encodeCodePoint(text.sliced(i, len));
        i += len;
    }
    return out;
}

// Rough power of ten of a plain decimal number such as "0.00012e-400": only
// its sign matters, to tell an overflow from an underflow.
qint64 decimalMagnitude(const QByteArray& number)
{
    // indexOf gives -1 for the absent letter, so max yields the exponent position when either
    // letter is present.
    const qsizetype e = std::max(number.indexOf('e'), number.indexOf('E'));
    const QByteArray mantissa = e < 0 ? number : number.left(e);
    qint64 exponent = 0;
    if (e >= 0) {
        const QByteArray ex = number.mid(e + 1);
        const bool neg = ex.startsWith('-');
        for (char c : ex) {
            if (c >= '0' && c <= '9')
                exponent = std::min<qint64>(exponent * 10 + (c - '0'), qint64(1) << 40);
        }
        if (neg)
            exponent = -exponent;
    }
    const qsizetype point = mantissa.indexOf('.');
    const QByteArray whole = point < 0 ? mantissa : mantissa.left(point);
    qsizetype firstNonZero = 0;
    while (firstNonZero < whole.size() && whole[firstNonZero] == '0')
        ++firstNonZero;
    // Digits before the point count toward the power: "12.5e400" gives 2 + 400 = 402.
    if (firstNonZero < whole.size())
        return qint64(whole.size() - firstNonZero) + exponent;
    qint64 zeros = 0;
    const QByteArray fraction = point < 0 ? QByteArray() : mantissa.mid(point + 1);
    while (zeros < fraction.size() && fraction[zeros] == '0')
        ++zeros;
    // Otherwise leading fraction zeros count against it: "0.00012e-400" has three, giving -3 - 400
    // = -403.
    return -zeros + exponent;
}

} // namespace

QByteArray encodeGbk(const QString& text)
{
    bool ok = false;
    // Fast path: one converter pass over the whole text, kept when it decodes back to exactly the
    // same text.
    QByteArray whole = encodeWith("GBK", text, &ok);
    const QString back = decodeGbk(whole);
    if (ok && back == text)
        return whole;

    // The converter substitutes a byte for what it cannot map and keeps every
    // LF, so the text, its bytes and their decoding still line up line by
    // line: only the lines that did not come back unchanged take the slow way.
    QByteArray out;
    out.reserve(whole.size() + 16);
    qsizetype t = 0, k = 0, w = 0; // line starts in text, back and whole
    for (;;) {
        qsizetype te = text.indexOf(QLatin1Char('\n'), t);
        qsizetype ke = back.indexOf(QLatin1Char('\n'), k);
        qsizetype we = whole.indexOf('\n', w);
        if ((te < 0) != (ke < 0) || (te < 0) != (we < 0))
            return encodeSlowly(text); // the lines did not line up after all
        // The part after the last LF, empty when the text ends in LF, is handled as one more line
        // running to the end of each buffer.
        const bool last = te < 0;
        if (last) {
            te = text.size();
            ke = back.size();
            we = whole.size();
        }
        const QStringView line = QStringView(text).sliced(t, te - t);
        // A line equal to its decoded counterpart was encoded cleanly, so its slice of the
        // converter output is reused; in a two-line text where only the second line fails, only
        // the second is re-encoded.
        if (line == QStringView(back).sliced(k, ke - k))
            out.append(whole.constData() + w, we - w);
        else
            out += encodeSlowly(line.toString());
        if (last)
            return out;
        out += '\n';
        t = te + 1;
        k = ke + 1;
        w = we + 1;
    }
}

QString decodeGbk(const QByteArray& bytes)
{
    {
        QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (!decoder.hasError())
            return text;
    }
    // Slow path: cut the bytes into well-formed runs. The code page's single
    // byte 0x80 is the euro sign (GB18030 has no such byte); every other
    // broken byte becomes U+FFFD and decoding goes on with the next one.
    QString out;
    out.reserve(bytes.size());
    qsizetype runStart = 0;
    qsizetype i = 0;
    // Well-formed sequences are only skipped over here; they gather into the run starting at
    // runStart, decoded together when a bad byte or the end is reached.
    while (i < bytes.size()) {
        const qsizetype len = sequenceLength(bytes, i);
        if (len > 0) {
            i += len;
            continue;
        }
        decodeRun(bytes, runStart, i, out);
        // For example, bytes 41 80 42 give the run "A", then the euro sign, then the run "B".
        out += static_cast<unsigned char>(bytes[i]) == 0x80 ? QChar(kEuro) : QChar(QChar::ReplacementCharacter);
        ++i;
        runStart = i;
    }
    // Flushes the run after the last bad byte, or the whole input when every sequence was well
    // formed but one could not be mapped.
    decodeRun(bytes, runStart, i, out);
    return out;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Only CR ends a line: "a\r\nb\rc" gives a, b, c; "a\nb\r\n" gives the single line "a\nb"; an
    // empty text gives no lines.
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != QLatin1Char('\r'))
            continue;
        lines.append(text.sliced(start, i - start));
        if (i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.sliced(start));
    return lines;
}

QList<QByteArray> splitByteLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (bytes[i] != '\r')
            continue;
        lines.append(bytes.sliced(start, i - start));
        if (i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(bytes.sliced(start));
    return lines;
}

QByteArray copyLines(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 2);
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    // Each CR LF or lone CR becomes CR LF, a lone LF is copied inside its line, and a last line
    // without an end gets one: "a\rb" becomes "a\r\nb\r\n".
    for (qsizetype i = 0; i < n; ++i) {
        if (bytes[i] != '\r')
            continue;
        out.append(bytes.constData() + start, i - start);
        out += "\r\n";
        if (i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n) {
        out.append(bytes.constData() + start, n - start);
        out += "\r\n";
    }
    return out;
}

bool isRegularFile(const QString& path)
{
    // Decided before any open: opening a FIFO waits for a writer, and a
    // device such as /dev/zero never ends.
    return QFileInfo(path).isFile();
}

std::optional<QByteArray> readFileBytes(const QString& path)
{
    if (!isRegularFile(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // A read error after a successful open gives nullopt rather than a shortened buffer.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<QStringList> readTextLines(const QString& path)
{
    const auto bytes = readFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return splitLines(decodeGbk(*bytes));
}

QByteArray joinLines(const QStringList& lines)
{
    QString text;
    // Every line, the last included, gets CR LF, so ["a", "b"] becomes "a\r\nb\r\n" and, as long
    // as no line holds a CR, splitLines of the decoded result gives the same lines back; an empty
    // list gives no bytes.
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return encodeGbk(text);
}

bool writeTextLines(const QString& path, const QStringList& lines, Durability durability)
{
    return writeAtomic(path, joinLines(lines), durability);
}

void appendNumberItem(QByteArray& out, double value)
{
    // NaN, both infinities and both zeros are all written as " 0 ".
    if (!std::isfinite(value) || value == 0) {
        out += " 0 ";
        return;
    }
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    char buf[64];
    // Whole numbers below 10^15 have at most 15 digits: written as they are.
    if (magnitude < 1e15 && magnitude == std::trunc(magnitude)) {
        buf[0] = negative ? '-' : ' ';
        // buf[0] holds the sign or a blank, and one byte is held back at the end for the trailing
        // blank; 15 digits fit with room to spare.
        char* end = std::to_chars(buf + 1, buf + sizeof buf - 1, static_cast<long long>(magnitude)).ptr;
        *end++ = ' ';
        out.append(buf, end - buf);
        return;
    }
    // 15 significant digits, rounded once; the exponent is the rounded one,
    // so 999999999999999.9 becomes 1E+15.
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
    const QByteArray form(buf, res.ptr - buf);
    const qsizetype e = form.indexOf('e');
    QByteArray digits = form.left(e);
    digits.remove(1, 1); // the decimal point after the first digit
    // Trailing zeros are dropped, leaving "5" for 0.5 and "755" for 75.5.
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    const int exponent = form.mid(e + 1).toInt();

    QByteArray text;
    // Exponents below -4 or above 14 use E notation with at least two exponent digits: 5e-05 gives
    // "5E-05", 1e15 gives "1E+15".
    if (exponent < -4 || exponent > 14) {
        text = digits.left(1);
        if (digits.size() > 1)
            text += '.' + digits.mid(1);
        text += 'E';
        text += exponent < 0 ? '-' : '+';
        const QByteArray expDigits = QByteArray::number(std::abs(exponent));
        if (expDigits.size() < 2)
            text += '0';
        text += expDigits;
    } else if (exponent < 0) {
        // Exponents from -1 to -4 put zeros after the point and no zero before it: 0.5 gives ".5",
        // 0.0012 (exponent -3) gives ".0012".
        text = '.' + QByteArray(-exponent - 1, '0') + digits;
    } else {
        const qsizetype whole = exponent + 1;
        // Digits ending before the point are padded with zeros: 100.0000000000001 rounds to digits
        // "1" with exponent 2, giving "100"; 75.5 has whole 2 and gives "75.5".
        if (digits.size() <= whole) {
            text = digits + QByteArray(whole - digits.size(), '0');
        } else {
            text = digits.left(whole) + '.' + digits.mid(whole);
        }
    }
    out += negative ? '-' : ' ';
    out += text;
    out += ' ';
}

QString numberItem(double value)
{
    QByteArray bytes;
    appendNumberItem(bytes, value);
    return QString::fromLatin1(bytes);
}

double leadingNumber(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const auto isDigit = [&](qsizetype k) {
        return k < n && text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9');
    };

    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        // The sign is kept aside and applied at the end, since from_chars takes no leading '+'.
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    const qsizetype begin = i;
    qsizetype mantissaDigits = 0;
    while (isDigit(i)) {
        ++i;
        ++mantissaDigits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (isDigit(i)) {
            ++i;
            ++mantissaDigits;
        }
    }
    // A sign or point without digits, as in "-." or ".e5", is no number and gives 0.
    if (mantissaDigits == 0)
        return 0;
    qsizetype end = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype k = i + 1;
        if (k < n && (text[k] == QLatin1Char('+') || text[k] == QLatin1Char('-')))
            ++k;
        // The exponent counts only with digits after it: "3e" and "2E+x" read as 3 and 2.
        if (isDigit(k)) {
            while (isDigit(k))
                ++k;
            end = k;
        }
    }

    const QByteArray number = text.sliced(begin, end - begin).toLatin1();
    double value = 0;
    const auto result =
        std::from_chars(number.constData(), number.constData() + number.size(), value, std::chars_format::general);
    // Too large or too small for a double: the rough magnitude decides between infinity and zero,
    // so "1e999" gives infinity and "1e-999" gives 0, each then signed.
    if (result.ec == std::errc::result_out_of_range)
        value = decimalMagnitude(number) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

qint64 leadingWholeNumber(const QString& text)
{
    // nearbyint rounds in the current rounding mode, halves to even by default: 2.5 gives 2 and
    // 3.5 gives 4.
    const double value = std::nearbyint(leadingNumber(text));
    if (std::isnan(value))
        return 0;
    // 9.2233720368547758e18 is 2^63, the first double past the qint64 range; it and infinities
    // clamp to the limits.
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

bool removeFile(const QString& path)
{
    QFile::remove(path);
    // The result of remove() is ignored; the path counts as gone only when nothing exists there
    // and no symlink is left, since exists() follows links and misses a dangling one.
    return !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();
}

} // namespace velmora
