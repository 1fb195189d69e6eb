// The WebVTT reader on any bytes: what it reads is well formed, written and
// read again it gives the same entries and kept parts, and a second write
// gives the same bytes as the first.
#include "formats/webvtt.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

// A read that fails must be NotSrt with no entries; a read that succeeds is checked for shape,
// then written and read back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const SubtitleReadResult result = parseVtt(bytes);
    if (result.status != SrtReadStatus::Ok) {
        FUZZ_CHECK(result.status == SrtReadStatus::NotSrt);
        FUZZ_CHECK(result.file.document.entries.empty());
        return 0;
    }
    const SubtitleFile& file = result.file;
    const std::vector<SrtEntry>& entries = file.document.entries;
    FUZZ_CHECK(file.kept.format == SubtitleFormat::WebVtt);
    FUZZ_CHECK(file.kept.vttHeader.startsWith(QLatin1String("WEBVTT")));
    // cueIds holds one item per entry, so identifiers stay paired with their cues by index.
    FUZZ_CHECK(file.kept.cueIds.size() == entries.size());
    // Blocks come in the order of the entry they precede; beforeEntry may equal the entry count
    // for blocks after the last cue.
    size_t lastBlock = 0;
    for (const VttBlock& b : file.kept.vttBlocks) {
        FUZZ_CHECK(b.beforeEntry >= lastBlock && b.beforeEntry <= entries.size());
        lastBlock = b.beforeEntry;
    }
    qsizetype unreadable = 0;
    for (const SrtEntry& e : entries) {
        unreadable += e.unreadable ? 1 : 0;
        FUZZ_CHECK(!e.text.contains(QLatin1Char('\r')));
        FUZZ_CHECK(!e.timeTail.contains(QLatin1Char('\n')) && !e.timeTail.contains(QLatin1Char('\r')));
        FUZZ_CHECK(e.startMs >= 0 && e.endMs >= 0);
        // The long form is used here, so every start time must survive hours, minutes, seconds and
        // milliseconds unchanged.
        FUZZ_CHECK(parseVttTime(formatVttTime(e.startMs)) == e.startMs);
    }
    FUZZ_CHECK(unreadable == result.unreadableCount);

    // Default write options.
    const QByteArray written = writeVtt(file, {});
    const SubtitleReadResult again = parseVtt(written);
    FUZZ_CHECK(again.status == SrtReadStatus::Ok);
    FUZZ_CHECK(again.file.document.entries == entries);
    FUZZ_CHECK(again.file.kept == file.kept);
    // The second write must equal the first: written bytes are a fixed point.
    FUZZ_CHECK(writeVtt(again.file, {}) == written);
    return 0;
}
