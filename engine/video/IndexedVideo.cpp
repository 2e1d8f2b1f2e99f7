/*
 * Draws pictures that carry their own frame number, reads the number back from pixels, and encodes
 * a run of such pictures, with optional sound, into a video file. The upper half of a picture
 * holds black or white cells, one per bit; the lower half is colour that changes with the number.
 * IndexedFramePixels and ReadFrameIndex share no data and must agree on the cell layout.
 * WriteIndexedVideo encodes into a temporary file and leaves the outcome to FinishOutput.
 */
#include "engine/video/IndexedVideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <unistd.h>

#include "engine/video/AvOutput.h"

namespace engine::video {
namespace {

// 8 * 2 = 16 cells, so numbers from 0 to 65535 can be read back; higher bits are not drawn.
constexpr int kCols = 8, kRows = 2;

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

}  // namespace

std::vector<uint8_t> IndexedFramePixels(int width, int height, int64_t index) {
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    const int band = height / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 4];
            if (y < band) {
                // In a 64 x 32 picture band is 16, so the pixel x = 20, y = 9 lies in row 9 * 2 /
                // 16 = 1 and column 20 * 8 / 64 = 2, which is bit 10.
                const int bit = (y * kRows / band) * kCols + x * kCols / width;
                const uint8_t v = (index >> bit) & 1 ? 255 : 0;
                p[0] = p[1] = p[2] = v;
            } else {
                p[0] = uint8_t(index * 7);
                p[1] = uint8_t(x * 255 / std::max(1, width - 1));
                p[2] = uint8_t(255 - index * 3);
            }
            p[3] = 255;
        }
    return px;
}

int64_t ReadFrameIndex(const uint8_t* rgba, int width, int height, int stride) {
    const int band = height / 2;
    int64_t index = 0;
    for (int bit = 0; bit < kCols * kRows; ++bit) {
        // Samples the middle of the cell, away from edges that compression blurs. For bit 10 of a
        // 64 x 32 picture that is x = 16 + 4 = 20 and y = 8 + 4 = 12.
        const int cx = (bit % kCols) * width / kCols + width / (2 * kCols);
        const int cy = (bit / kCols) * band / kRows + band / (2 * kRows);
        const uint8_t* p = rgba + size_t(cy) * size_t(stride) + size_t(cx) * 4;
        const int lum = (p[0] + p[1] + p[2]) / 3;
        // Above 170 is a 1 and up to 85 a 0. A grey in between makes the whole read fail with -1
        // rather than give a wrong number.
        if (lum > 170) index |= int64_t(1) << bit;
        else if (lum > 85) return -1;
    }
    return index;
}

void QuietLibav() {
    // Failures come back as results and reach our log; libav's own chatter
    // (encoder statistics, probe warnings) stays out of it.
    static const bool once = [] {
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)once;
}

