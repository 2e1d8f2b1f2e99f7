// The libav* video source: a decode thread fills a small bounded queue of
// RGBA frames, and the sound track (when asked for) goes to the audio sink
// at its positions; the main thread takes the frame for its clock time.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/audio/AudioMixer.h"
#include "engine/files/FileLocation.h"
#include "engine/video/AvOutput.h"
#include "engine/video/IndexedVideo.h"
#include "engine/video/VideoSource.h"

namespace engine::video {
namespace {

// FrameAt hands out a frame once its successor is queued too, so this must be at least 2 or it
// would stall until the end of the stream. It also bounds memory: a 1920 x 1080 picture takes 1920
// * 1080 * 4 = 8294400 bytes.
constexpr size_t kQueueFrames = 3;
using audio::kRate;
constexpr auto kWaitLimit = std::chrono::seconds(10);

// An entry of the package archive read with seeking: stored entries seek in
// place; a compressed one is read whole into memory first.
struct ZipEntryReader {
    zip_t* zip = nullptr;
    zip_file_t* file = nullptr;
    std::vector<uint8_t> memory;
    bool inMemory = false;
    int64_t size = 0;
    int64_t pos = 0;

    // The entry handle belongs to the archive, so it is closed first. zip_discard closes the
    // archive without writing back. Either is null when Open stopped early.
    ~ZipEntryReader() {
        if (file) zip_fclose(file);
        if (zip) zip_discard(zip);
    }
    bool Open(const FileLocation& loc, std::string& error) {
        int code = 0;
        zip = zip_open(loc.path.c_str(), ZIP_RDONLY, &code);
        if (!zip) return error = "cannot open package " + loc.path, false;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip, loc.entry.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return error = "no such entry: " + loc.entry + " in " + loc.path, false;
        size = int64_t(st.size);
        file = zip_fopen_index(zip, st.index, 0);
        if (!file) return error = "cannot read " + loc.entry + ": " + zip_strerror(zip), false;
        // zip_fseek needs uncompressed data, so a compressed entry is unpacked in full here, at
        // the cost of its whole size in memory. A short read is refused, since Read would
        // otherwise serve zeros for the missing tail.
        if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE) {
            memory.resize(size_t(size));
            if (zip_fread(file, memory.data(), memory.size()) != zip_int64_t(memory.size()))
                return error = "cannot read " + loc.entry + ": damaged entry", false;
            inMemory = true;
        }
        return true;
    }
    // The AVIO read callback, run on the decode thread. A request past the end is cut short: with
    // size 100, pos 90 and len 64 it gives 10 bytes, and the next call gives AVERROR_EOF.
    static int Read(void* opaque, uint8_t* buf, int len) {
        auto* r = static_cast<ZipEntryReader*>(opaque);
        const int64_t left = r->size - r->pos;
        if (left <= 0) return AVERROR_EOF;
        const int n = int(std::min<int64_t>(len, left));
        if (r->inMemory) {
            std::memcpy(buf, r->memory.data() + r->pos, size_t(n));
        } else {
            const zip_int64_t got = zip_fread(r->file, buf, zip_uint64_t(n));
            if (got <= 0) return AVERROR_EOF;
            r->pos += got;
            return int(got);
        }
        r->pos += n;
        return n;
    }
    // The AVIO seek callback. AVSEEK_SIZE asks for the length and must not move anything;
    // AVSEEK_FORCE is a flag beside the whence value, so it is masked off. pos changes last, so a
    // refused seek leaves it as it was.
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* r = static_cast<ZipEntryReader*>(opaque);
        if (whence & AVSEEK_SIZE) return r->size;
        int64_t base = 0;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: base = 0; break;
            case SEEK_CUR: base = r->pos; break;
            case SEEK_END: base = r->size; break;
            default: return AVERROR(EINVAL);
        }
        const int64_t to = base + offset;
        if (to < 0 || to > r->size) return AVERROR(EINVAL);
        if (!r->inMemory && zip_fseek(r->file, to, SEEK_SET) != 0) return AVERROR(EIO);
        r->pos = to;
        return to;
    }
};

