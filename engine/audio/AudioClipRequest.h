#pragma once
// A clip fetched from where the file layer reads (a disk path, an entry of
// the package archive) or from an http(s) URL, for a frame task to await:
//
//   auto reply = std::make_shared<ClipReply>();
//   co_await RequestAudioClip(url, reply);
//   if (reply->clip) Use(reply->clip); else Log(reply->error);
//
// The clip is checked to decode before it is handed over: bytes that are no
// sound are a failed request, like a network error.
#include <memory>
#include <string>

#include "engine/core/Task.h"

namespace engine {
class AudioClip;
}

namespace engine::audio {

struct ClipReply {
    std::shared_ptr<AudioClip> clip;
    std::string error;  // why there is no clip
};

Task RequestAudioClip(std::string location, std::shared_ptr<ClipReply> reply);

// The lower-case extension of a location ("mp3"), "" when none.
std::string SoundFormatOf(const std::string& location);

}  // namespace engine::audio
