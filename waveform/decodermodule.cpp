// The decoder module: the only code of the program linked to FFmpeg. It turns
// the first audio stream of a local file into 10 ms bins of its mono mix.
#include "waveform/decoderabi.h"
#include "waveform/levelbin.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using velmora::LevelBin;
static_assert(sizeof(LevelBin) == 3 * sizeof(float), "bins cross the module boundary as float triples");

// Demuxers that read other files or the network on the file's say-so, run
// scripts, or read image sequences. Everything else FFmpeg recognises is an
// audio/video container or a format without audio (which ends as "no audio").
// A deny list rather than a list of allowed containers keeps the decoder in
// step with the player, which opens every common format; demuxers that work
// without a byte stream of their own (AVFMT_NOFILE) are refused as well.
constexpr const char* kDeniedDemuxers[] = {
    "concat", // ffconcat lists: other files
    "hls", // playlists: other files or URLs
    "dash", // manifests: other files or URLs
    "webm_dash_manifest", // manifests
    "imf", // composition playlists: other files
    "image2", // image-pattern sequences: many files
    "image2pipe", // image streams
    "sdp", // session descriptions: network streams
    "rtp",
    "rtsp",
    "sap",
    "srtp",
    "avisynth", // scripts
    "vapoursynth", // scripts
    "lavfi", // filter graphs that can open files
};

// A format guessed with less confidence (by the file name alone, or from a
// few bytes that happen to fit) is not taken: the player's default
// (demuxer-lavf-probescore), so both agree on what is media.
constexpr int kMinProbeScore = AVPROBE_SCORE_MAX / 4 + 1;

// Not a result the caller sees: the quick index of the first pass places
// packets differently from the full one, so that pass runs again.
constexpr int kRedoFirstPass = -1;

// Bins from the start position that the user sees first (the strip's 10 s,
// the half second before the start, and a margin) before the full index is
// built to check the quick one.
constexpr long long kVisibleBins = 1100;

bool demuxerAllowed(const AVInputFormat* format)
{
    if (!format || (format->flags & AVFMT_NOFILE))
        return false;
    const std::string name = format->name;
    for (const char* denied : kDeniedDemuxers)
        if (name == denied)
            return false;
    // The single-image demuxers (png_pipe, jpeg_pipe, ...).
    return name.size() < 5 || name.compare(name.size() - 5, 5, "_pipe") != 0;
}

// Bins of the mono mix, sent on in runs of consecutive bins.
class BinWriter {
public:
    explicit BinWriter(const VelmoraDecodeSink* sink) : sink_(sink) { run_.reserve(kRunBins); }

    void setRate(int rate)
    {
        if (rate == rate_)
            return;
        closeBin();
        flush();
        rate_ = rate;
    }

    // Samples `samples[0..n)` starting at sample `position` of the media
    // (counted from 0 at the player's time 0, at the current rate).
    void add(const float* samples, int n, long long position)
    {
        if (position < 0) {
            // Before the media's time 0 (priming the container did not trim).
            const long long skip = std::min<long long>(-position, n);
            samples += skip;
            n -= static_cast<int>(skip);
            position += skip;
        }
        while (n > 0) {
            const long long bin = position * 100 / rate_;
            if (bin != bin_)
                startBin(bin);
            const long long end = binStart(bin + 1);
            const int take = static_cast<int>(std::min<long long>(n, end - position));
            float lo = min_, hi = max_;
            double sq = 0;
            for (int i = 0; i < take; ++i) {
                const float s = samples[i];
                lo = std::min(lo, s);
                hi = std::max(hi, s);
                sq += static_cast<double>(s) * s;
            }
            min_ = lo;
            max_ = hi;
            sumSquares_ += sq;
            count_ += take;
            samples += take;
            n -= take;
            position += take;
        }
    }

    // Sends everything; the bin now open goes too unless `dropOpenBin`
    // (a stop in its middle: a later bin that is only partly filled).
    void finish(bool dropOpenBin = false)
    {
        if (dropOpenBin)
            count_ = 0;
        closeBin();
        flush();
        bin_ = -1;
    }

    long long currentBin() const { return bin_; }

    // Forgets what is not sent yet (a pass that is redone).
    void discard()
    {
        run_.clear();
        runFirst_ = -1;
        bin_ = -1;
        count_ = 0;
    }

