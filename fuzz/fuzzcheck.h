#pragma once
// A failed property stops the fuzzer with the reason; libFuzzer keeps the input.
#include "formats/textfile.h"

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);                          \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// Converter caches fill on first use; fill them before leak checking starts.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    velmora::decodeGbk(QByteArray("\x80\xD4\xE7\x94\x39\xFC\x36\xFF"));
    velmora::encodeGbk(QStringLiteral("a早€😀\u0080"));
    return 0;
}
