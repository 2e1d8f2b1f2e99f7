/*
 * Wraps the libav steps shared by media writers: opening a sound encoder, allocating its frames,
 * draining its packets and finishing the file. A writer calls WritePackets after sending frames,
 * and again after the flush, to empty the encoder. FinishOutput comes last and frees the container
 * context, but leaves the encoder, frames and packet to the caller.
 */
#include "engine/video/AvOutput.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cstdio>

#include "engine/audio/Synth.h"

namespace engine::video {

std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

int OpenSoundEncoder(AVFormatContext* oc, AVCodecContext* cc, const AVCodec* codec, AVSampleFormat format) {
    cc->sample_rate = audio::kRate;
    av_channel_layout_default(&cc->ch_layout, audio::kChannels);
    cc->sample_fmt = format;
    cc->bit_rate = 128000;
    // One tick is one sample, so timestamps count samples.
    cc->time_base = {1, audio::kRate};
    // Must be set before the encoder opens, as it then puts its headers in extradata for the
    // container.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) cc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return avcodec_open2(cc, codec, nullptr);
}

bool PrepareSoundFrame(AVFrame* frame, const AVCodecContext* cc, int samples) {
    frame->format = cc->sample_fmt;
    frame->nb_samples = samples;
    av_channel_layout_copy(&frame->ch_layout, &cc->ch_layout);
    frame->sample_rate = cc->sample_rate;
    // Sizes the buffers from the format, sample count and layout, so those are set first.
    return av_frame_get_buffer(frame, 0) >= 0;
}

bool WritePackets(AVFormatContext* oc, AVCodecContext* cc, AVStream* st, AVPacket* pkt, std::string& why,
                  const char* failed, bool countLast) {
    for (;;) {
        const int r = avcodec_receive_packet(cc, pkt);
        // EAGAIN means the encoder wants more input, EOF that it is fully drained; both end the
        // loop normally.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return why = failed ? failed : AvError(r), false;
        if (countLast && pkt->duration <= 0) pkt->duration = 1;
        // From encoder to stream ticks: 1024 at 1/48000 becomes 21 at 1/1000.
        av_packet_rescale_ts(pkt, cc->time_base, st->time_base);
        pkt->stream_index = st->index;
        if (av_interleaved_write_frame(oc, pkt) < 0) return why = "write failed", false;
    }
}

bool FinishOutput(AVFormatContext* oc, bool ok, const std::string& temp, const std::string& path, std::string why,
                  std::string* error) {
    // Closing flushes buffered bytes, so it precedes the rename.
    if (oc->pb) avio_closep(&oc->pb);
    avformat_free_context(oc);
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false, why = "cannot rename into " + path;
    if (!ok) {
        std::remove(temp.c_str());
        if (error) *error = path + ": " + why;
    }
    return ok;
}

}  // namespace engine::video
