#pragma once
// The plain C entry point of the decoder module (libvelmora_decoder.so). The
// module is the only part of the program linked to FFmpeg; the program opens
// it with dlopen when the first waveform is wanted.

#ifdef __cplusplus
extern "C" {
#endif

// Raised whenever the structures or the meaning of a call change; the loader
// refuses a module of another version.
#define VELMORA_DECODER_ABI 1

enum VelmoraDecodeResult {
    VELMORA_DECODE_COMPLETED = 0,
    VELMORA_DECODE_NO_AUDIO = 1,
    VELMORA_DECODE_FAILED = 2,
    VELMORA_DECODE_CANCELLED = 3,
};

// Where the bins go. All calls come from the thread that runs
// velmora_decode_audio. `bins` are `count` triples (min, max, rms), laid out
// as velmora::LevelBin, for bins firstBin, firstBin + 1, ...; a bin may be
// sent again later with more complete contents, the later one holds.
typedef struct VelmoraDecodeSink {
    void* context;
    void (*duration)(void* context, double seconds);
    void (*bins)(void* context, long long firstBin, const float* bins, int count);
    void (*progress)(void* context, double doneFraction);
    // Non-zero once the work is no longer wanted; asked often (also while a
    // read waits), so the call returns soon after.
    int (*cancelled)(void* context);
} VelmoraDecodeSink;

typedef int (*VelmoraDecoderAbiFn)(void);
typedef int (*VelmoraDecodeAudioFn)(const char* path, double startSeconds, const VelmoraDecodeSink* sink);

// VELMORA_DECODER_ABI of the module.
int velmora_decoder_abi(void);

// Decodes the first audio stream of the local file `path` (UTF-8, absolute)
// into 10 ms bins of its mono mix: from startSeconds to the end first, then
// from 0 to startSeconds. Returns a VelmoraDecodeResult.
int velmora_decode_audio(const char* path, double startSeconds, const VelmoraDecodeSink* sink);

#ifdef __cplusplus
}
#endif
