// The LRC reader on any bytes: what it reads is well formed, and after one
// write and read (which joins lines and rounds times) writing is stable.
#include "formats/lrc.h"
#include "fuzzcheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace velmora;

namespace {

void checkWellFormed(const SubtitleReadResult& result)
{
    FUZZ_CHECK(result.file.kept.format == SubtitleFormat::Lrc);
    qint64 lastStart = 0;
    for (const SrtEntry& e : result.file.document.entries) {
        FUZZ_CHECK(!e.unreadable);
        FUZZ_CHECK(e.startMs >= lastStart && e.endMs >= e.startMs);
        lastStart = e.startMs;
        FUZZ_CHECK(!e.text.contains(QLatin1Char('\r')));
        FUZZ_CHECK(std::any_of(e.text.begin(), e.text.end(), [](QChar c) {
            return c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n');
        }));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const SubtitleReadResult result = parseLrc(bytes);
    if (result.status != SrtReadStatus::Ok) {
        FUZZ_CHECK(result.status == SrtReadStatus::NotSrt || result.status == SrtReadStatus::TooLarge);
        FUZZ_CHECK(result.file.document.entries.empty());
        return 0;
    }
    checkWellFormed(result);
    for (const SrtEntry& e : result.file.document.entries)
        FUZZ_CHECK(formatLrcTime(parseLrcTime(formatLrcTime(e.startMs))) == formatLrcTime(e.startMs));

    // As text: bytes that come back may be taken for another encoding once
    // the lines that made the first guess are gone.
    const SubtitleWriteOptions options;
    const QString first = lrcText(result.file, options);
    const SubtitleReadResult second = parseLrcText(first);
    if (result.file.document.entries.empty()) {
        FUZZ_CHECK(second.status == SrtReadStatus::NotSrt);
        return 0;
    }
    FUZZ_CHECK(second.status == SrtReadStatus::Ok);
    checkWellFormed(second);
    FUZZ_CHECK(second.file.kept.lrcTags == result.file.kept.lrcTags);
    FUZZ_CHECK(second.file.document.entries.size() <= result.file.document.entries.size());
    // Clamped, rounded and merged once, the file stays as it is.
    const QString secondText = lrcText(second.file, options);
    const SubtitleReadResult third = parseLrcText(secondText);
    FUZZ_CHECK(third.status == SrtReadStatus::Ok);
    FUZZ_CHECK(lrcText(third.file, options) == secondText);

    // In bytes, an encoding with a mark is known again.
    const ImportEncoding encoding = result.file.document.encoding;
    if (encoding == ImportEncoding::Utf8Bom) {
        const SubtitleReadResult fromBytes = parseLrc(writeLrc(result.file, options));
        FUZZ_CHECK(fromBytes.file.document.encoding == encoding);
        FUZZ_CHECK(fromBytes.file.document.entries == second.file.document.entries);
    }
    return 0;
}
