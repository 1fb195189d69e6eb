#include "formats/encoding.h"

#include "formats/textfile.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstdint>
#include <cstring>

namespace velmora {

namespace {

constexpr auto kWhole = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// What a look at the bytes says about UTF-8: valid or not, and whether any
// character took more than one byte. Stops at the first byte that breaks the
// rules, which in GBK text is almost always within the first few characters,
// so a GBK file is not decoded twice.
struct Utf8Scan {
    bool valid = true;
    bool multiByte = false;
};

Utf8Scan scanUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    Utf8Scan scan;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            // Plain ASCII runs go eight bytes at a time.
            std::uint64_t word;
            while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ULL) == 0))
                p += 8;
            continue;
        }
        // The second byte's range excludes overlong forms, surrogates and
        // code points above U+10FFFF; the rest are 80..BF.
        qsizetype length;
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            scan.valid = false;
            return scan;
        }
        if (end - p < length || p[1] < low || p[1] > high) {
            scan.valid = false;
            return scan;
        }
        for (qsizetype i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) {
                scan.valid = false;
                return scan;
            }
        }
        scan.multiByte = true;
        p += length;
    }
    return scan;
}

// A surrogate without its partner is no character: it gets the mark of a
// broken unit like any other.
void replaceLoneSurrogates(QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            text[i] = QChar(QChar::ReplacementCharacter);
    }
}

QString decodeUtf16(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    // An odd last byte is half a unit: it shows as U+FFFD at the very end.
    const bool odd = bytes.size() % 2 != 0;
    QStringDecoder decoder(encoding, kWhole);
    QString text = decoder.decode(odd ? bytes.first(bytes.size() - 1) : bytes);
    replaceLoneSurrogates(text);
    if (odd)
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

QString decodeNamed(const char* name, QByteArrayView bytes)
{
    QStringDecoder decoder(name, QStringConverter::Flag::Stateless);
    // The converter drops a lead byte cut off at the very end; a line end
    // after it makes it fail there, so it shows as U+FFFD like any broken byte.
    QString text = decoder.decode(bytes.toByteArray() + '\n');
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// How Chinese the bytes look in a double-byte encoding: the share of its
// characters that are common ones (the first level of the national set and
// the full-width punctuation), a broken sequence counting as a rare one.
struct PairScan {
    qsizetype characters = 0;
    qsizetype common = 0;
    double score() const { return characters == 0 ? 0.0 : double(common) / double(characters); }
};

bool gbkCommon(unsigned char lead, unsigned char trail)
{
    return trail >= 0xA1 && trail <= 0xFE && ((lead >= 0xA1 && lead <= 0xA3) || (lead >= 0xB0 && lead <= 0xD7));
}

// What the character at a high lead byte is in one encoding: how many bytes
// it takes (1 when it is no character there) and whether it is a common one.
struct PairStep {
    int length = 1;
    bool common = false;
};

template <class Rule>
PairScan scanPairs(QByteArrayView bytes, Rule rule)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    PairScan scan;
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        ++scan.characters;
        const unsigned char t = i + 1 < n ? p[i + 1] : 0;
        const PairStep step = rule(b, t, n - i);
        scan.common += step.common ? 1 : 0;
        i += step.length;
    }
    return scan;
}

PairScan scanGbk(QByteArrayView bytes)
{
    return scanPairs(bytes, [](unsigned char b, unsigned char t, qsizetype left) -> PairStep {
        if (b >= 0x81 && b <= 0xFE && t >= 0x30 && t <= 0x39 && left > 3)
            return {4, false}; // a four-byte GB18030 character: rare in Chinese text
        if (b >= 0x81 && b <= 0xFE && ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE)))
            return {2, gbkCommon(b, t)};
        return {};
    });
}

bool big5Common(unsigned char lead, unsigned char trail)
{
    if (lead >= 0xA1 && lead <= 0xA2)
        return true; // punctuation and symbols
    if (lead == 0xA3)
        return trail <= 0xBF;
    if (lead >= 0xA4 && lead <= 0xC5)
        return true; // the first level of characters
    return lead == 0xC6 && trail <= 0x7E;
}

PairScan scanBig5(QByteArrayView bytes)
{
    return scanPairs(bytes, [](unsigned char b, unsigned char t, qsizetype) -> PairStep {
        if (b >= 0x81 && b <= 0xFE && ((t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE)))
            return {2, big5Common(b, t)};
        return {};
    });
}

// The share of high bytes that stand alone between ASCII bytes, as accented
// letters do in Western text.
double westernScore(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype high = 0, alone = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] < 0x80)
            continue;
        ++high;
        const bool before = i == 0 || p[i - 1] < 0x80;
        const bool after = i + 1 == n || p[i + 1] < 0x80;
        alone += before && after ? 1 : 0;
    }
    return high == 0 ? 0.0 : double(alone) / double(high);
}

QString decodeIn(QByteArrayView bytes, ImportEncoding encoding)
{
    switch (encoding) {
    case ImportEncoding::Utf8Bom:
    case ImportEncoding::Utf8: {
        // Each byte that breaks the UTF-8 rules becomes one U+FFFD.
        QStringDecoder decoder(QStringConverter::Utf8, kWhole);
        return decoder.decode(bytes);
    }
    case ImportEncoding::Utf16LeBom:
        return decodeUtf16(bytes, QStringConverter::Utf16LE);
    case ImportEncoding::Utf16BeBom:
        return decodeUtf16(bytes, QStringConverter::Utf16BE);
    case ImportEncoding::Big5:
        return decodeNamed("Big5", bytes);
    case ImportEncoding::Windows1252:
        return decodeNamed("windows-1252", bytes);
    case ImportEncoding::Gbk:
        break;
    }
    return decodeGbk(bytes.toByteArray());
}

