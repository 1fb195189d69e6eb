#include "formats/textimport.h"

#include "formats/textfile.h"

#include <QStringDecoder>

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

} // namespace

ImportedText decodeImported(const QByteArray& bytes)
{
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) {
        // Each byte that breaks the UTF-8 rules becomes one U+FFFD.
        QStringDecoder decoder(QStringConverter::Utf8, kWhole);
        return {ImportEncoding::Utf8Bom, decoder.decode(view.sliced(3))};
    }
    if (view.startsWith("\xFF\xFE"))
        return {ImportEncoding::Utf16LeBom, decodeUtf16(view.sliced(2), QStringConverter::Utf16LE)};
    if (view.startsWith("\xFE\xFF"))
        return {ImportEncoding::Utf16BeBom, decodeUtf16(view.sliced(2), QStringConverter::Utf16BE)};
    // GBK text is rarely valid UTF-8 by chance; some short runs are (the GBK
    // bytes of 鏂囦欢 are the UTF-8 bytes of 文件) and read as UTF-8.
    const Utf8Scan scan = scanUtf8(view);
    if (scan.valid && scan.multiByte) {
        QStringDecoder decoder(QStringConverter::Utf8, kWhole);
        return {ImportEncoding::Utf8, decoder.decode(view)};
    }
    return {ImportEncoding::Gbk, decodeGbk(bytes)};
}

QStringList splitImportedLines(const QString& text)
{
    if (text.contains(QLatin1Char('\r')))
        return splitLines(text);
    QStringList lines = text.split(QLatin1Char('\n'));
    // A line end closes its line; it does not start another.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<QStringList> readImportedLines(const QString& path)
{
    const auto bytes = readFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return splitImportedLines(decodeImported(*bytes).text);
}

} // namespace velmora
