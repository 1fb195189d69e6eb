#include "formats/textimport.h"

#include "formats/textfile.h"

#include <QStringDecoder>

namespace velmora {

namespace {

constexpr auto kWhole = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

bool hasHighByte(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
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
    if (hasHighByte(view)) {
        // GBK text is rarely valid UTF-8 by chance; some short runs are (the
        // GBK bytes of 鏂囦欢 are the UTF-8 bytes of 文件) and read as UTF-8.
        QStringDecoder decoder(QStringConverter::Utf8, kWhole);
        QString text = decoder.decode(view);
        if (!decoder.hasError())
            return {ImportEncoding::Utf8, text};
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
