// Any bytes: the encoding found is the one a decode without a choice uses,
// every choice decodes without a crash, and what a decode reports matches
// the text it gives.
#include "formats/encoding.h"
#include "formats/srtreader.h"
#include "fuzzcheck.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ImportEncoding found = detectEncoding(bytes);
    const DecodedText automatic = decodeText(bytes);
    FUZZ_CHECK(automatic.encoding == found);
    // What was taken for UTF-8 without a mark is exactly what UTF-8 accepts.
    if (found == ImportEncoding::Utf8) {
        FUZZ_CHECK(automatic.replaced == 0);
        FUZZ_CHECK(automatic.text.toUtf8() == bytes);
    }
    for (const EncodingChoice choice : {EncodingChoice::Auto, EncodingChoice::Utf8, EncodingChoice::Gbk,
                                        EncodingChoice::Big5, EncodingChoice::Utf16, EncodingChoice::Windows1252}) {
        const DecodedText decoded = decodeText(bytes, choice);
        FUZZ_CHECK(decoded.markBytes >= 0 && decoded.markBytes <= bytes.size());
        FUZZ_CHECK(decoded.replaced >= 0 && decoded.replaced <= decoded.text.size());
        FUZZ_CHECK(decoded.replaced <= bytes.size());
        // One byte is one character in Windows-1252.
        if (decoded.encoding == ImportEncoding::Windows1252)
            FUZZ_CHECK(decoded.text.size() == bytes.size());
        // Text with nothing replaced that the encoding can hold is written
        // back to bytes that decode to it again.
        if (decoded.replaced == 0 && canEncode(decoded.text, decoded.encoding)) {
            // Written as a file is, with its mark: without one a text that
            // starts with U+FEFF would read as marked, and UTF-16 as little-endian.
            const QByteArray again = srtMark(decoded.encoding) + encodeText(decoded.text, decoded.encoding);
            FUZZ_CHECK(decodeText(again, choiceOf(decoded.encoding)).text == decoded.text);
        }
    }
    return 0;
}
