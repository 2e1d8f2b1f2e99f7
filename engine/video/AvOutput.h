#pragma once
// What the writers of our own media files (the indexed test videos, the
// sound files) share on top of libav: the sound encoder's settings, the
// packets of an encoder written to its stream, and the end of a write
// (the file closed, then renamed into place, or removed on failure).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>

namespace engine::video {

// libav's text for an error code.
std::string AvError(int code);

// Sets up `cc` as a sound encoder at the mixer's rate and channels, 128
// kbit/s, in `format`, for the container of `oc`, and opens it; libav's
// result (negative on failure).
int OpenSoundEncoder(AVFormatContext* oc, AVCodecContext* cc, const AVCodec* codec, AVSampleFormat format);
// A writable frame of `cc`'s format holding `samples` samples; false when
// there is no memory for it.
bool PrepareSoundFrame(AVFrame* frame, const AVCodecContext* cc, int samples);

// Writes every packet the encoder has ready to its stream. False, with
// `why` set, on failure: `failed` when the encoder fails, or libav's text
// when that is null. `countLast` gives a packet without a duration one
// tick, so the container's length counts the last frame.
bool WritePackets(AVFormatContext* oc, AVCodecContext* cc, AVStream* st, AVPacket* pkt, std::string& why,
                  const char* failed, bool countLast);

// Closes and frees the output of a write to `temp`, then renames it to
// `path` when `ok`; on failure the part file goes and `error` gets
// "<path>: <why>". Whether the file is in place.
bool FinishOutput(AVFormatContext* oc, bool ok, const std::string& temp, const std::string& path, std::string why,
                  std::string* error);

}  // namespace engine::video