bool WriteIndexedVideo(const std::string& path, const IndexedVideoSpec& spec, std::string* error) {
    QuietLibav();
    // The sizes must be even because YUV420P halves the colour planes both ways; 16 x 16 still
    // leaves cells 2 pixels wide and 4 high.
    if (spec.width < 16 || spec.height < 16 || spec.width % 2 || spec.height % 2 || spec.fps < 1 || spec.frames < 1)
        return Fail(error, "bad video size, rate or length");
    const AVCodec* codec = avcodec_find_encoder_by_name(spec.codec.c_str());
    if (!codec) return Fail(error, "no encoder " + spec.codec);
    const std::string temp = path + ".part" + std::to_string(::getpid());
    AVFormatContext* oc = nullptr;
    // The container is chosen by the extension of the final path, as the temporary name ends in
    // .part and a process id.
    int rc = avformat_alloc_output_context2(&oc, nullptr, nullptr, path.c_str());
    if (rc < 0 || !oc) return Fail(error, "no container for " + path + ": " + AvError(rc));
    AVCodecContext* cc = avcodec_alloc_context3(codec);
    AVStream* st = avformat_new_stream(oc, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    SwsContext* sws = nullptr;
    // The sound track, when there is one.
    AVCodecContext* ac = nullptr;
    AVStream* ast = nullptr;
    AVFrame* aframe = nullptr;
    size_t soundAt = 0;  // frames of the sound encoded so far
    std::string why;
    auto drainOf = [&](AVCodecContext* c, AVStream* s) { return WritePackets(oc, c, s, pkt, why, nullptr, true); };
    auto drain = [&] { return drainOf(cc, st); };
    // Encodes the sound up to frame `until` (planar float, AAC's format).
    auto encodeSound = [&](size_t until) -> bool {
        if (!ac) return true;
        const audio::SoundBuffer& snd = *spec.sound;
        until = std::min(until, snd.frames());
        while (soundAt < until) {
            const size_t n = std::min(until - soundAt, size_t(ac->frame_size));
            // The encoder takes full blocks except at the very end. With blocks of 1024 and until
            // = 1920, one block goes out and the other 896 frames wait for the next call.
            if (n < size_t(ac->frame_size) && until < snd.frames()) break;  // whole frames until the last
            // The encoder may still hold a reference to the last block's data, which must not be
            // overwritten.
            if (av_frame_make_writable(aframe) < 0) return why = "out of memory", false;
            aframe->nb_samples = int(n);
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < audio::kChannels; ++c)
                    reinterpret_cast<float*>(aframe->data[c])[i] =
                        float(snd.samples[(soundAt + i) * audio::kChannels + size_t(c)]) / 32768.0f;
            aframe->pts = int64_t(soundAt);
            if (avcodec_send_frame(ac, aframe) < 0) return why = "sound encoding failed", false;
            if (!drainOf(ac, ast)) return false;
            soundAt += n;
        }
        return true;
    };
    bool ok = false;
    // A loop that runs once, so that a break from any step reaches the shared cleanup below with
    // the reason in why.
    do {
        cc->width = spec.width;
        cc->height = spec.height;
        cc->time_base = {1, spec.fps};
        cc->framerate = {spec.fps, 1};
        cc->pix_fmt = AV_PIX_FMT_YUV420P;
        // A key frame at least once a second keeps the lead-in after a seek short.
        cc->gop_size = spec.fps;
        cc->max_b_frames = 0;
        cc->thread_count = 1;
        // Near-lossless: the index cells must survive.
        if (spec.codec == "libx264") {
            av_opt_set(cc->priv_data, "preset", "veryfast", 0);
            av_opt_set(cc->priv_data, "crf", "12", 0);
        } else {
            cc->flags |= AV_CODEC_FLAG_QSCALE;
            cc->global_quality = FF_QP2LAMBDA * 2;
        }
        // Must be set before avcodec_open2, which is when the encoder decides where its headers
        // go.
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) cc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((rc = avcodec_open2(cc, codec, nullptr)) < 0) { why = "cannot start " + spec.codec + ": " + AvError(rc); break; }
        // Copied after opening, since the encoder's extra data exists only then. Both streams must
        // be complete before avformat_write_header.
        avcodec_parameters_from_context(st->codecpar, cc);
        st->time_base = cc->time_base;
        if (spec.sound && spec.sound->frames() > 0) {
            const AVCodec* aac = avcodec_find_encoder_by_name("aac");
            if (!aac) { why = "no encoder aac"; break; }
            ac = avcodec_alloc_context3(aac);
            if ((rc = OpenSoundEncoder(oc, ac, aac, AV_SAMPLE_FMT_FLTP)) < 0) { why = "cannot start aac: " + AvError(rc); break; }
            ast = avformat_new_stream(oc, nullptr);
            avcodec_parameters_from_context(ast->codecpar, ac);
            ast->time_base = ac->time_base;
            aframe = av_frame_alloc();
            if (!PrepareSoundFrame(aframe, ac, ac->frame_size)) { why = "out of memory"; break; }
        }
        if ((rc = avio_open(&oc->pb, temp.c_str(), AVIO_FLAG_WRITE)) < 0) { why = "cannot write " + temp + ": " + AvError(rc); break; }
        if ((rc = avformat_write_header(oc, nullptr)) < 0) { why = AvError(rc); break; }
        frame->format = cc->pix_fmt;
        frame->width = cc->width;
        frame->height = cc->height;
        if (av_frame_get_buffer(frame, 0) < 0) { why = "out of memory"; break; }
        sws = sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGBA, spec.width, spec.height, AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR, nullptr, nullptr, nullptr);
        bool good = sws != nullptr;
        for (int i = 0; good && i < spec.frames; ++i) {
            const auto px = IndexedFramePixels(spec.width, spec.height, i);
            const uint8_t* src[4] = {px.data(), nullptr, nullptr, nullptr};
            const int srcStride[4] = {spec.width * 4, 0, 0, 0};
            av_frame_make_writable(frame);
            sws_scale(sws, src, srcStride, 0, spec.height, frame->data, frame->linesize);
            frame->pts = i;
            // Sound follows each picture up to that picture's end, so the two tracks lie
            // interleaved in the file and a reader needs little buffering.
            good = avcodec_send_frame(cc, frame) >= 0 && drain() &&
                   encodeSound(size_t(i + 1) * size_t(audio::kRate) / size_t(spec.fps));
        }
        if (!good) { if (why.empty()) why = "encoding failed"; break; }
        // A null frame makes the encoder give up what it still holds. Both encoders must be
        // drained before the trailer is written.
        avcodec_send_frame(cc, nullptr);
        if (!drain()) break;
        if (ac) {
            if (!encodeSound(spec.sound->frames())) break;
            avcodec_send_frame(ac, nullptr);
            if (!drainOf(ac, ast)) break;
        }
        if (av_write_trailer(oc) < 0) { why = "cannot finish the file"; break; }
        ok = true;
    } while (false);
    sws_freeContext(sws);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    av_frame_free(&aframe);
    avcodec_free_context(&ac);
    avcodec_free_context(&cc);
    // Success and failure alike end here once the encoder is set up; the codec contexts are
    // already freed, while oc is passed on.
    return FinishOutput(oc, ok, temp, path, std::move(why), error);
}

}  // namespace engine::video
