#pragma once
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace velmora::test {

// A Chinese subtitle line of `n` characters.
inline QString chineseLine(int n)
{
    const QString source =
        QStringLiteral("今天我们一起去看看山那边的小村庄，听说那里的秋天特别美丽，树叶都变成了金黄色。");
    QString out;
    while (out.size() < n)
        out += source;
    return out.left(n);
}

// A FIFO at `path` that nobody writes to: whoever opens it for reading waits.
inline bool makeFifo(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

} // namespace velmora::test
