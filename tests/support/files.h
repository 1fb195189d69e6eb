#pragma once
#include <QByteArray>
#include <QString>

namespace velmora::test {

// The whole file, or "<unreadable>" when it cannot be opened, so that a file
// that is missing never passes for an empty one.
QByteArray readAll(const QString& path);

// Writes a fixture file whole; false (and the test fails) when it cannot.
bool writeAll(const QString& path, const QByteArray& bytes);

} // namespace velmora::test
