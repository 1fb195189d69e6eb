// The SRT reader on any bytes: what it reads, written and read again, gives
// the same entries, and a written file reads back to itself.
#include "formats/srtreader.h"
#include "formats/textfile.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

namespace {

void checkSameEntries(const std::vector<SrtEntry>& a, const std::vector<SrtEntry>& b) { FUZZ_CHECK(a == b); }

// The text of written bytes as the encoding the document had gives them back.
QString textOf(const QByteArray& bytes, ImportEncoding encoding)
{
    switch (encoding) {
    case ImportEncoding::Gbk:
        return decodeGbk(bytes);
    case ImportEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case ImportEncoding::Big5:
    case ImportEncoding::Windows1252:
        return decodeText(bytes, choiceOf(encoding)).text;
    default:
        return decodeImported(bytes).text;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const SrtReadResult result = parseSrt(bytes);
    if (result.status != SrtReadStatus::Ok) {
        FUZZ_CHECK(result.status == SrtReadStatus::NotSrt);
        FUZZ_CHECK(result.document.entries.empty());
        return 0;
    }
    const SrtDocument& doc = result.document;
    qsizetype unreadable = 0;
    bool anyReadable = false;
    for (const SrtEntry& e : doc.entries) {
        unreadable += e.unreadable ? 1 : 0;
        anyReadable = anyReadable || !e.unreadable;
        FUZZ_CHECK(!e.text.contains(QLatin1Char('\r')));
        FUZZ_CHECK(!e.timeTail.contains(QLatin1Char('\r')) && !e.timeTail.contains(QLatin1Char('\n')));
        FUZZ_CHECK(e.startMs >= 0 && e.endMs >= 0);
        FUZZ_CHECK(parseSrtTime(formatSrtTime(e.startMs)) == e.startMs);
    }
    FUZZ_CHECK(unreadable == result.unreadableCount);
    FUZZ_CHECK(anyReadable);

    // Written as text and read again: the same entries, and the same text.
    const QString text = srtText(doc);
    const SrtReadResult again = parseSrtText(text);
    FUZZ_CHECK(again.status == SrtReadStatus::Ok);
    checkSameEntries(again.document.entries, doc.entries);
    FUZZ_CHECK(srtText(again.document) == text);

    // Unchanged, it is written as the very bytes it was read from.
    if (doc.sourceCount >= 0)
        FUZZ_CHECK(writeSrt(doc) == bytes);

    // Written in its own encoding: the bytes hold the same text, and for the
    // encodings with a mark the bytes read back to the same document.
    // (Text the encoding cannot hold, such as the U+FFFD of bytes Big5 could
    // not read, is named to the user before a write; it cannot come back.)
    const QByteArray written = writeSrt(doc);
    const SrtReadResult fromBytes = parseSrtText(textOf(written, doc.encoding));
    if (srtUnwritableRows(doc, doc.encoding).empty())
        checkSameEntries(fromBytes.document.entries, doc.entries);
    if (doc.encoding == ImportEncoding::Utf8Bom || doc.encoding == ImportEncoding::Utf16LeBom ||
        doc.encoding == ImportEncoding::Utf16BeBom) {
        const SrtReadResult reread = parseSrt(written);
        FUZZ_CHECK(reread.document.encoding == doc.encoding);
        FUZZ_CHECK(writeSrt(reread.document) == written);
    }
    return 0;
}
