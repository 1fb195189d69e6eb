#pragma once
// Small helpers shared by the format tests.
#include "formats/textfile.h"
#include "formats/workfiles.h"
#include "tests/support/files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace velmora::formats_test {

inline QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

// 早上好 in GBK.
inline const QByteArray kZaoShangHao = bytesOf({0xD4, 0xE7, 0xC9, 0xCF, 0xBA, 0xC3});

// The dictation example's srt.tmp, written by hand: two entries, one in GBK.
inline QByteArray dictationSrtTmp()
{
    return "1\r\n00:00:01.500 --> 00:00:03.250\r\n" + kZaoShangHao + "\r\n\r\n" +
           "2\r\n00:01:01.250 --> 00:01:04.000\r\nGood morning, everyone\r\n\r\n";
}

// The SRT file made from dictationSrtTmp(): the same entries, the times in
// the SRT form.
inline QByteArray dictationSrtFile()
{
    return "1\r\n00:00:01,500 --> 00:00:03,250\r\n" + kZaoShangHao + "\r\n\r\n" +
           "2\r\n00:01:01,250 --> 00:01:04,000\r\nGood morning, everyone\r\n\r\n";
}

// `count` alike entries of srt.tmp, for a file larger than a limit.
inline QByteArray manySrtEntries(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "1\r\n00:00:01.000 --> 00:00:02.000\r\nsome text of a sentence\r\n\r\n";
    return out;
}

// The lines of slot sequences whose first entry is not a line.
inline TimedLinesView slotLines(const std::vector<QString>& texts, const std::vector<LineTime>& times)
{
    return {std::span<const QString>(texts).subspan(std::min<size_t>(1, texts.size())),
            std::span<const LineTime>(times).subspan(std::min<size_t>(1, times.size()))};
}

using velmora::test::readAll;
using velmora::test::writeAll;

// Bytes split into lines as the line reader takes them, each decoded.
inline QStringList decodedLines(const QByteArray& bytes)
{
    QStringList lines;
    for (const QByteArray& line : velmora::splitByteLines(bytes))
        lines << velmora::decodeGbk(line);
    return lines;
}

inline QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

#ifdef Q_OS_UNIX
// While alive, writes beyond `limit` bytes of any file fail with EFBIG, even
// for root: a write that breaks off half-way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old_;
        lim.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};
#endif

} // namespace velmora::formats_test