    // The last bin sent since forgetSent(), or -1.
    long long lastSent() const { return lastSent_; }
    void forgetSent() { lastSent_ = -1; }

    // Sends bins [from, to] as silence: they replace bins sent by a pass
    // whose timeline ran longer than the one that holds.
    void silence(long long from, long long to)
    {
        flush();
        while (from <= to) {
            run_.assign(static_cast<size_t>(std::min<long long>(to - from + 1, kRunBins)), LevelBin{0, 0, 0});
            runFirst_ = from;
            from += static_cast<long long>(run_.size());
            flush();
        }
    }

    void flush()
    {
        if (!run_.empty()) {
            sink_->bins(sink_->context, runFirst_, reinterpret_cast<const float*>(run_.data()),
                        static_cast<int>(run_.size()));
            lastSent_ = std::max(lastSent_, runFirst_ + static_cast<long long>(run_.size()) - 1);
        }
        run_.clear();
        runFirst_ = -1;
    }

private:
    static constexpr size_t kRunBins = 256;

    long long binStart(long long bin) const { return (bin * rate_ + 99) / 100; }

    void startBin(long long bin)
    {
        closeBin();
        // A jump (a gap in the timestamps, or a step back) ends the run.
        if (runFirst_ >= 0 && bin != runFirst_ + static_cast<long long>(run_.size()))
            flush();
        bin_ = bin;
        min_ = 1e30f;
        max_ = -1e30f;
        sumSquares_ = 0;
        count_ = 0;
    }

    void closeBin()
    {
        if (bin_ < 0 || count_ == 0)
            return;
        if (runFirst_ < 0)
            runFirst_ = bin_;
        const auto clamp = [](float v) { return std::clamp(v, -1.0f, 1.0f); };
        run_.push_back(
            LevelBin{clamp(min_), clamp(max_), std::min(1.0f, static_cast<float>(std::sqrt(sumSquares_ / count_)))});
        count_ = 0;
        if (run_.size() >= kRunBins)
            flush();
    }

    const VelmoraDecodeSink* sink_;
    int rate_ = 0;
    long long bin_ = -1;
    float min_ = 0, max_ = 0;
    double sumSquares_ = 0;
    long long count_ = 0;
    std::vector<LevelBin> run_;
    long long runFirst_ = -1;
    long long lastSent_ = -1;
};

int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// How much of an MP4/MOV index is built at open. The full one applies the
// edit lists as the player does, but on a long file it costs most of the
// open (about 70 ms for 2 hours of AAC here); the quick one skips that work
// and is right whenever the edit lists only trim the priming (nearly every
// file), which sameTimeline() checks against a full one.
enum class Index { Full, Quick };

