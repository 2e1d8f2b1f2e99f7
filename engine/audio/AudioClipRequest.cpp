/*
 * Fetches a sound's bytes over HTTP or through the file layer, wraps them in an AudioClip and
 * hands it over once the audio system has decoded it. The result travels in the shared ClipReply:
 * the early exits set its error, and clip is set only at the very end.
 */
#include "engine/audio/AudioClipRequest.h"

#include <algorithm>
#include <cctype>

#include "engine/audio/AudioSystem.h"
#include "engine/bundle/Asset.h"
#include "engine/core/Engine.h"
#include "engine/files/FileLocation.h"
#include "engine/files/Files.h"
#include "engine/http/HttpClient.h"

namespace engine::audio {

std::string SoundFormatOf(const std::string& location) {
    // Keeps what follows the last slash or exclamation mark, then cuts a query or fragment:
    // "a/b.MP3?x=1" becomes "b.MP3" and ends as "mp3".
    std::string name = location.substr(location.find_last_of("/!") == std::string::npos ? 0 : location.find_last_of("/!") + 1);
    name = name.substr(0, name.find_first_of("?#"));
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Both parameters are taken by value, so they live in the coroutine's own frame across the awaits.
Task RequestAudioClip(std::string location, std::shared_ptr<ClipReply> reply) {
    std::vector<uint8_t> bytes;
    if (IsNetworkUrl(location)) {
        auto response = co_await HttpClient::ForEngine(Engine::Current()).Get(location);
        if (!response.Ok()) {
            reply->error = location + ": " +
                           (response.error.empty() ? "HTTP status " + std::to_string(response.status) : response.error);
            co_return;
        }
        bytes = std::move(response.body);
    } else {
        // Local reads finish in the frame they start; still a frame apart
        // from the request, as a fetch would be.
        co_await NextFrame{};
        std::string why;
        if (!ReadAllBytes(location, bytes, &why)) {
            reply->error = why;
            co_return;
        }
    }
    auto clip = std::make_shared<AudioClip>(location, SoundFormatOf(location),
                                            std::string(bytes.begin(), bytes.end()));
    auto* system = AudioSystem::Current();
    if (!system) {
        reply->error = location + ": no audio system";
        co_return;
    }
    // Sound also caches what it decodes while the clip is held by a shared pointer, so the first
    // play need not decode again.
    if (!system->Sound(*clip)) {
        reply->error = location + ": not a sound we read";
        co_return;
    }
    reply->clip = std::move(clip);
}

}  // namespace engine::audio
