// The libav* video source: a decode thread fills a small bounded queue of
// RGBA frames; the main thread takes the frame for its clock time.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}
#include <zip.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/files/FileLocation.h"
#include "engine/video/IndexedVideo.h"
#include "engine/video/VideoSource.h"

namespace engine::video {
namespace {

constexpr size_t kQueueFrames = 3;
constexpr auto kWaitLimit = std::chrono::seconds(10);

std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// An entry of the package archive read with seeking: stored entries seek in
// place; a compressed one is read whole into memory first.
struct ZipEntryReader {
    zip_t* zip = nullptr;
    zip_file_t* file = nullptr;
    std::vector<uint8_t> memory;
    bool inMemory = false;
    int64_t size = 0;
    int64_t pos = 0;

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
        if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE) {
            memory.resize(size_t(size));
            if (zip_fread(file, memory.data(), memory.size()) != zip_int64_t(memory.size()))
                return error = "cannot read " + loc.entry + ": damaged entry", false;
            inMemory = true;
        }
        return true;
    }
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

class AvVideoSource final : public VideoSource {
public:
    ~AvVideoSource() override { Shutdown(); }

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
        thread_ = std::thread([this, location] { Run(location); });
    }

    void Close() override {
        Shutdown();
        std::lock_guard lock(mutex_);
        status_ = Status::Failed;
        error_ = "closed";
        queue_.clear();
    }

    Status Poll(bool wait, VideoInfo& info, std::string& error) override {
        std::unique_lock lock(mutex_);
        if (wait) cv_.wait_for(lock, kWaitLimit, [&] { return status_ != Status::Opening; });
        info = info_;
        error = error_;
        return status_;
    }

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
            while (queue_.size() >= 2 && queue_[1].pts <= t + 1e-9) {
                queue_.pop_front();
                dropped = true;
            }
            if (dropped) cv_.notify_all();
            if (!queue_.empty() && seekTo_ < 0) {
                const VideoFrame& f = queue_.front();
                if (f.pts > t + 1e-9) return Fetch::Early;
                const double frameTime = info_.fps > 0 ? 1.0 / info_.fps : 0.0;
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

    void Seek(double seconds) override {
        std::lock_guard lock(mutex_);
        seekTo_ = std::max(0.0, seconds);
        queue_.clear();
        eof_ = false;
        cv_.notify_all();
    }

private:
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

    // Waits for room in the queue (or a seek, or the stop).
    bool WaitForRoom() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return stop_ || seekTo_ >= 0 || queue_.size() < kQueueFrames; });
        return !stop_;
    }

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
                avio = avio_alloc_context(buffer, 64 * 1024, 0, &zipReader, &ZipEntryReader::Read, nullptr,
                                          &ZipEntryReader::Seek);
                fmt->pb = avio;
                url = loc.entry;
            } else {
                url = loc.path;
            }
        }
        AVDictionary* opts = nullptr;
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
        if (cc->width <= 0 || cc->height <= 0 || cc->width > 8192 || cc->height > 8192) {
            avcodec_free_context(&cc);
            return Fail(location + ": bad picture size");
        }
        const AVRational rate = av_guess_frame_rate(fmt, st, nullptr);
        const double tb = av_q2d(st->time_base);
        {
            std::lock_guard lock(mutex_);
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
        const double startTime = st->start_time != AV_NOPTS_VALUE ? double(st->start_time) * tb : 0.0;
        auto emit = [&](AVFrame* f) -> bool {
            const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
            const double pts = ts != AV_NOPTS_VALUE ? double(ts) * tb - startTime : 0.0;
            if (dropBefore >= 0 && pts + 0.5 / info_.fps < dropBefore) return true;
            if (f->width != info_.width || f->height != info_.height) return true;  // a size change mid-stream is skipped
            sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                       AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!sws) return false;
            auto rgba = std::make_shared<std::vector<uint8_t>>(size_t(f->width) * size_t(f->height) * 4);
            uint8_t* dst[4] = {rgba->data(), nullptr, nullptr, nullptr};
            int dstStride[4] = {f->width * 4, 0, 0, 0};
            sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dstStride);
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
                std::lock_guard lock(mutex_);
                if (stop_) break;
                if (seekTo_ >= 0) {
                    seek = seekTo_;
                    seekTo_ = -1;
                }
            }
            if (seek >= 0) {
                av_seek_frame(fmt, si, int64_t((seek + startTime) / tb), AVSEEK_FLAG_BACKWARD);
                avcodec_flush_buffers(cc);
                dropBefore = seek;
            }
            rc = av_read_frame(fmt, pkt);
            if (rc < 0) {
                // The end: drain the decoder.
                avcodec_send_packet(cc, nullptr);
                while (avcodec_receive_frame(cc, av) == 0) {
                    if (!emit(av)) break;
                    av_frame_unref(av);
                }
                std::unique_lock lock(mutex_);
                // A stream that never gave a picture is broken, not short.
                if (emitted_ == 0 && !stop_) {
                    status_ = Status::Failed;
                    error_ = location + ": no picture decoded" + (rc != AVERROR_EOF ? " (" + AvError(rc) + ")" : "");
                }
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
            }
            av_packet_unref(pkt);
        }
        sws_freeContext(sws);
        av_frame_free(&av);
        av_packet_free(&pkt);
        avcodec_free_context(&cc);
    }

    std::mutex mutex_;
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
};

}  // namespace

std::unique_ptr<VideoSource> MakeAvVideoSource() {
    QuietLibav();
    return std::make_unique<AvVideoSource>();
}

}  // namespace engine::video
