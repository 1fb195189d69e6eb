#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora::test {

enum class SrtOrder { Any, InOrder };

// What makes `bytes` an SRT file some reader would get wrong: entries not
// numbered 1..N, a time without the comma form, an end before its start, an
// empty line inside an entry (readers end the entry there) and, for
// InOrder, a start before the previous entry's start or end. Empty when
// none. GBK or UTF-8 (with or without a byte-order mark), CR LF or LF.
QStringList srtProblems(const QByteArray& bytes, SrtOrder order);

// An SRT time code "hh:mm:ss,mmm" in milliseconds; -1 when it has another form.
qint64 srtTimeMs(const QString& code);

} // namespace velmora::test
