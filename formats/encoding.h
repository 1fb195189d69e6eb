#pragma once
#include "formats/textimport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velmora {

// What the user may ask a file to be read as; Auto lets the bytes decide.
enum class EncodingChoice { Auto, Utf8, Gbk, Big5, Utf16, Windows1252 };

struct DecodedText {
    ImportEncoding encoding = ImportEncoding::Gbk;
    QString text; // without the byte-order mark
    qsizetype markBytes = 0; // length of the byte-order mark read
    // Bytes or units that did not fit the encoding and became U+FFFD.
    qsizetype replaced = 0;
};

// A byte-order mark decides first. Without one: valid UTF-8 with a multi-byte
// character is UTF-8, plain ASCII is GBK, and otherwise GBK, Big5 and
// Windows-1252 are weighed by what their text would look like: Chinese read
// in the right one is mostly common characters, in the other mostly rare
// ones; Western text has its high bytes alone between ASCII letters, where
// Chinese has them in pairs. A tie goes to GBK.
ImportEncoding detectEncoding(QByteArrayView bytes);

// Decodes in the chosen encoding, or the detected one for Auto. A mark that
// names another encoding than the chosen one is read as text, as asked.
DecodedText decodeText(const QByteArray& bytes, EncodingChoice choice = EncodingChoice::Auto);

// The text in `encoding`, without a byte-order mark. GBK takes the GB18030
// form for a character it cannot hold; Big5 and Windows-1252 put a
// substitute where canEncode says no.
QByteArray encodeText(const QString& text, ImportEncoding encoding);

// Whether every character of `text` survives `encoding`.
bool canEncode(const QString& text, ImportEncoding encoding);

// The name a person knows the encoding by: "GBK", "Big5", "UTF-8",
// "UTF-16", "Windows-1252".
QString encodingName(ImportEncoding encoding);

// The choice that reads a file the same way again.
EncodingChoice choiceOf(ImportEncoding encoding);

} // namespace velmora
