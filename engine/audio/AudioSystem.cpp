#include "engine/audio/AudioSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/bundle/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine::audio {
namespace {

AudioSystem* g_system = nullptr;
constexpr size_t kPumpBlock = 2048;

// The device thread's pull: SDL2_mixer hands its buffer to the hook first.
void DeviceHook(void* mixer, Uint8* stream, int len) {
    static_cast<AudioMixer*>(mixer)->Mix(reinterpret_cast<int16_t*>(stream),
                                         size_t(len) / (sizeof(int16_t) * kChannels));
}

uint32_t ReadLe32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void WriteLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The WAV reader allocates what a chunk's header claims before it reads:
// a header claiming gigabytes in a small file would take them. A copy
// whose chunk lengths are cut to the bytes there are (so a truncated file
// plays what it holds), or none when the bytes need no change.
std::optional<std::vector<uint8_t>> BoundedWav(std::span<const uint8_t> bytes) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> copy;
    const auto patch = [&](size_t at, uint32_t value) {
        if (!copy) copy.emplace(bytes.begin(), bytes.end());
        WriteLe32(copy->data() + at, value);
    };
    if (ReadLe32(bytes.data() + 4) > bytes.size() - 8) patch(4, uint32_t(bytes.size() - 8));
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint64_t left = bytes.size() - at - 8;
        uint64_t length = ReadLe32(bytes.data() + at + 4);
        if (length > left) {
            patch(at + 4, uint32_t(left));
            length = left;
        }
        at += 8 + size_t(length) + size_t(length & 1);
    }
    return copy;
}

}  // namespace

std::shared_ptr<SoundBuffer> DecodeSound(std::span<const uint8_t> bytes, std::string* error) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &channels) == 0) {
        if (error) *error = "no audio decoder open";
        return nullptr;
    }
    if (bytes.empty()) {
        if (error) *error = "empty sound";
        return nullptr;
    }
    const auto bounded = BoundedWav(bytes);
    if (bounded) bytes = *bounded;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(std::min<size_t>(bytes.size(), INT32_MAX)));
    // We close the stream ourselves: the decoder leaks it on some failures.
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!chunk) {
        if (error) *error = std::string("not a sound we read: ") + Mix_GetError();
        return nullptr;
    }
    auto sound = std::make_shared<SoundBuffer>();
    // The decoder converts to the opened format, which is ours (no changes allowed).
    const size_t samples = chunk->alen / sizeof(int16_t);
    sound->samples.resize(samples - samples % kChannels);
    if (!sound->samples.empty())
        std::memcpy(sound->samples.data(), chunk->abuf, sound->samples.size() * sizeof(int16_t));
    Mix_FreeChunk(chunk);
    if (sound->frames() == 0) {
        if (error) *error = "sound holds no samples";
        return nullptr;
    }
    return sound;
}

AudioSystem::AudioSystem(Engine& engine, AudioOptions options)
    : engine_(engine), options_(std::move(options)), mixer_(options_.effectChannels) {
    if (g_system) throw std::logic_error("audio: a system is running already");
    g_system = this;
    OpenDecoder();
    if (!options_.capturePath.empty()) {
        std::string why;
        if (capture_.Open(options_.capturePath, kRate, kChannels, &why))
            mixer_.SetTap([this](const int16_t* s, size_t n) { capture_.Write(s, n); });
        else
            LogError("audio: " + why);
    }
    if (options_.backend == Backend::Device && decoderOpen_) {
        Mix_HookMusic(DeviceHook, &mixer_);
        hooked_ = true;
    } else {
        if (options_.backend == Backend::Device) options_.backend = Backend::Null;
        // Input phase: what was started during the last frame starts at that
        // frame's time in the mix.
        pumpHook_ = engine_.AddHook(Phase::Input, [this] { PumpTo(engine_.time().unscaledTime); });
    }
}

AudioSystem::~AudioSystem() {
    if (pumpHook_) engine_.RemoveHook(pumpHook_);
    if (hooked_) Mix_HookMusic(nullptr, nullptr);
    mixer_.StopAll();
    FinishCapture();
    if (decoderOpen_) {
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (sdlAudioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_system = nullptr;
}

AudioSystem* AudioSystem::Current() { return g_system; }

void AudioSystem::OpenDecoder() {
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        // Nothing is heard without a device: never reach for a sound card.
        if (options_.backend == Backend::Null) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            LogError(std::string("audio: cannot start: ") + SDL_GetError());
            return;
        }
        sdlAudioStarted_ = true;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    // No changes allowed: SDL converts to our format if the device wants another.
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, kChannels, 1024, nullptr, 0) != 0) {
        LogError(std::string("audio: cannot open the mixer: ") + Mix_GetError());
        Mix_Quit();
        return;
    }
    decoderOpen_ = true;
}

std::shared_ptr<const SoundBuffer> AudioSystem::Sound(const AudioClip& clip) {
    if (clip.IsDestroyed()) return nullptr;
    std::erase_if(cache_, [](const auto& e) { return e.second.owner.expired(); });
    auto it = cache_.find(&clip);
    if (it != cache_.end()) return it->second.sound;
    std::string why;
    const std::string& bytes = clip.bytes();
    auto sound = DecodeSound({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, &why);
    if (!sound) LogError("audio: clip " + clip.name() + ": " + why);
    // Kept only for a clip someone holds by shared pointer: the entry then
    // goes when the clip does.
    std::weak_ptr<const Asset> owner = clip.weak_from_this();
    if (!owner.expired()) cache_[&clip] = {owner, sound};
    return sound;
}

double AudioSystem::Length(const AudioClip& clip) {
    auto s = Sound(clip);
    return s ? s->length() : 0.0;
}

int64_t AudioSystem::MixFrameAt(double seconds) const {
    if (options_.backend == Backend::Null) return int64_t(std::floor(seconds * kRate + 1e-6));
    return mixer_.MixedFrames() + int64_t(std::llround((seconds - engine_.time().unscaledTime) * kRate));
}

void AudioSystem::PumpTo(double seconds) {
    if (options_.backend != Backend::Null) return;
    const int64_t target = MixFrameAt(seconds);
    int64_t due = target - mixer_.MixedFrames();
    block_.resize(kPumpBlock * kChannels);
    while (due > 0) {
        const size_t n = size_t(std::min<int64_t>(due, int64_t(kPumpBlock)));
        mixer_.Mix(block_.data(), n);
        due -= int64_t(n);
    }
}

bool AudioSystem::FinishCapture(std::string* error) {
    if (!capture_.IsOpen()) return true;
    mixer_.SetTap(nullptr);
    std::string why;
    if (!capture_.Close(&why)) {
        LogError("audio: " + why);
        if (error) *error = why;
        return false;
    }
    return true;
}

}  // namespace engine::audio
