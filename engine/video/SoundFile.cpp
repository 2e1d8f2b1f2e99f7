/*
 * Writes a sound buffer in the format its extension names. WAV is encoded in memory and written at
 * once; the other formats are cut into encoder-sized blocks, converted to the encoder's sample
 * layout and muxed into a temporary file. The first failure leaves its reason in why and jumps to
 * the shared cleanup, after which FinishOutput receives the result and both paths.
 */
#include "engine/video/SoundFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "engine/audio/Synth.h"
#include "engine/files/AtomicFile.h"
#include "engine/video/AvOutput.h"
#include "engine/video/IndexedVideo.h"

namespace engine::video {
namespace {

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Only the text after the last dot counts: "a.b.MP3" gives "mp3", and a path without a dot gives
// an empty string.
std::string Extension(const std::string& path) {
    const size_t dot = path.rfind('.');
    std::string e = dot == std::string::npos ? "" : path.substr(dot + 1);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

}  // namespace

bool WriteSoundFile(const std::string& path, const audio::SoundBuffer& sound, std::string* error) {
    QuietLibav();
    const std::string ext = Extension(path);
    if (ext == "wav") return WriteFileAtomic(path, audio::EncodeWav(sound), error);
    const char* encoder = ext == "mp3" ? "libmp3lame" : ext == "ogg" ? "libvorbis" : nullptr;
    if (!encoder) return Fail(error, path + ": write .wav, .mp3 or .ogg");
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (!codec) return Fail(error, std::string("no encoder ") + encoder);
    // The process id keeps two processes writing the same path from sharing a temporary file.
    const std::string temp = path + ".part" + std::to_string(::getpid());
    AVFormatContext* oc = nullptr;
    // The container is guessed from the final path, since the temporary name ends in .part and a
    // number.
    if (avformat_alloc_output_context2(&oc, nullptr, nullptr, path.c_str()) < 0 || !oc)
        return Fail(error, "no container for " + path);
    AVCodecContext* cc = avcodec_alloc_context3(codec);
    AVStream* st = avformat_new_stream(oc, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    std::string why;
    auto drain = [&] { return WritePackets(oc, cc, st, pkt, why, "encoding failed", false); };
    bool ok = false;
    // Runs once; break serves as the jump to the cleanup below, so each failure frees the same
    // objects.
    do {
        if (OpenSoundEncoder(oc, cc, codec, codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16P) < 0) {
            why = std::string("cannot start ") + encoder;
            break;
        }
        avcodec_parameters_from_context(st->codecpar, cc);
        st->time_base = cc->time_base;
        if (avio_open(&oc->pb, temp.c_str(), AVIO_FLAG_WRITE) < 0) { why = "cannot write " + temp; break; }
        if (avformat_write_header(oc, nullptr) < 0) { why = "cannot write the header"; break; }
        // An encoder with frame_size 0 takes blocks of varying length, so a size is chosen here.
        // With 1152, a sound of 3000 frames is sent as 1152, 1152 and 696.
        const int per = cc->frame_size > 0 ? cc->frame_size : 1152;
        if (!PrepareSoundFrame(frame, cc, per)) { why = "out of memory"; break; }
        const size_t total = sound.frames();
        bool good = true;
        for (size_t at = 0; good && at < total; at += size_t(per)) {
            // The encoder may still hold a reference to the previous block's buffers.
            av_frame_make_writable(frame);
            const size_t n = std::min(total - at, size_t(per));
            frame->nb_samples = int(n);
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < audio::kChannels; ++c) {
                    // The source interleaves its channels; planar formats want one array per
                    // channel. Full scale is kept: 16384 becomes 0.5 as float, or moves to the
                    // upper 16 bits as a 32-bit sample.
                    const int16_t s = sound.samples[(at + i) * audio::kChannels + size_t(c)];
                    switch (cc->sample_fmt) {
                        case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(frame->data[c])[i] = float(s) / 32768.0f; break;
                        case AV_SAMPLE_FMT_S16P: reinterpret_cast<int16_t*>(frame->data[c])[i] = s; break;
                        case AV_SAMPLE_FMT_S32P: reinterpret_cast<int32_t*>(frame->data[c])[i] = int32_t(s) << 16; break;
                        case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(frame->data[0])[i * 2 + size_t(c)] = s; break;
                        default: good = false;
                    }
                }
            frame->pts = int64_t(at);
            good = good && avcodec_send_frame(cc, frame) >= 0 && drain();
        }
        if (!good) { if (why.empty()) why = "encoding failed"; break; }
        // A null frame starts the flush: the encoder gives up the packets it held back, which must
        // be written before the trailer.
        avcodec_send_frame(cc, nullptr);
        if (!drain()) break;
        if (av_write_trailer(oc) < 0) { why = "cannot finish the file"; break; }
        ok = true;
    } while (false);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&cc);
    return FinishOutput(oc, ok, temp, path, std::move(why), error);
}

}  // namespace engine::video
