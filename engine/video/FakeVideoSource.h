#pragma once
// A scripted video source for tests of what drives a player: it "opens"
// after a set number of polls (or fails to), has a set length and frame
// rate, and makes solid frames whose red channel is the frame index, or
// fails at a set time. Everything happens on the main thread at once.
#include <string>

#include "engine/video/VideoSource.h"

namespace engine::video {

struct FakeVideoScript {
    double duration = 2.0;
    double fps = 10.0;
    int width = 8, height = 8;
    int pollsToOpen = 0;        // Opening answers this many times first
    bool openFails = false;
    double failAt = -1;         // seconds of play at which decoding fails; <0: never
};

class FakeVideoSource final : public VideoSource {
public:
    explicit FakeVideoSource(FakeVideoScript script = {}) : script_(script) {}

    void Open(const std::string& location) override;
    void Close() override { location_.clear(); }
    Status Poll(bool wait, VideoInfo& info, std::string& error) override;
    Fetch FrameAt(double seconds, VideoFrame& frame, std::string& error) override;
    void Seek(double seconds) override { seeks_.push_back(seconds); }

    FakeVideoScript script_;
    const std::string& location() const { return location_; }
    const std::vector<double>& seeks() const { return seeks_; }
    int opens = 0;

private:
    std::string location_;
    int polls_ = 0;
    std::vector<double> seeks_;
};

}  // namespace engine::video
