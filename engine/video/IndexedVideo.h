#pragma once
// Generated videos for tests, benchmarks and the demo: every frame carries
// its own index in its pixels (16 cells in the top half of the picture, a
// white cell a 1 bit, lowest bit first), so whoever shows a frame can tell
// which one it is, even after scaling and lossy coding. The lower half is
// a colour that moves with the index, to look at.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioMixer.h"

namespace engine::video {

struct IndexedVideoSpec {
    int width = 320;
    int height = 240;
    int fps = 30;
    int frames = 60;
    std::string codec = "libx264";  // a libavcodec encoder name ("libx264", "mpeg4", ...)
    // A sound track (AAC, at the mixer's rate), interleaved with the
    // pictures; none: a silent video.
    std::shared_ptr<const audio::SoundBuffer> sound = nullptr;
};

// The RGBA picture of frame `index`.
std::vector<uint8_t> IndexedFramePixels(int width, int height, int64_t index);
// The index a picture shows; -1 when a cell reads as neither black nor white.
int64_t ReadFrameIndex(const uint8_t* rgba, int width, int height, int strideBytes);

// Keeps libav's own log lines out of the output (our results say what failed).
void QuietLibav();

// Encodes the video (container by the file's extension, ".mp4" for one) to
// a temporary file and renames it into place. False with the reason.
bool WriteIndexedVideo(const std::string& path, const IndexedVideoSpec& spec, std::string* error = nullptr);

}  // namespace engine::video