// Each Open starts one decode thread, which is joined before the next Open, on Close and on
// destruction. mutex_ guards the state both threads share. The caller's side sets stop_ or seekTo_
// and signals cv_; the decode thread notices between packets or on waking from a wait, and signals
// back when a frame, sound, the end or a failure arrives. Reading packets, decoding them and
// converting colours run without the lock.
class AvVideoSource final : public VideoSource {
public:
    ~AvVideoSource() override { Shutdown(); }

    // Shutdown must come before the lock, because the old thread needs mutex_ to finish. The state
    // is reset before the new thread exists, so that thread cannot see leftovers. The sink is kept
    // from one location to the next and just emptied.
    void Open(const std::string& location) override {
        Shutdown();
        std::lock_guard lock(mutex_);
        status_ = Status::Opening;
        error_.clear();
        queue_.clear();
        eof_ = false;
        stop_ = false;
        seekTo_ = -1;
        emitted_ = 0;
        info_ = {};
        parked_ = false;
        audioThrough_ = 0;
        if (sink_) sink_->Clear();
        thread_ = std::thread([this, location] { Run(location); });
    }

    // The thread is joined first, so a late Ready or failure from it cannot overwrite the closed
    // state set here.
    void Close() override {
        Shutdown();
        std::lock_guard lock(mutex_);
        status_ = Status::Failed;
        error_ = "closed";
        queue_.clear();
    }

    // With wait set, blocks until the opening has succeeded or failed, but at most kWaitLimit;
    // after that it can still answer Opening.
    Status Poll(bool wait, VideoInfo& info, std::string& error) override {
        std::unique_lock lock(mutex_);
        if (wait) cv_.wait_for(lock, kWaitLimit, [&] { return status_ != Status::Opening; });
        info = info_;
        error = error_;
        return status_;
    }

    // Finds the frame showing at t. Dropped frames are gone, so going back in time needs Seek. The
    // chosen frame stays at the front, and asking again for the same t gives it again. While a
    // seek is pending, the queue and eof_ are not used for an answer.
    Fetch FrameAt(double t, VideoFrame& frame, std::string& error) override {
        std::unique_lock lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
        for (;;) {
            if (status_ == Status::Failed) {
                error = error_;
                return Fetch::Failed;
            }
            // Drop frames whose successor's time has come too.
            bool dropped = false;
            // With frames at 0.00, 0.04 and 0.08 and t = 0.05, the first is dropped and 0.04
            // stays, as 0.08 is still to come. The 1e-9 lets a t that rounding put just below a
            // frame's time still reach it.
            while (queue_.size() >= 2 && queue_[1].pts <= t + 1e-9) {
                queue_.pop_front();
                dropped = true;
            }
            if (dropped) cv_.notify_all();
            if (!queue_.empty() && seekTo_ < 0) {
                const VideoFrame& f = queue_.front();
                if (f.pts > t + 1e-9) return Fetch::Early;
                const double frameTime = info_.fps > 0 ? 1.0 / info_.fps : 0.0;
                // With a successor queued the front frame is certain, as the loop above left that
                // successor after t. The last frame has none and lasts one frame time instead: at
                // 25 fps, a last frame at 1.96 is given for t below 2.00, then End.
                if (queue_.size() >= 2 || (eof_ && t < f.pts + frameTime - 1e-9)) {
                    frame = f;
                    return Fetch::Frame;
                }
                if (eof_) return Fetch::End;
            } else if (eof_ && seekTo_ < 0) {
                return Fetch::End;
            }
            if (cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
                error = "decoding stalled";
                return Fetch::Failed;
            }
        }
    }

    // Records the request; the decode thread carries it out at the top of its loop, and a second
    // call before that replaces the first. Clearing eof_ keeps FrameAt from answering End for the
    // old position, and the signal frees a decoder waiting for room.
    void Seek(double seconds) override {
        std::lock_guard lock(mutex_);
        seekTo_ = std::max(0.0, seconds);
        queue_.clear();
        eof_ = false;
        // Nothing decoded before the seek reaches the sink after it (pushes
        // check seekTo_ under this lock).
        if (sink_) sink_->Clear();
        audioThrough_ = int64_t(std::llround(seekTo_ * kRate));
        cv_.notify_all();
    }

    // Decode opens a sound track just once, while opening the video, and just when a sink is set
    // by then. Set the sink before Open to get sound.
    void SetAudioSink(std::shared_ptr<audio::SoundStream> sink) override {
        std::lock_guard lock(mutex_);
        sink_ = std::move(sink);
    }

