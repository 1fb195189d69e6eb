#pragma once
#include "formats/atomicwrite.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// Code page 936 text. A character GBK cannot hold is written in its GB18030
// form, so nothing typed is lost; the reader takes both. Invalid byte
// sequences decode to U+FFFD; 0x80 reads as the euro sign.
QByteArray encodeGbk(const QString& text);
QString decodeGbk(const QByteArray& bytes);

// Splits text into lines: CR LF or a lone CR ends a line, a lone LF stays
// inside; a last line without a line end is still a line; text ending in a
// line end has no further empty line.
QStringList splitLines(const QString& text);
// The same rule on undecoded bytes (0x0D and 0x0A are never part of a
// multi-byte GBK character), for copies that keep every byte as it was.
QList<QByteArray> splitByteLines(const QByteArray& bytes);
// Every line of the bytes, unchanged, each followed by CR LF.
QByteArray copyLines(const QByteArray& bytes);

// True when `path` is a regular file (or a link to one), found without opening it.
bool isRegularFile(const QString& path);

// Whole file as bytes; std::nullopt when it is not a regular file or cannot be
// opened or read.
std::optional<QByteArray> readFileBytes(const QString& path);

// Reads and decodes a whole GBK text file into lines.
std::optional<QStringList> readTextLines(const QString& path);

// The lines, each followed by CR LF, in GBK.
QByteArray joinLines(const QStringList& lines);

// Writes lines (CR LF after each, GBK) as `durability` says.
bool writeTextLines(const QString& path, const QStringList& lines, Durability durability);

// The line writer's form of a number: " 2 ", " .5 ", " 75.5 ", " 5E-05 ",
// "-3 "; at most 15 significant digits.
QString numberItem(double value);
// The same in bytes, appended to `out`.
void appendNumberItem(QByteArray& out, double value);

// The leading numeric prefix of a text (blanks first skipped), 0 if none.
double leadingNumber(const QString& text);
// The same, rounded to a whole number with halves to even.
qint64 leadingWholeNumber(const QString& text);

// Removes a file; true when it is gone afterwards (also when it never existed).
bool removeFile(const QString& path);

} // namespace velmora
