/*
 * Reads a text file the user brings, decodes it in the encoding decodeText picks and cuts it into
 * lines, by the CR rule when any CR is present and at LF otherwise.
 */
#include "formats/textimport.h"

#include "formats/encoding.h"
#include "formats/textfile.h"

namespace velmora {

ImportedText decodeImported(const QByteArray& bytes)
{
    DecodedText decoded = decodeText(bytes);
    return {decoded.encoding, std::move(decoded.text)};
}

QStringList splitImportedLines(const QString& text)
{
    if (text.contains(QLatin1Char('\r')))
        return splitLines(text);
    // "a\nb\n" splits into a, b and an empty string, which is then dropped.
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
