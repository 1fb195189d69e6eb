// Any bytes as a progress file: the reader never crashes, and whatever it
// accepts survives being written out and read again.
#include "formats/progress.h"
#include "formats/textfile.h"
#include "fuzzcheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace velmora;

static QStringList decodedLines(const QByteArray& bytes)
{
    QStringList lines;
    for (const QByteArray& line : splitByteLines(bytes))
        lines << decodeGbk(line);
    return lines;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ProgressData read = parseProgress(bytes);
    if (read.kind != ProgressData::Kind::Dictation) {
        FUZZ_CHECK(read.entryBytes.isEmpty() && read.mediaPath.isEmpty());
        return 0;
    }
    FUZZ_CHECK(std::isfinite(read.position));
    FUZZ_CHECK(!read.mediaPath.contains(QLatin1Char('\r')));
    const QStringList entryLines = decodedLines(read.entryBytes);
    FUZZ_CHECK(read.lastLine.isEmpty() || entryLines.contains(read.lastLine));

    // Numbers are written with 15 significant digits: beyond that (and near
    // the largest double, which rounds up past it) they need not come back.
    if (std::fabs(read.position) > 1e300)
        return 0;
    // Broken bytes in the path come back as U+FFFD, four bytes each: such a
    // path may grow past what the reader takes, and the save refuses it.
    if (progressMediaPathProblem(read.mediaPath) != MediaPathProblem::None)
        return 0;
    const qint64 count = leadingWholeNumber(read.countText);
    const ProgressData again = parseProgress(progressFileBytes(read.mediaPath, count, read.position, entryLines));
    FUZZ_CHECK(again.kind == ProgressData::Kind::Dictation);
    FUZZ_CHECK(again.mediaPath == read.mediaPath);
    if (count > -1000000000000000 && count < 1000000000000000)
        FUZZ_CHECK(leadingWholeNumber(again.countText) == count);
    FUZZ_CHECK(decodedLines(again.entryBytes) == entryLines);
    FUZZ_CHECK(again.lastLine == read.lastLine);
    return 0;
}
