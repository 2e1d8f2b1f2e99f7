/*
 * Answers Poll and FrameAt from script_ and the time passed in, with no thread, queue or file
 * behind them; Open just stores the location and restarts the poll count.
 */
#include "engine/video/FakeVideoSource.h"

#include <cmath>

namespace engine::video {

void FakeVideoSource::Open(const std::string& location) {
    location_ = location;
    polls_ = 0;
    ++opens;
}

VideoSource::Status FakeVideoSource::Poll(bool /*wait*/, VideoInfo& info, std::string& error) {
    if (polls_++ < script_.pollsToOpen) return Status::Opening;
    if (script_.openFails || location_.empty()) {
        error = "cannot open " + location_ + ": scripted failure";
        return Status::Failed;
    }
    info = {script_.duration, script_.fps, script_.width, script_.height};
    return Status::Ready;
}

VideoSource::Fetch FakeVideoSource::FrameAt(double t, VideoFrame& frame, std::string& error) {
    if (script_.failAt >= 0 && t >= script_.failAt) {
        error = "scripted decode failure";
        return Fetch::Failed;
    }
    if (t < 0) return Fetch::Early;
    if (t >= script_.duration) return Fetch::End;
    // The 1e-9 makes up for rounding: at 100 fps, 0.29 * 100 comes out just under 29 and still
    // gives frame 29. The red channel keeps the low 8 bits, so frame 256 looks like frame 0.
    const auto index = int64_t(std::floor(t * script_.fps + 1e-9));
    auto px = std::make_shared<std::vector<uint8_t>>(size_t(script_.width * script_.height) * 4);
    for (size_t i = 0; i < px->size(); i += 4) {
        (*px)[i] = uint8_t(index);
        (*px)[i + 3] = 255;
    }
    frame = {px, script_.width, script_.height, double(index) / script_.fps, index};
    return Fetch::Frame;
}

}  // namespace engine::video
