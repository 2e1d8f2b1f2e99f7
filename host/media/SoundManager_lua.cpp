/*
 * Binds the sound manager, its audio sources and audio clips to Lua. The clip and source classes
 * are registered first, then the manager, whose fields and results hand such objects to scripts.
 * Most manager entries forward straight to the C++ method; PlayEffect and PlayMusic go through
 * small lambdas that pick one C++ overload each.
 */
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/bundle/Asset.h"
#include "host/media/SoundManager.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

void RegisterSoundManagerLua(lua_State* L) {
    using engine::audio::AudioSource;
    using SM = SoundManager;
    // Runs before the bindings below, which name engine::Component as the base of AudioSource.
    lua::glue::RegisterEngineTypes(L);
    // AudioClip is registered only when this Lua state has no class for it yet, so an earlier
    // registration stays in force.
    if (!lua::detail::FindClass(L, typeid(engine::AudioClip)))
        lua::Class<engine::AudioClip>(L, "AudioClip")
            .Property("name", &engine::AudioClip::name)
            .Property("length", [](const engine::AudioClip& c) {
                // The length comes from the audio system, looked up afresh at each read. With no
                // current system a script reads 0, not an error.
                auto* a = engine::audio::AudioSystem::Current();
                return a ? float(a->Length(c)) : 0.0f;
            });
    // Mute and volume are written through their setters, while isPlaying and time are given a
    // getter only.
    lua::Class<AudioSource, engine::Component>(L, "AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("loop", &AudioSource::loop)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance)
        .Property("mute", &AudioSource::mute, &AudioSource::SetMute)
        .Property("volume", &AudioSource::volume, &AudioSource::SetVolume)
        .Property("isPlaying", &AudioSource::isPlaying)
        .Property("time", &AudioSource::time)
        .Method("Play", &AudioSource::Play)
        .Method("PlayDelayed", &AudioSource::PlayDelayed)
        .Method("Stop", &AudioSource::Stop)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause);

    // MusicObject gets only a getter below, unlike audio_exp, which is bound as a field.
    auto cls = lua::glue::Manager<SM>(L, "SoundManager");
    lua::glue::Lifecycle(cls)
        .Field("CurrentMusicPath", &SM::CurrentMusicPath)
        .Field("CurrentEffectID", &SM::CurrentEffectID)
        .Field("Workable", &SM::Workable)
        .Field("LastUpdateTime", &SM::LastUpdateTime)
        .Field("audio_exp", &SM::audio_exp)
        .Field("EffectPoolCap", &SM::EffectPoolCap)
        .Property("MusicObject", [](const SM& s) { return s.MusicObject; })
        // The overloads are told apart by their arguments: a number is a
        // sound id of the common configuration, a string an asset path.
        .Method("PlayEffect", [](SM& s, const std::string& path) { return s.PlayEffect(path); })
        .Method("PlayEffect", [](SM& s, uint32_t id, float delay, bool loop) { return s.PlayEffect(id, delay, loop); })
        .Method("PlayEffect", [](SM& s, uint32_t id, float delay, bool loop, glm::vec3 pos) {
            // The form without a position, one entry up, ends in this same C++ overload with the
            // position (0, 0, 0).
            return s.PlayEffect(id, delay, loop, pos);
        })
        .Method("PlayEffect", [](SM& s, const std::string& path, float delay, bool loop, glm::vec3 pos) {
            // A path takes either no further argument or all three: PlayEffect(path, 0.5, false)
            // has no entry here, while the same call with a number does.
            return s.PlayEffect(path, delay, loop, pos);
        })
        .Method("StopEffect", &SM::StopEffect)
        .Method("getEffectLength", &SM::getEffectLength)
        .Method("PauseAllEffects", &SM::PauseAllEffects)
        .Method("ResumeAllEffects", &SM::ResumeAllEffects)
        .Method("EnableSound", &SM::EnableSound)
        .Method("GC", &SM::GC)
        .Method("RemoveAllEffect", &SM::RemoveAllEffect)
        .Method("PlayMusic", [](SM& s, uint32_t id, float delay, bool loop) { s.PlayMusic(id, delay, loop); })
        .Method("PlayMusic", [](SM& s, const std::string& path, float delay, bool loop) { s.PlayMusic(path, delay, loop); })
        .Method("StopMusic", &SM::StopMusic)
        .Method("StopBackground", &SM::StopBackground)
        .Method("PauseMusic", &SM::PauseMusic)
        .Method("ResumeMusic", &SM::ResumeMusic)
        .Method("EnableMusic", &SM::EnableMusic)
        .Method("SetMusicVolume", &SM::SetMusicVolume)
        .Method("PlayDownSound", &SM::PlayDownSound)
        .Method("StopDownSound", &SM::StopDownSound)
        .Method("GetDownSoundIsPlaying", &SM::GetDownSoundIsPlaying)
        .Method("getSoundLength", &SM::getSoundLength)
        .Method("startPayTelSound", &SM::startPayTelSound);
}