// One opened file: demuxer, decoder and mixer for its first audio stream.
class Source {
public:
    explicit Source(const VelmoraDecodeSink* sink) : sink_(sink) {}
    // Where the bins go and whom to ask whether to stop, from now on.
    void setSink(const VelmoraDecodeSink* sink) { sink_ = sink; }
    ~Source()
    {
        swr_free(&swr_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
        avio_closep(&io_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // VELMORA_DECODE_COMPLETED when the stream is ready to decode.
    int open(const char* path, Index indexing = Index::Full)
    {
        if (!path || path[0] != '/')
            return VELMORA_DECODE_FAILED;
        // A named pipe would block the open past any cancel, and a device
        // never ends: only plain files are media here.
        struct stat info {};
        if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode))
            return VELMORA_DECODE_FAILED;
        // "file:" keeps a colon in the name from being read as a protocol.
        const std::string url = std::string("file:") + path;
        const AVIOInterruptCB interrupt{&interrupted, this};

        AVDictionary* ioOptions = nullptr;
        av_dict_set(&ioOptions, "protocol_whitelist", "file", 0);
        const int ioResult = avio_open2(&io_, url.c_str(), AVIO_FLAG_READ, &interrupt, &ioOptions);
        av_dict_free(&ioOptions);
        if (ioResult < 0)
            return failed();

        // The demuxer is chosen here and checked before it reads a header
        // (a playlist's header is where it opens the other files).
        const AVInputFormat* input = nullptr;
        const int score = av_probe_input_buffer2(io_, &input, url.c_str(), nullptr, 0, 0);
        if (score < kMinProbeScore || !demuxerAllowed(input))
            return VELMORA_DECODE_FAILED;

        format_ = avformat_alloc_context();
        if (!format_)
            return VELMORA_DECODE_FAILED;
        format_->pb = io_;
        format_->interrupt_callback = interrupt;
        // No demuxer that is let through needs a second file; should one
        // ask for it anyway (a reference inside a container), it is refused.
        format_->io_open = &refuseNestedOpen;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        quick_ = indexing == Index::Quick && std::strncmp(input->name, "mov,", 4) == 0;
        if (quick_)
            av_dict_set(&options, "advanced_editlist", "0", 0);
        const int openResult = avformat_open_input(&format_, url.c_str(), input, &options);
        av_dict_free(&options);
        if (openResult < 0) // avformat_open_input has freed format_
            return failed();
        if (avformat_find_stream_info(format_, nullptr) < 0)
            return failed();

        const int index = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index == AVERROR_STREAM_NOT_FOUND)
            return VELMORA_DECODE_NO_AUDIO;
        if (index < 0)
            return failed();
        stream_ = format_->streams[index];
        const AVCodec* decoder = avcodec_find_decoder(stream_->codecpar->codec_id);
        if (!decoder)
            return VELMORA_DECODE_FAILED;
        codec_ = avcodec_alloc_context3(decoder);
        if (!codec_ || avcodec_parameters_to_context(codec_, stream_->codecpar) < 0)
            return VELMORA_DECODE_FAILED;
        codec_->pkt_timebase = stream_->time_base;
        // Audio decoders gain little from threads, and the demuxer runs here too.
        codec_->thread_count = 1;
        if (avcodec_open2(codec_, decoder, nullptr) < 0)
            return failed();
        for (unsigned i = 0; i < format_->nb_streams; ++i)
            if (static_cast<int>(i) != index)
                format_->streams[i]->discard = AVDISCARD_ALL;

        origin_ = computeOrigin();
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!frame_ || !packet_)
            return VELMORA_DECODE_FAILED;
        return VELMORA_DECODE_COMPLETED;
    }

    double duration() const
    {
        if (format_->duration > 0)
            return static_cast<double>(format_->duration) / AV_TIME_BASE;
        if (stream_->duration > 0)
            return static_cast<double>(stream_->duration) * av_q2d(stream_->time_base);
        return 0;
    }

    // The player's clock starts at the container's start time (the earliest
    // stream's), so a sound track that starts later than the picture keeps
    // its distance from 0, while a start offset or encoder priming common to
    // the file is taken off.
    long long computeOrigin() const
    {
        if (format_->start_time != AV_NOPTS_VALUE)
            return av_rescale_q(format_->start_time, AV_TIME_BASE_Q, stream_->time_base);
        if (stream_->start_time != AV_NOPTS_VALUE)
            return stream_->start_time;
        return 0;
    }

    bool quick() const { return quick_; }

    // Whether both place every packet of the audio stream at the same time.
    bool sameTimeline(const Source& other) const
    {
        const AVStream* a = stream_;
        const AVStream* b = other.stream_;
        if (a->index != b->index || av_cmp_q(a->time_base, b->time_base) != 0 || origin_ != other.origin_)
            return false;
        const int n = avformat_index_get_entries_count(a);
        if (n != avformat_index_get_entries_count(b))
            return false;
        for (int i = 0; i < n; ++i) {
            const AVIndexEntry* x = avformat_index_get_entry(const_cast<AVStream*>(a), i);
            const AVIndexEntry* y = avformat_index_get_entry(const_cast<AVStream*>(b), i);
            if (x->timestamp != y->timestamp || x->pos != y->pos || x->size != y->size ||
                (x->flags & AVINDEX_KEYFRAME) != (y->flags & AVINDEX_KEYFRAME))
                return false;
        }
        return true;
    }

    // Called by run() after every frame; a result other than
    // VELMORA_DECODE_COMPLETED ends the run with it.
    void setPoll(std::function<int()> poll) { poll_ = std::move(poll); }

    bool seek(double seconds)
    {
        const long long target = origin_ + static_cast<long long>(seconds / av_q2d(stream_->time_base));
        if (av_seek_frame(format_, stream_->index, target, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(codec_);
        expected_ = -1;
        return true;
    }

    // Decodes until the end, or until `stopBin` is complete (when >= 0).
    // The first `skipFrames` frames are dropped. Progress counts the seconds
    // from `fromBin` on top of `doneSeconds` already done, out of `total`.
    int run(BinWriter& out, long long stopBin, int skipFrames, double total, double doneSeconds, long long fromBin)
    {
        bool draining = false;
        while (!draining) {
            if (sink_->cancelled(sink_->context))
                return VELMORA_DECODE_CANCELLED;
            if (av_read_frame(format_, packet_) < 0) {
                if (sink_->cancelled(sink_->context))
                    return VELMORA_DECODE_CANCELLED;
                draining = true;
                avcodec_send_packet(codec_, nullptr);
            } else {
                // A damaged packet is refused here; the next one decodes.
                if (packet_->stream_index == stream_->index)
                    avcodec_send_packet(codec_, packet_);
                av_packet_unref(packet_);
            }
            while (avcodec_receive_frame(codec_, frame_) == 0) {
                ++frames_;
                const bool keep = skipFrames <= 0;
                if (!keep)
                    --skipFrames;
                const bool mixed = !keep || mix(out);
                av_frame_unref(frame_);
                if (!mixed)
                    return VELMORA_DECODE_FAILED;
                if (stopBin >= 0 && out.currentBin() > stopBin) {
                    out.finish(true);
                    return VELMORA_DECODE_COMPLETED;
                }
                if (poll_) {
                    const int polled = poll_();
                    if (polled != VELMORA_DECODE_COMPLETED)
                        return polled;
                }
                reportProgress(out, total, doneSeconds, fromBin);
            }
        }
        out.finish();
        // Not one frame from a stream that claims to be audio: broken.
        return frames_ > 0 ? VELMORA_DECODE_COMPLETED : VELMORA_DECODE_FAILED;
    }

    long long firstBinSent() const { return firstBin_; }

private:
    static int interrupted(void* opaque)
    {
        const VelmoraDecodeSink* sink = static_cast<const Source*>(opaque)->sink_;
        return sink->cancelled(sink->context) ? 1 : 0;
    }

    int failed() { return sink_->cancelled(sink_->context) ? VELMORA_DECODE_CANCELLED : VELMORA_DECODE_FAILED; }

    void reportProgress(const BinWriter& out, double total, double doneSeconds, long long fromBin)
    {
        const long long bin = out.currentBin();
        if (total <= 0 || bin < 0 || std::llabs(bin - lastReported_) < 100)
            return;
        lastReported_ = bin;
        const double covered = std::max(0.0, (bin - fromBin) / 100.0);
        sink_->progress(sink_->context, std::min(1.0, (doneSeconds + covered) / total));
    }

    bool configureMixer(const AVFrame* f)
    {
        AVChannelLayout in{};
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&f->ch_layout) == 0)
            av_channel_layout_default(&in, f->ch_layout.nb_channels);
        else if (av_channel_layout_copy(&in, &f->ch_layout) < 0)
            return false;
        const int channels = in.nb_channels;
        if (channels <= 0) {
            av_channel_layout_uninit(&in);
            return false;
        }
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        swr_free(&swr_);
        int result = swr_alloc_set_opts2(&swr_, &mono, AV_SAMPLE_FMT_FLT, f->sample_rate, &in,
                                         static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (result < 0)
            return false;
        // Every channel counts the same: the mean, so the mix stays in -1..1
        // and a surround file's dialogue (centre) is not drowned by the rest.
        std::vector<double> matrix(channels, 1.0 / channels);
        if (swr_set_matrix(swr_, matrix.data(), channels) < 0 || swr_init(swr_) < 0)
            return false;
        mixRate_ = f->sample_rate;
        mixFormat_ = f->format;
        av_channel_layout_uninit(&mixLayout_);
        av_channel_layout_copy(&mixLayout_, &f->ch_layout);
        return true;
    }

    bool mix(BinWriter& out)
    {
        const AVFrame* f = frame_;
        if (f->sample_rate <= 0 || f->nb_samples <= 0)
            return true;
        if (!swr_ || f->sample_rate != mixRate_ || f->format != mixFormat_ ||
            av_channel_layout_compare(&f->ch_layout, &mixLayout_) != 0) {
            if (!configureMixer(f))
                return false;
            out.setRate(f->sample_rate);
            expected_ = -1;
        }
        if (static_cast<int>(mono_.size()) < f->nb_samples)
            mono_.resize(f->nb_samples);
        uint8_t* dst = reinterpret_cast<uint8_t*>(mono_.data());
        const int n =
            swr_convert(swr_, &dst, f->nb_samples, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (n <= 0)
            return n == 0;

        // Where the frame lies: its own timestamp; a step of under 1 ms from
        // where the previous frame ended is rounding, and is closed.
        long long position = expected_;
        const long long ts = f->best_effort_timestamp;
        if (ts != AV_NOPTS_VALUE) {
            const long long byTime = av_rescale_q(ts - origin_, stream_->time_base, AVRational{1, f->sample_rate});
            if (expected_ < 0 || std::llabs(byTime - expected_) > f->sample_rate / 1000)
                position = byTime;
        } else if (position < 0) {
            position = 0;
        }
        out.add(mono_.data(), n, position);
        if (firstBin_ < 0 && out.currentBin() >= 0)
            firstBin_ = out.currentBin();
        expected_ = position + n;
        return true;
    }

    const VelmoraDecodeSink* sink_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int mixRate_ = 0;
    int mixFormat_ = -1;
    AVChannelLayout mixLayout_{};
    std::vector<float> mono_;
    long long expected_ = -1;
    long long firstBin_ = -1;
    long long lastReported_ = -1000;
    long long frames_ = 0;
    long long origin_ = 0;
    bool quick_ = false;
    std::function<int()> poll_;
};

// Opens a file with the full index on a thread of its own: the first pass
// goes on decoding meanwhile, and a cancel need not wait for the open
// (FFmpeg builds a long MP4's index without asking whether to stop). An
// abandoned open ends by itself and frees what it made.
//
// The thread is detached on purpose and may outlive its decode and the
// program's exit: joining it would mean waiting out the very parse the
// cancel must not wait for. That is safe because it touches nothing but what
// it owns (the shared State, its Source, a read-only file), reports to no
// object of the program, and this module is never unloaded (the loader in
// waveformdecoding.cpp keeps it for the rest of the run), so its code stays
// mapped while the thread runs. A process that ends meanwhile ends it too.
class FullOpen {
public:
    explicit FullOpen(const char* path) : state_(std::make_shared<State>())
    {
        state_->path = path;
        state_->sink.context = state_.get();
        state_->sink.cancelled = [](void* context) { return static_cast<State*>(context)->abandoned ? 1 : 0; };
        std::thread([state = state_] {
            auto source = std::make_unique<Source>(&state->sink);
            const int result = source->open(state->path.c_str(), Index::Full);
            std::unique_ptr<Source> unwanted;
            {
                const std::lock_guard lock(state->mutex);
                state->result = result;
                state->done = true;
                if (state->abandoned)
                    unwanted = std::move(source);
                else
                    state->source = std::move(source);
            }
            state->ready.notify_all();
        }).detach();
    }
    ~FullOpen()
    {
        std::unique_ptr<Source> unwanted;
        const std::lock_guard lock(state_->mutex);
        state_->abandoned = true;
        unwanted = std::move(state_->source);
    }
    FullOpen(const FullOpen&) = delete;
    FullOpen& operator=(const FullOpen&) = delete;

    bool done() const
    {
        const std::lock_guard lock(state_->mutex);
        return state_->done;
    }

    // Waits for the open, asking `sink` whether to stop; the source then
    // reports to `sink`.
    int take(const VelmoraDecodeSink* sink, std::unique_ptr<Source>* source)
    {
        std::unique_lock lock(state_->mutex);
        while (!state_->done) {
            if (sink->cancelled(sink->context))
                return VELMORA_DECODE_CANCELLED;
            state_->ready.wait_for(lock, std::chrono::milliseconds(10));
        }
        // The file opened a moment ago: failing now is as good as failing then.
        if (state_->result != VELMORA_DECODE_COMPLETED)
            return sink->cancelled(sink->context) ? VELMORA_DECODE_CANCELLED : VELMORA_DECODE_FAILED;
        *source = std::move(state_->source);
        (*source)->setSink(sink);
        return VELMORA_DECODE_COMPLETED;
    }

private:
    struct State {
        std::string path;
        VelmoraDecodeSink sink{};
        std::atomic<bool> abandoned{false};
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        int result = VELMORA_DECODE_FAILED;
        std::unique_ptr<Source> source;
    };
    std::shared_ptr<State> state_;
};

} // namespace

