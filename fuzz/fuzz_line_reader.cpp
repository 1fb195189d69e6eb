// The line reader, the line writer and the leading-number rule on any bytes.
#include "formats/textfile.h"
#include "formats/workfiles.h"
#include "fuzzcheck.h"

#include <QString>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = splitLines(decodeGbk(bytes));
    const QList<QByteArray> rawLines = splitByteLines(bytes);

    // Decoding never moves a line end.
    FUZZ_CHECK(lines.size() == rawLines.size());
    for (const QString& line : lines)
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')));

    // Written back with CR LF, the lines read the same.
    FUZZ_CHECK(splitLines(decodeGbk(joinLines(lines))) == lines);
    FUZZ_CHECK(splitByteLines(copyLines(bytes)) == rawLines);
    FUZZ_CHECK(copyLines(copyLines(bytes)) == copyLines(bytes));

    // The timing step's folding: no empty line first, never two in a row.
    const QStringList folded = foldEmptyRuns(lines);
    FUZZ_CHECK(folded.isEmpty() || !folded.front().isEmpty());
    for (qsizetype i = 1; i < folded.size(); ++i)
        FUZZ_CHECK(!(folded[i].isEmpty() && folded[i - 1].isEmpty()));
    FUZZ_CHECK(foldEmptyRuns(folded) == folded);

    for (const QString& line : lines) {
        const double value = leadingNumber(line);
        FUZZ_CHECK(!std::isnan(value));
        (void)leadingWholeNumber(line);
        // A written number reads back as itself at 15 digits.
        if (std::isfinite(value) && (value == 0 || std::fabs(value) >= DBL_MIN)) {
            const QString item = numberItem(value);
            FUZZ_CHECK(item.endsWith(QLatin1Char(' ')));
            FUZZ_CHECK(item.startsWith(value < 0 ? QLatin1Char('-') : QLatin1Char(' ')));
            FUZZ_CHECK(numberItem(leadingNumber(item)) == item);
        }
    }
    return 0;
}
