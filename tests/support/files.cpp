/*
 * Reads and writes whole files for tests; a failed read returns a marker instead of empty bytes,
 * and a failed open, a short write or a failed flush fails the running test.
 */
#include "tests/support/files.h"

#include <QFile>
#include <QTest>

namespace velmora::test {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return f.readAll();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush())
        return true;
    QTest::qFail(qPrintable(QStringLiteral("cannot write %1").arg(path)), __FILE__, __LINE__);
    return false;
}

} // namespace velmora::test