qsizetype countReplacements(const QString& text, QByteArrayView bytes, ImportEncoding encoding)
{
    const qsizetype shown = text.count(QChar(QChar::ReplacementCharacter));
    if (shown == 0)
        return 0;
    // A U+FFFD the file really holds is no damage.
    const QByteArray genuine = encodeText(QString(QChar(QChar::ReplacementCharacter)), encoding);
    const qsizetype held = genuine.size() > 1 ? bytes.count(genuine) : 0;
    return std::max<qsizetype>(0, shown - held);
}

} // namespace

ImportEncoding detectEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return ImportEncoding::Utf8Bom;
    if (bytes.startsWith("\xFF\xFE"))
        return ImportEncoding::Utf16LeBom;
    if (bytes.startsWith("\xFE\xFF"))
        return ImportEncoding::Utf16BeBom;
    // GBK text is rarely valid UTF-8 by chance; some short runs are (the GBK
    // bytes of 鏂囦欢 are the UTF-8 bytes of 文件) and read as UTF-8.
    const Utf8Scan scan = scanUtf8(bytes);
    if (scan.valid && scan.multiByte)
        return ImportEncoding::Utf8;
    if (scan.valid)
        return ImportEncoding::Gbk; // plain ASCII
    const double gbk = scanGbk(bytes).score();
    const double big5 = scanBig5(bytes).score();
    const double western = westernScore(bytes);
    // The others must win clearly: GBK is what this program has always read.
    constexpr double kMargin = 0.1;
    if (western > gbk + kMargin && western > big5 + kMargin)
        return ImportEncoding::Windows1252;
    if (big5 > gbk + kMargin)
        return ImportEncoding::Big5;
    return ImportEncoding::Gbk;
}

DecodedText decodeText(const QByteArray& bytes, EncodingChoice choice)
{
    const QByteArrayView view(bytes);
    DecodedText out;
    switch (choice) {
    case EncodingChoice::Auto:
        out.encoding = detectEncoding(view);
        break;
    case EncodingChoice::Utf8:
        out.encoding = view.startsWith("\xEF\xBB\xBF") ? ImportEncoding::Utf8Bom : ImportEncoding::Utf8;
        break;
    case EncodingChoice::Utf16:
        // Without a mark, little-endian: what Windows writes.
        out.encoding = view.startsWith("\xFE\xFF") ? ImportEncoding::Utf16BeBom : ImportEncoding::Utf16LeBom;
        break;
    case EncodingChoice::Gbk:
        out.encoding = ImportEncoding::Gbk;
        break;
    case EncodingChoice::Big5:
        out.encoding = ImportEncoding::Big5;
        break;
    case EncodingChoice::Windows1252:
        out.encoding = ImportEncoding::Windows1252;
        break;
    }
    switch (out.encoding) {
    case ImportEncoding::Utf8Bom:
        out.markBytes = 3;
        break;
    case ImportEncoding::Utf16LeBom:
        out.markBytes = view.startsWith("\xFF\xFE") ? 2 : 0;
        break;
    case ImportEncoding::Utf16BeBom:
        out.markBytes = 2;
        break;
    default:
        break;
    }
    const QByteArrayView body = view.sliced(out.markBytes);
    out.text = decodeIn(body, out.encoding);
    out.replaced = countReplacements(out.text, body, out.encoding);
    return out;
}

QByteArray encodeText(const QString& text, ImportEncoding encoding)
{
    switch (encoding) {
    case ImportEncoding::Utf8Bom:
    case ImportEncoding::Utf8:
        return text.toUtf8();
    case ImportEncoding::Utf16LeBom: {
        QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        return encoder.encode(text);
    }
    case ImportEncoding::Utf16BeBom: {
        QStringEncoder encoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
        return encoder.encode(text);
    }
    case ImportEncoding::Big5: {
        QStringEncoder encoder("Big5", QStringConverter::Flag::Stateless);
        return encoder.encode(text);
    }
    case ImportEncoding::Windows1252: {
        QStringEncoder encoder("windows-1252", QStringConverter::Flag::Stateless);
        return encoder.encode(text);
    }
    case ImportEncoding::Gbk:
        break;
    }
    return encodeGbk(text);
}

bool canEncode(const QString& text, ImportEncoding encoding)
{
    switch (encoding) {
    case ImportEncoding::Big5:
    case ImportEncoding::Windows1252:
        return decodeIn(encodeText(text, encoding), encoding) == text;
    default:
        // The Unicode forms hold everything; GBK falls back on GB18030.
        return true;
    }
}

QString encodingName(ImportEncoding encoding)
{
    switch (encoding) {
    case ImportEncoding::Utf8Bom:
    case ImportEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case ImportEncoding::Utf16LeBom:
    case ImportEncoding::Utf16BeBom:
        return QStringLiteral("UTF-16");
    case ImportEncoding::Big5:
        return QStringLiteral("Big5");
    case ImportEncoding::Windows1252:
        return QStringLiteral("Windows-1252");
    case ImportEncoding::Gbk:
        break;
    }
    return QStringLiteral("GBK");
}

EncodingChoice choiceOf(ImportEncoding encoding)
{
    switch (encoding) {
    case ImportEncoding::Utf8Bom:
    case ImportEncoding::Utf8:
        return EncodingChoice::Utf8;
    case ImportEncoding::Utf16LeBom:
    case ImportEncoding::Utf16BeBom:
        return EncodingChoice::Utf16;
    case ImportEncoding::Big5:
        return EncodingChoice::Big5;
    case ImportEncoding::Windows1252:
        return EncodingChoice::Windows1252;
    case ImportEncoding::Gbk:
        break;
    }
    return EncodingChoice::Gbk;
}

} // namespace velmora
