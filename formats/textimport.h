#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// How a text file the user brings was read.
enum class ImportEncoding {
    Utf8Bom, // EF BB BF
    Utf16LeBom, // FF FE
    Utf16BeBom, // FE FF
    Utf8, // no mark, valid UTF-8 with at least one multi-byte sequence
    Gbk, // read as GB18030, its superset; also plain ASCII
    Big5, // traditional Chinese from Taiwan and Hong Kong
    Windows1252, // Western European, ISO-8859-1's superset
};

struct ImportedText {
    ImportEncoding encoding;
    QString text; // without the byte-order mark
};

// Decodes a text file the user brings in the encoding its bytes point to
// (see decodeText). Nothing is refused: a byte that does not fit the
// encoding becomes U+FFFD (one per broken byte or unit), so damage shows
// where it is instead of the text vanishing.
ImportedText decodeImported(const QByteArray& bytes);

// Lines of imported text: text without any CR splits at LF; with a CR
// anywhere, CR LF or a lone CR ends a line and a lone LF stays inside.
QStringList splitImportedLines(const QString& text);

// The lines of a text file the user brings; std::nullopt when it is not a
// regular file or cannot be read.
std::optional<QStringList> readImportedLines(const QString& path);

} // namespace velmora
