// Any bytes decode without a crash; whatever text comes out is written back
// and read again unchanged. The same bytes taken as UTF-16 check the encoder.
#include "formats/textfile.h"
#include "fuzzcheck.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using namespace velmora;

namespace {

bool wellFormed(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate()) {
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (s[i].isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// Lone surrogates have no encoded form; they come back as U+FFFD.
QString withoutLoneSurrogates(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out += s[i];
            out += s[++i];
        } else if (s[i].isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = decodeGbk(bytes);
    FUZZ_CHECK(wellFormed(text));
    FUZZ_CHECK(text.size() <= bytes.size());
    // Every single byte yields at least one character unless it belongs to a
    // longer sequence, so nothing is dropped: ASCII bytes survive in order.
    FUZZ_CHECK(text.count(QLatin1Char('\r')) == bytes.count('\r'));
    FUZZ_CHECK(text.count(QLatin1Char('\n')) == bytes.count('\n'));
    FUZZ_CHECK(decodeGbk(encodeGbk(text)) == text);

    if (size >= 2) {
        const QString utf16(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
        FUZZ_CHECK(decodeGbk(encodeGbk(utf16)) == withoutLoneSurrogates(utf16));
    }
    return 0;
}