extern "C" __attribute__((visibility("default"))) int velmora_decoder_abi(void) { return VELMORA_DECODER_ABI; }

extern "C" __attribute__((visibility("default"))) int velmora_decode_audio(const char* path, double startSeconds,
                                                                           const VelmoraDecodeSink* sink)
{
    if (!sink || !sink->bins || !sink->cancelled || !sink->duration || !sink->progress)
        return VELMORA_DECODE_FAILED;
    // The first pass opens with the quick index: on a long MP4 that is most
    // of the wait for the first bins.
    auto first = std::make_unique<Source>(sink);
    const int opened = first->open(path, Index::Quick);
    if (opened != VELMORA_DECODE_COMPLETED)
        return opened;
    const double total = first->duration();
    if (total > 0)
        sink->duration(sink->context, total);

    // Opened with the full index: checks the quick one, then decodes from 0.
    std::unique_ptr<Source> full;
    std::unique_ptr<FullOpen> opening;
    const auto takeFull = [&] {
        if (!opening)
            opening = std::make_unique<FullOpen>(path);
        const int result = opening->take(sink, &full);
        opening.reset();
        return result;
    };

    // Where the player stands to the end first, then 0 to there; near the
    // start (or at the end) one pass from 0 does it all.
    const double from = std::max(0.0, startSeconds - 0.5);
    const bool split = startSeconds >= 1.0 && (total <= 0 || startSeconds < total - 0.5);
    const bool seeked = split && first->seek(from);
    if (split && !seeked) { // the seek failed half way: start afresh
        first.reset();
        const int reopened = takeFull();
        if (reopened != VELMORA_DECODE_COMPLETED)
            return reopened;
        first = std::move(full);
    }
    // The frame right after a seek may lack its predecessor's overlap (AAC,
    // MP3): it is dropped here and decoded properly by the second pass.
    const int skipFrames = seeked ? 1 : 0;
    const long long fromBin = seeked ? static_cast<long long>(from * 100) : 0;

    // Once the bins the user sees first are out, the full index is built
    // beside the first pass and held against the quick one; the full source
    // then waits for the second pass.
    BinWriter out(sink);
    bool checked = !first->quick();
    const auto check = [&] {
        const int result = takeFull();
        checked = true;
        if (result != VELMORA_DECODE_COMPLETED)
            return result;
        if (!first->sameTimeline(*full))
            return kRedoFirstPass;
        if (!seeked)
            full.reset();
        return static_cast<int>(VELMORA_DECODE_COMPLETED);
    };
    if (!checked)
        first->setPoll([&] {
            if (checked)
                return static_cast<int>(VELMORA_DECODE_COMPLETED);
            if (!opening) {
                if (out.currentBin() > fromBin + kVisibleBins)
                    opening = std::make_unique<FullOpen>(path);
                return static_cast<int>(VELMORA_DECODE_COMPLETED);
            }
            return opening->done() ? check() : static_cast<int>(VELMORA_DECODE_COMPLETED);
        });
    int result = first->run(out, -1, skipFrames, total, 0, fromBin);
    if (result == VELMORA_DECODE_COMPLETED && !checked) // ended before the check
        result = check();
    long long quickLast = -1; // the last bin the quick index sent, when it did not hold
    if (result == kRedoFirstPass) {
        // Edit lists that cut the media: the full index's timeline is the
        // player's. Its bins replace the ones sent.
        out.discard();
        quickLast = out.lastSent();
        out.forgetSent();
        first = std::move(full);
        if (seeked && !first->seek(from))
            return VELMORA_DECODE_FAILED;
        result = first->run(out, -1, skipFrames, total, 0, fromBin);
    }
    if (result != VELMORA_DECODE_COMPLETED)
        return result;

    const long long joint = seeked ? first->firstBinSent() : 0;
    if (joint > 0) {
        // A fresh open rather than a seek to 0: the start of a file is where
        // containers trim the encoder's priming, which a seek may not repeat.
        first.reset();
        if (!full) {
            const int reopened = takeFull();
            if (reopened != VELMORA_DECODE_COMPLETED)
                return reopened;
        }
        result = full->run(out, joint, 0, total, std::max(0.0, total - joint / 100.0), 0);
    }
    if (result != VELMORA_DECODE_COMPLETED)
        return result;
    // What the quick index placed past the end of the player's timeline.
    if (quickLast > out.lastSent())
        out.silence(out.lastSent() + 1, quickLast);
    if (total > 0)
        sink->progress(sink->context, 1.0);
    return result;
}