    // Waits until sound is pushed up to this time. It also returns when the decoder is parked on a
    // full queue: the sound may lie behind a frame that the caller itself has to make room for,
    // and waiting on would use up the whole limit.
    void WaitAudio(double seconds) override {
        std::unique_lock lock(mutex_);
        if (!sink_ || !info_.hasAudio || status_ != Status::Ready) return;
        const int64_t target = int64_t(std::llround(seconds * kRate));
        cv_.wait_for(lock, kWaitLimit, [&] {
            // Parked counts only while the decoder cannot have moved on.
            const bool parked = parked_ && queue_.size() >= kQueueFrames && seekTo_ < 0;
            return stop_ || status_ != Status::Ready || eof_ || parked || (seekTo_ < 0 && audioThrough_ >= target);
        });
    }

private:
    // stop_ is set under the lock so that a waiter cannot miss it between testing its condition
    // and going to sleep. The lock is released before the join, since the thread may need it to
    // get out. The join lasts as long as the libav call in progress.
    void Shutdown() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            cv_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }

    void Fail(const std::string& why) {
        std::lock_guard lock(mutex_);
        status_ = Status::Failed;
        error_ = why;
        cv_.notify_all();
    }

    // Waits for room in the queue (or a seek, or the stop); parked while
    // it waits, so the sound's waiter knows nothing more comes until then.
    bool WaitForRoom() {
        std::unique_lock lock(mutex_);
        const auto room = [&] { return stop_ || seekTo_ >= 0 || queue_.size() < kQueueFrames; };
        if (!room()) {
            parked_ = true;
            cv_.notify_all();
            cv_.wait(lock, room);
            parked_ = false;
        }
        return !stop_;
    }

    // The decode thread's body: opens a network address, a plain file or a package entry, then
    // hands it to Decode. zipReader and avio must outlive fmt, which reads through them until it
    // is closed.
    void Run(std::string location) {
        AVFormatContext* fmt = avformat_alloc_context();
        AVIOContext* avio = nullptr;
        ZipEntryReader zipReader;
        std::string why;
        FileLocation loc;
        std::string url = location;
        if (!IsNetworkUrl(location)) {
            if (!ParseFileLocation(location, loc, &why)) {
                avformat_free_context(fmt);
                return Fail(why);
            }
            if (loc.InPackage()) {
                if (!zipReader.Open(loc, why)) {
                    avformat_free_context(fmt);
                    return Fail(why);
                }
                auto* buffer = static_cast<uint8_t*>(av_malloc(64 * 1024));
                // The callbacks get the local zipReader as their opaque pointer, and the 0 makes
                // the context read-only. The bytes come through pb; url then merely gives libav a
                // name to judge the format by.
                avio = avio_alloc_context(buffer, 64 * 1024, 0, &zipReader, &ZipEntryReader::Read, nullptr,
                                          &ZipEntryReader::Seek);
                fmt->pb = avio;
                url = loc.entry;
            } else {
                url = loc.path;
            }
        }
        AVDictionary* opts = nullptr;
        // rw_timeout is in microseconds, so this is 10 seconds. Without it a silent server could
        // hold up the thread, and with it the join in Shutdown.
        if (IsNetworkUrl(location)) av_dict_set(&opts, "rw_timeout", "10000000", 0);
        int rc = avformat_open_input(&fmt, url.c_str(), nullptr, &opts);
        av_dict_free(&opts);
        if (rc < 0) {
            // avformat_open_input frees the context on failure.
            if (avio) av_freep(&avio->buffer), avio_context_free(&avio);
            return Fail("cannot open " + location + ": " + AvError(rc));
        }
        Decode(fmt, location);
        avformat_close_input(&fmt);
        // libav may have replaced the buffer it was given, so the one avio holds now is freed, not
        // the original pointer.
        if (avio) av_freep(&avio->buffer), avio_context_free(&avio);
    }

    void Decode(AVFormatContext* fmt, const std::string& location) {
        int rc = avformat_find_stream_info(fmt, nullptr);
        if (rc < 0) return Fail("cannot read " + location + ": " + AvError(rc));
        const int si = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (si < 0) return Fail(location + ": no video stream");
        AVStream* st = fmt->streams[si];
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) return Fail(location + ": no decoder for its video");
        AVCodecContext* cc = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(cc, st->codecpar);
        cc->thread_count = 1;
        if ((rc = avcodec_open2(cc, codec, nullptr)) < 0) {
            avcodec_free_context(&cc);
            return Fail(location + ": cannot start its decoder: " + AvError(rc));
        }
        // Caps a picture at 8192 * 8192 * 4 = 268435456 bytes of RGBA and keeps an unknown size
        // out of emit's arithmetic.
        if (cc->width <= 0 || cc->height <= 0 || cc->width > 8192 || cc->height > 8192) {
            avcodec_free_context(&cc);
            return Fail(location + ": bad picture size");
        }
        const AVRational rate = av_guess_frame_rate(fmt, st, nullptr);
        const double tb = av_q2d(st->time_base);
        // Times count from the video's own start. With a time base of 1/90000 and a start_time of
        // 126000 that is 1.4 s, which is taken off picture and sound times alike and added back
        // when seeking.
        const double startTime = st->start_time != AV_NOPTS_VALUE ? double(st->start_time) * tb : 0.0;
        Sound sound;
        {
            std::lock_guard lock(mutex_);
            if (sink_) sound.Open(fmt, si);
        }
        {
            std::lock_guard lock(mutex_);
            info_.hasAudio = sound.cc != nullptr;
            info_.width = cc->width;
            info_.height = cc->height;
            info_.fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
            info_.duration = fmt->duration > 0 ? double(fmt->duration) / AV_TIME_BASE
                             : st->duration > 0 ? double(st->duration) * tb
                                                : 0.0;
            status_ = Status::Ready;
            cv_.notify_all();
        }
        AVPacket* pkt = av_packet_alloc();
        AVFrame* av = av_frame_alloc();
        SwsContext* sws = nullptr;
        double dropBefore = -1;
        // Sound goes to the sink at its positions on the video's time.
        auto emitSound = [&](AVFrame* f) {
            std::vector<int16_t> pcm;
            int64_t at = sound.Convert(f, startTime, pcm);
            if (pcm.empty()) return;
            size_t frames = pcm.size() / audio::kChannels;
            {
                // Before the video's start (an encoder's priming) or the seek's target.
                const int64_t from = dropBefore >= 0 ? int64_t(std::llround(dropBefore * kRate)) : 0;
                if (at + int64_t(frames) <= from) return;
                // With from = 48000, at = 47900 and 1024 frames, the first 100 are cut and the
                // other 924 go out at 48000.
                if (at < from) {
                    pcm.erase(pcm.begin(), pcm.begin() + std::ptrdiff_t((from - at) * audio::kChannels));
                    frames -= size_t(from - at);
                    at = from;
                }
            }
            std::lock_guard lock(mutex_);
            if (seekTo_ >= 0 || stop_) return;  // a seek came meanwhile: this sound is stale
            sink_->Push(at, pcm.data(), frames);
            audioThrough_ = std::max(audioThrough_, at + int64_t(frames));
            cv_.notify_all();
        };
        // A null packet drains the decoder at the end. A drained decoder takes no more packets
        // until it is reset, which Sound::Flush does by opening a new one.
        auto decodeSound = [&](const AVPacket* p) {
            if (!sound.cc || avcodec_send_packet(sound.cc, p) < 0) return;
            while (avcodec_receive_frame(sound.cc, sound.frame) == 0) {
                emitSound(sound.frame);
                av_frame_unref(sound.frame);
            }
        };
        // Converts one picture to RGBA and queues it. True also covers a frame that was skipped or
        // went stale; false means a stop or no converter, and ends the current run of frames.
        auto emit = [&](AVFrame* f) -> bool {
            const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
            const double pts = ts != AV_NOPTS_VALUE ? double(ts) * tb - startTime : 0.0;
            // Decoding restarts ahead of a seek's target, so earlier pictures are dropped, with
            // half a frame's leeway: at 25 fps and a target of 1.00, 0.96 + 0.02 falls short and
            // goes, while 1.00 stays. info_ needs no lock here, as no other thread writes it
            // during the run.
            if (dropBefore >= 0 && pts + 0.5 / info_.fps < dropBefore) return true;
            if (f->width != info_.width || f->height != info_.height) return true;  // a size change mid-stream is skipped
            sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                       AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!sws) return false;
            auto rgba = std::make_shared<std::vector<uint8_t>>(size_t(f->width) * size_t(f->height) * 4);
            uint8_t* dst[4] = {rgba->data(), nullptr, nullptr, nullptr};
            int dstStride[4] = {f->width * 4, 0, 0, 0};
            sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dstStride);
            // The lock is free between this wait and the push below. The room stays, as no other
            // thread adds frames, but a seek can slip in, hence the second look at seekTo_.
            if (!WaitForRoom()) return false;
            std::lock_guard lock(mutex_);
            if (seekTo_ >= 0) return true;  // a seek came meanwhile: this frame is stale
            queue_.push_back({rgba, f->width, f->height, pts, std::llround(pts * info_.fps)});
            ++emitted_;
            cv_.notify_all();
            return true;
        };
        for (;;) {
            double seek = -1;
            {
                // Takes the request and clears it in one step, so a Seek made from here on counts
                // as a new one for the next round.
                std::lock_guard lock(mutex_);
                if (stop_) break;
                if (seekTo_ >= 0) {
                    seek = seekTo_;
                    seekTo_ = -1;
                }
            }
            if (seek >= 0) {
                // Aims for a key frame at or before the target, as decoding cannot start in
                // between; dropBefore then discards the lead-in. The division gives stream units:
                // a seek to 2.0 with a start of 1.4 and a time base of 1/90000 asks for 306000.
                av_seek_frame(fmt, si, int64_t((seek + startTime) / tb), AVSEEK_FLAG_BACKWARD);
                // Also ends the drained state that the end of the stream leaves the decoder in;
                // without this it would refuse the packets after a seek.
                avcodec_flush_buffers(cc);
                sound.Flush();
                dropBefore = seek;
            }
            rc = av_read_frame(fmt, pkt);
            if (rc < 0) {
                // The end: drain the decoders.
                avcodec_send_packet(cc, nullptr);
                while (avcodec_receive_frame(cc, av) == 0) {
                    if (!emit(av)) break;
                    av_frame_unref(av);
                }
                decodeSound(nullptr);
                std::unique_lock lock(mutex_);
                // A stream that never gave a picture is broken, not short.
                if (emitted_ == 0 && !stop_) {
                    // emitted_ counts from Open, not from the last seek, so a seek past the end
                    // after pictures have been queued gives End, not a failure.
                    status_ = Status::Failed;
                    error_ = location + ": no picture decoded" + (rc != AVERROR_EOF ? " (" + AvError(rc) + ")" : "");
                }
                // The thread stays alive at the end so that a later Seek can go on without
                // reopening; eof_ is withdrawn before decoding resumes.
                eof_ = true;
                cv_.notify_all();
                // Wait for a seek (which starts over) or the stop.
                cv_.wait(lock, [&] { return stop_ || seekTo_ >= 0; });
                if (stop_) break;
                eof_ = false;
                continue;
            }
            if (pkt->stream_index == si) {
                if (avcodec_send_packet(cc, pkt) == 0) {
                    while (avcodec_receive_frame(cc, av) == 0) {
                        const bool ok = emit(av);
                        av_frame_unref(av);
                        if (!ok) break;
                    }
                }
            } else if (pkt->stream_index == sound.index) {
                decodeSound(pkt);
            }
            av_packet_unref(pkt);
        }
        sws_freeContext(sws);
        av_frame_free(&av);
        av_packet_free(&pkt);
        avcodec_free_context(&cc);
    }

    // The sound track's decoder and its conversion to the mixer's format;
    // decode thread only.
    struct Sound {
        // Stays -1 unless a track was opened, so no packet matches it.
        int index = -1;
        AVStream* stream = nullptr;
        AVCodecContext* cc = nullptr;
        SwrContext* swr = nullptr;
        AVFrame* frame = nullptr;
        double tb = 0;
        int64_t next = -1;  // where the last block ended, for a seamless run
        float* floats = nullptr;  // the resampler's output
        int floatsCap = 0;
        ~Sound() {
            av_freep(&floats);
            swr_free(&swr);
            av_frame_free(&frame);
            avcodec_free_context(&cc);
        }
        // A sound track we cannot decode is left out; the picture still plays.
        void Open(AVFormatContext* fmt, int videoIndex) {
            const int ai = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
            if (ai < 0) return;
            stream = fmt->streams[ai];
            if (!Start()) return;
            frame = av_frame_alloc();
            index = ai;
            tb = av_q2d(stream->time_base);
        }
        // Opens decoder and resampler together: on success cc and swr are both set, on failure
        // both are null. That is why testing cc alone is enough elsewhere.
        bool Start() {
            const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
            if (!codec) return false;
            cc = avcodec_alloc_context3(codec);
            avcodec_parameters_to_context(cc, stream->codecpar);
            cc->thread_count = 1;
            AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
            if (avcodec_open2(cc, codec, nullptr) < 0 || cc->sample_rate <= 0 || cc->sample_rate > 384000 ||
                cc->ch_layout.nb_channels <= 0 ||
                swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_FLT, kRate, &cc->ch_layout, cc->sample_fmt,
                                    cc->sample_rate, 0, nullptr) < 0 ||
                swr_init(swr) < 0) {
                swr_free(&swr);
                avcodec_free_context(&cc);
                return false;
            }
            return true;
        }
        // After a seek the decoder starts afresh: a flushed one keeps some
        // state of what it decoded before (window shapes), and how far that
        // got depends on timing, which must not reach the samples.
        void Flush() {
            if (!cc) return;
            swr_free(&swr);
            avcodec_free_context(&cc);
            Start();
            next = -1;
        }
        // The frame in the mixer's format and the position it starts at.
        // The resampler writes floats into a buffer aligned for its widest
        // vector code and we round to 16 bits ourselves, so the samples
        // never depend on where a buffer happens to lie.
        int64_t Convert(AVFrame* f, double startTime, std::vector<int16_t>& pcm) {
            // Wherever nothing can be produced, pcm stays empty; emitSound goes by that, not by
            // the 0 returned. The resampler is set up for one rate, so a frame at another is left
            // out.
            if (f->sample_rate != cc->sample_rate || f->nb_samples <= 0) return 0;
            const int cap = swr_get_out_samples(swr, f->nb_samples);
            if (cap <= 0) return 0;
            if (cap > floatsCap) {
                av_freep(&floats);
                floats = static_cast<float*>(av_malloc(size_t(cap) * audio::kChannels * sizeof(float)));
                floatsCap = floats ? cap : 0;
                if (!floats) return 0;
            }
            uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(floats)};
            const int n = swr_convert(swr, dst, cap, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
            if (n <= 0) return 0;
            pcm.resize(size_t(n) * audio::kChannels);
            // 0.5 becomes 16384; a full 1.0 would give 32768, one more than int16_t holds, and is
            // clamped to 32767.
            for (size_t i = 0; i < pcm.size(); ++i)
                pcm[i] = int16_t(std::lrint(std::clamp(floats[i] * 32768.0f, -32768.0f, 32767.0f)));
            const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
            const bool timed = ts != AV_NOPTS_VALUE;
            // The start in sample frames at kRate. The tolerance below is kRate / 50, or 20 ms: at
            // a rate of 48000, a block timed 48010 after one that ended at 48000 is placed at
            // 48000, while one 960 or more away keeps its own time.
            int64_t at = timed ? int64_t(std::llround((double(ts) * tb - startTime) * kRate)) : 0;
            // Blocks that follow on within a few milliseconds join seamlessly.
            if (next >= 0 && (!timed || std::llabs(at - next) < kRate / 50)) at = next;
            next = at + n;
            return at;
        }
    };

    std::mutex mutex_;
    // Callers and the decode thread wait on this for different things, so it is signalled with
    // notify_all.
    std::condition_variable cv_;
    std::thread thread_;
    Status status_ = Status::Opening;
    std::string error_;
    VideoInfo info_;
    std::deque<VideoFrame> queue_;
    bool eof_ = false;
    bool stop_ = false;
    double seekTo_ = -1;
    int64_t emitted_ = 0;
    std::shared_ptr<audio::SoundStream> sink_;
    bool parked_ = false;        // the decoder waits for room in the queue
    int64_t audioThrough_ = 0;   // sound pushed through this position
};

}  // namespace

std::unique_ptr<VideoSource> MakeAvVideoSource() {
    QuietLibav();
    return std::make_unique<AvVideoSource>();
}

}  // namespace engine::video
