#pragma once
// Music and sound effects for the scripts. Three channels, each an audio
// source on a child of the manager's object: the music ("MusicObject"),
// a pool of effect sources (one per playing effect, known by an effect id)
// and the extra channel `audio_exp` for clips fetched from a file or handed
// over by Lua. Mute and volume come from the settings store when a sound
// starts.
//
// The extra channel is a source of its own, made at OnInit and kept out of
// the pool: no effect ever shares its source, and it takes no effect id.
// An effect expires 3 s after it starts sounding (its delay included); the
// pool holds at most EffectPoolCap playing effects.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "host/base/StageAllSceneSingletonVisible.h"

namespace engine {
class AudioClip;
class GameObject;
}  // namespace engine

// One pooled effect source.
class AudioSourceData {
public:
    int ID = 0;
    engine::Ref<engine::GameObject> obj;
    engine::Ref<engine::audio::AudioSource> Source;
    float Time = 0.0f;  // fixed-step time at which it starts sounding
};

// The effect sources: the playing ones (active) and those ready again.
class SoundObjetPool {
public:
    explicit SoundObjetPool(engine::GameObject* parent) : parent_(parent) {}

    // After one expiry check, the last ready entry, or a new one.
    std::shared_ptr<AudioSourceData> Take(float now);
    void Return(const std::shared_ptr<AudioSourceData>& entry);
    void ReturnAll();
    // Stops and clears every entry and forgets both lists (their objects go).
    void Unload();
    // Not looping and more than 3 s past the time it started sounding.
    static bool Expired(const AudioSourceData& entry, float now);

    std::vector<std::shared_ptr<AudioSourceData>> activeList;
    std::vector<std::shared_ptr<AudioSourceData>> inactiveList;

private:
    std::shared_ptr<AudioSourceData> Make();
    static void Clear(AudioSourceData& entry);
    engine::GameObject* parent_;
};

class SoundManager : public VeltoEngine::StageAllSceneSingletonVisible<SoundManager> {
public:
    static constexpr float kExpirySeconds = 3.0f;
    static constexpr float kSweepSeconds = 10.0f;
    static constexpr int kDefaultPoolCap = 32;

    std::unique_ptr<SoundObjetPool> SystemEffects;
    engine::Ref<engine::audio::AudioSource> MusicObject;
    std::string CurrentMusicPath;
    int CurrentEffectID = 1;
    bool Workable = true;
    float LastUpdateTime = 0.0f;
    engine::Ref<engine::audio::AudioSource> audio_exp;
    // Playing effects the pool holds at most; the setting "EffectPoolCap"
    // (a whole number from 1) overrides it when registered.
    int EffectPoolCap = kDefaultPoolCap;

    // Where clips come from by asset path: the resource manager, unless a
    // test puts another lookup here.
    std::function<std::shared_ptr<engine::AudioClip>(const std::string&)> clipLookup;

    int PlayEffect(const std::string& path, float delayTime, bool loop, const glm::vec3& position);
    int PlayEffect(uint32_t id, float delayTime, bool loop, const glm::vec3& position);
    int PlayEffect(uint32_t id, float delayTime, bool loop) { return PlayEffect(id, delayTime, loop, glm::vec3(0)); }
    int PlayEffect(const std::string& path);
    void StopEffect(int id);
    int getEffectLength(int id) const;
    void PauseAllEffects();
    void ResumeAllEffects();
    void EnableSound(bool on);
    void GC();
    void RemoveAllEffect();

    void PlayMusic(const std::string& path, float delayTime, bool loop);
    void PlayMusic(uint32_t id, float delayTime, bool loop);
    void StopMusic();
    void StopBackground() { StopMusic(); }
    void PauseMusic();
    void ResumeMusic();
    void EnableMusic(bool on);
    void SetMusicVolume(float volume);

    void PlayDownSound(const std::shared_ptr<engine::AudioClip>& clip);
    void StopDownSound();
    bool GetDownSoundIsPlaying() const;
    float getSoundLength() const;
    // Fetches BasePathURL + savePath as a clip for the extra channel. A
    // savePath that is not a plain relative key is refused (logged).
    engine::TaskHandle startPayTelSound(const std::string& savePath);

    void OnInit() override;
    void OnTerminate() override;
    void FixedUpdate() override;

    // The volume setting as a number from 0 to 1; 1 (with an error logged)
    // when it is missing or not such a number.
    static float ParsedVolume(const std::string& key);
    // The effect length rounding: whole seconds, up.
    static int RoundUpSeconds(double seconds);
    // A boolean setting; a missing key counts as false.
    static bool SettingOn(const std::string& key);

private:
    std::shared_ptr<engine::AudioClip> Clip(const std::string& path) const;
    int PoolCap() const;
    engine::Task FetchDownSound(std::string url);
    void Sweep();
};
