#pragma once
// Where a player's frames come from. The real source decodes a file with
// libav* on a thread of its own; the scripted fake (FakeVideoSource.h) makes
// frames and failures on cue for tests. Everything here is called from the
// main thread; a source only ever queues frames for it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::audio {
class SoundStream;
}

namespace engine::video {

struct VideoInfo {
    double duration = 0.0;  // seconds
    double fps = 0.0;
    int width = 0;
    int height = 0;
    bool hasAudio = false;  // a sound track is decoded into the audio sink
};

struct VideoFrame {
    std::shared_ptr<const std::vector<uint8_t>> rgba;  // width * height * 4, rows top first
    int width = 0;
    int height = 0;
    double pts = 0.0;  // seconds
    int64_t index = -1;
};

class VideoSource {
public:
    enum class Status { Opening, Ready, Failed };
    enum class Fetch { Frame, Early, End, Failed };

    virtual ~VideoSource() = default;
    // Starts opening the location (a disk path, a package entry or an
    // http(s) URL).
    virtual void Open(const std::string& location) = 0;
    // Stops decoding and forgets the location.
    virtual void Close() = 0;
    // Where opening stands; with `wait`, blocks until it is decided (bounded).
    virtual Status Poll(bool wait, VideoInfo& info, std::string& error) = 0;
    // The frame to show at `seconds`: the last one whose time has come.
    // Waits until the source knows it (the next frame, or the end, has been
    // decoded), so the answer depends on the time alone. Early: before the
    // first frame. End: past the last frame's time.
    virtual Fetch FrameAt(double seconds, VideoFrame& frame, std::string& error) = 0;
    // Later FrameAt calls answer for the stream from `seconds` on; the
    // sound decoded from then on starts there too.
    virtual void Seek(double seconds) = 0;

    // Where the sound track goes, at its positions on the video's time
    // (frames of the mixer's rate from the video's start). Set before Open;
    // none (the default) skips the sound. A source without sound ignores it.
    virtual void SetAudioSink(std::shared_ptr<audio::SoundStream> /*sink*/) {}
    // Waits (bounded) until the sound is decoded through `seconds`, the
    // decoder waits for the picture queue to drain, or the track ended: so
    // what the next mix finds depends on the time alone, as with frames.
    virtual void WaitAudio(double /*seconds*/) {}
};

// The libav* source.
std::unique_ptr<VideoSource> MakeAvVideoSource();

}  // namespace engine::video
