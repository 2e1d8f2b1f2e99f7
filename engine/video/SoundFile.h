#pragma once
// Writes a sound made by our code as a file: ".wav" directly, ".mp3" and
// ".ogg" through libavcodec's encoders. Temporary file, then rename.
#include <string>

#include "engine/audio/AudioMixer.h"

namespace engine::video {

bool WriteSoundFile(const std::string& path, const audio::SoundBuffer& sound, std::string* error = nullptr);

}  // namespace engine::video
