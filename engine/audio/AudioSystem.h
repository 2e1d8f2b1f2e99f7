#pragma once
// The engine's audio service: decoding (SDL2_mixer reads MP3, OGG and WAV),
// the mixer, and the backend the mix goes out through.
//
//   Backend::Device  the SDL2_mixer device: its thread pulls the mix (a
//                    windowed run with a sound card).
//   Backend::Null    no device: the engine's frame pulls the mix up to the
//                    engine clock (headless runs), so what is mixed by time
//                    t depends only on what was played by then. The mix is
//                    written to a WAV file when asked, else dropped.
//
// Decoding opens SDL2_mixer in both (on SDL's dummy driver for Null); when
// it cannot open, clips decode to nothing with an error logged and sources
// stay silent. One system lives at a time; sources find it through Current().
#include <glm/glm.hpp>

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/WavWriter.h"

namespace engine {
class Engine;
class AudioClip;
}  // namespace engine

namespace engine::audio {

enum class Backend { Device, Null };

struct AudioOptions {
    Backend backend = Backend::Null;
    std::string capturePath;  // the mix as a WAV file; empty: none
    int effectChannels = 16;
};

// Decodes encoded sound (MP3, OGG, WAV) into the mixer's format. None, with
// the reason in *error, for bytes that are not a sound we read. Needs an
// open audio system (the decoder is SDL2_mixer's).
std::shared_ptr<SoundBuffer> DecodeSound(std::span<const uint8_t> bytes, std::string* error = nullptr);

class AudioSystem {
public:
    AudioSystem(Engine& engine, AudioOptions options = {});
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The live system, or null.
    static AudioSystem* Current();

    AudioMixer& mixer() { return mixer_; }
    Backend backend() const { return options_.backend; }
    bool decoderOpen() const { return decoderOpen_; }
    // A WAV capture was asked for and its file is open.
    bool capturing() const { return capture_.IsOpen(); }

    // The clip's sound, decoded once and kept while the clip lives. None for
    // a clip that does not decode (logged once).
    std::shared_ptr<const SoundBuffer> Sound(const AudioClip& clip);
    // The clip's length in seconds; 0 when it does not decode.
    double Length(const AudioClip& clip);

    // Where 3D sources are heard from.
    glm::vec3 listenerPosition{0.0f};

    // The mix frame heard at engine time `seconds` (unscaled): on the null
    // backend the pump's own arithmetic, on a device the frame the device
    // has reached moved by how far `seconds` lies from now.
    int64_t MixFrameAt(double seconds) const;

    // Null backend: mixes up to `seconds` of engine time (the frame does
    // this by itself; tests call it to mix without a frame).
    void PumpTo(double seconds);
    // Ends the WAV capture (also done on destruction). False when writing failed.
    bool FinishCapture(std::string* error = nullptr);

private:
    void OpenDecoder();

    Engine& engine_;
    AudioOptions options_;
    AudioMixer mixer_;
    WavWriter capture_;
    bool decoderOpen_ = false;
    bool sdlAudioStarted_ = false;
    bool hooked_ = false;
    int pumpHook_ = 0;
    std::vector<int16_t> block_;
    struct Cached {
        std::weak_ptr<const void> owner;
        std::shared_ptr<const SoundBuffer> sound;  // none: does not decode
    };
    std::unordered_map<const AudioClip*, Cached> cache_;
};

}  // namespace engine::audio
