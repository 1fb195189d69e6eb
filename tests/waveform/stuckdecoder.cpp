// A stand-in decoder module that hangs as FFmpeg does in a long MP4 header
// or a read from a stalled mount: it ignores the cancel until the test
// releases it. Built as libvelmora_decoder.so in a folder of its own, beside
// the test that loads it.
#include "waveform/decoderabi.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<bool> released{false};
std::atomic<int> running{0};
} // namespace

extern "C" {

__attribute__((visibility("default"))) int velmora_decoder_abi(void) { return VELMORA_DECODER_ABI; }

__attribute__((visibility("default"))) int velmora_decode_audio(const char*, double, const VelmoraDecodeSink* sink)
{
    ++running;
    sink->duration(sink->context, 36000.0);
    const float bin[3] = {-0.5f, 0.5f, 0.3f};
    sink->bins(sink->context, 0, bin, 1);
    while (!released)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // What a late run still has to say once it gets free.
    sink->bins(sink->context, 1, bin, 1);
    sink->progress(sink->context, 1.0);
    --running;
    return sink->cancelled(sink->context) ? VELMORA_DECODE_CANCELLED : VELMORA_DECODE_COMPLETED;
}

__attribute__((visibility("default"))) void stuck_decoder_hold(void) { released = false; }
__attribute__((visibility("default"))) void stuck_decoder_release(void) { released = true; }
__attribute__((visibility("default"))) int stuck_decoder_running(void) { return running; }
}
