/*
 * Plays short effects from a pool of sources, one piece of music at a time, and a downloaded sound
 * on an extra channel. An effect takes an entry from the pool's active list, is known to callers
 * by its id, and goes back to the inactive list when it expires, either in the timed sweep or when
 * another effect needs room. Volumes and on/off settings are read when a sound starts; a setting
 * that is off mutes the source but still starts it. Sources are held through references that can
 * turn null when their objects are destroyed, so they are resolved at each use.
 */
#include "host/media/SoundManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/audio/AudioClipRequest.h"
#include "engine/audio/AudioSystem.h"
#include "engine/bundle/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "host/media/MediaPaths.h"
#include "host/platform/CommonConfig.h"
#include "host/base/DebugInfo.h"
#include "host/platform/SystemSettings.h"
#include "host/resources/ResourceManager.h"

namespace {

using engine::audio::AudioSource;
using VeltoEngine::LogLevel;

// Start times, expiry and the sweep interval all use this one clock, so they can be compared.
float FixedNow() { return float(engine::Time().fixedTime); }

engine::audio::AudioSystem* Audio() { return engine::audio::AudioSystem::Current(); }

}  // namespace

// ---- pool ----

std::shared_ptr<AudioSourceData> SoundObjetPool::Make() {
    // The new entry is in neither list yet; Take puts it in the active one.
    auto e = std::make_shared<AudioSourceData>();
    engine::GameObject* obj = parent_->world()->CreateObject("effect", parent_);
    auto* src = obj->AddComponent<AudioSource>();
    src->minDistance = 30;
    src->maxDistance = 800;
    e->obj = obj->ref();
    e->Source = src->RefAs<AudioSource>();
    return e;
}

void SoundObjetPool::Clear(AudioSourceData& e) {
    if (auto* s = e.Source.get()) {
        s->Stop();
        // Dropping the clip keeps an idle entry from holding the audio data in memory.
        s->clip = nullptr;
    }
}

bool SoundObjetPool::Expired(const AudioSourceData& e, float now) {
    const auto* s = e.Source.get();
    // A looping effect does not expire by time. If the source is gone, its loop flag cannot be
    // read and the entry ages like any other.
    if (s && s->loop) return false;
    // Time is the planned start including the delay, so an effect started at 10 with a delay of 2
    // ages from 12. Only the elapsed time counts, not whether the source is still playing.
    return now - e.Time > SoundManager::kExpirySeconds;
}

std::shared_ptr<AudioSourceData> SoundObjetPool::Take(float now) {
    for (auto& e : activeList)
        if (Expired(*e, now)) {
            Return(e);
            // Return erases from the list being walked, so the loop must end here.
            break;
        }
    std::shared_ptr<AudioSourceData> e;
    // An entry whose object went with a scene is no use again.
    while (!inactiveList.empty() && !e) {
        e = inactiveList.back();
        inactiveList.pop_back();
        // Dropped entries leave e null, and the loop goes on to the next one until a live one
        // turns up or the list is empty.
        if (!e->Source) e = nullptr;
    }
    if (!e) e = Make();
    activeList.push_back(e);
    return e;
}

void SoundObjetPool::Return(const std::shared_ptr<AudioSourceData>& entry) {
    auto it = std::find(activeList.begin(), activeList.end(), entry);
    if (it == activeList.end()) return;
    // The argument may refer to the very list element erased below, as it does when called from
    // Take, so a copy keeps the entry alive and reachable.
    auto keep = *it;
    activeList.erase(it);
    Clear(*keep);
    inactiveList.push_back(keep);
}

void SoundObjetPool::ReturnAll() {
    for (auto& e : activeList) {
        Clear(*e);
        inactiveList.push_back(e);
    }
    activeList.clear();
}

void SoundObjetPool::Unload() {
    for (auto* list : {&activeList, &inactiveList})
        for (auto& e : *list) {
            Clear(*e);
            // The object may already have gone with its scene; then only the entry is dropped.
            if (auto* o = e->obj.get()) o->world()->Destroy(o);
        }
    activeList.clear();
    inactiveList.clear();
}

// ---- settings ----

bool SoundManager::SettingOn(const std::string& key) {
    auto* s = SystemSettings::Instance();
    return s && s->Get<bool>(key, false);
}

// Accepts a number or a text holding one and falls back to full volume, with an error logged, for
// anything else.
float SoundManager::ParsedVolume(const std::string& key) {
    auto* s = SystemSettings::Instance();
    std::optional<double> v;
    if (s && s->IsRegistered(key)) {
        const VeltoEngine::Value value = s->Get(key);
        if (auto* text = std::get_if<std::string>(&value)) {
            double d = 0;
            auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), d);
            // The whole text must be used up: "0.5" is taken, "0.5x" is not.
            if (ec == std::errc() && p == text->data() + text->size()) v = d;
        } else if (auto* f = std::get_if<float>(&value)) {
            v = *f;
        } else if (auto* d = std::get_if<double>(&value)) {
            v = *d;
        } else if (auto* i = std::get_if<int32_t>(&value)) {
            v = *i;
        }
    }
    // Out of range values are not clamped: 1.5 is reported and replaced by 1, and so is -0.2. NaN
    // passes both comparisons, so it needs the isfinite test.
    if (!v || !std::isfinite(*v) || *v < 0.0 || *v > 1.0) {
        VeltoEngine::DebugInfo::Log("volume setting " + key + " is missing or not a number from 0 to 1 (\"" +
                                        (s ? s->GetText(key) : std::string()) + "\"); playing at 1",
                                    LogLevel::Error);
        return 1.0f;
    }
    return float(*v);
}

// For example 3.2 gives 4 and 3.0000001 gives 3. The negated test also sends NaN to 0.
int SoundManager::RoundUpSeconds(double seconds) {
    if (!(seconds > 0)) return 0;
    // A clip of whole seconds is exact in frames; keep float dust from
    // rounding it up a second.
    return int(std::ceil(seconds - 1e-6));
}

// An unregistered setting keeps the default silently, while a registered one of 0, a negative
// number or another type keeps it with an error. An unsigned 5000 is cut to 4096. The result is at
// least 1.
int SoundManager::PoolCap() const {
    int cap = EffectPoolCap;
    if (auto* s = SystemSettings::Instance(); s && s->IsRegistered("EffectPoolCap")) {
        const VeltoEngine::Value v = s->Get("EffectPoolCap");
        if (auto* i = std::get_if<int32_t>(&v); i && *i >= 1) cap = *i;
        else if (auto* u = std::get_if<uint32_t>(&v); u && *u >= 1) cap = int(std::min<uint32_t>(*u, 4096));
        else VeltoEngine::DebugInfo::Log("EffectPoolCap is not a whole number from 1; using " + std::to_string(cap),
                                         LogLevel::Error);
    }
    return std::max(1, cap);
}

std::shared_ptr<engine::AudioClip> SoundManager::Clip(const std::string& path) const {
    // When set, this function replaces the resource manager entirely, even if it finds no clip.
    if (clipLookup) return clipLookup(path);
    auto* rm = ResourceManager::Instance();
    return rm ? rm->GetAsset<engine::AudioClip>(path) : nullptr;
}

// ---- effects ----

int SoundManager::PlayEffect(const std::string& path, float delayTime, bool loop, const glm::vec3& position) {
    // Answers the effect's id when it plays, -1 when sound is not workable or the pool is full,
    // and 0 when the clip is not found.
    if (!Workable) return -1;
    auto clip = Clip(path);
    if (!clip) {
        VeltoEngine::DebugInfo::Log("Null AudioClip in file " + path, LogLevel::Error);
        return 0;
    }
    // Everything that can refuse or fall back comes before a source is taken.
    const float volume = ParsedVolume("EffectVolume");
    const int cap = PoolCap();
    // Only ever raises the channel count here, in case the cap setting has grown since OnInit.
    if (auto* a = Audio(); a && a->mixer().effectChannels() < cap + 1) a->mixer().AllocateChannels(cap + 1);
    if (!SystemEffects) SystemEffects = std::make_unique<SoundObjetPool>(gameObject());
    const float now = FixedNow();
    if (int(SystemEffects->activeList.size()) >= cap) {
        // One expired entry may make room, as every take checks.
        for (auto& e : SystemEffects->activeList)
            if (SoundObjetPool::Expired(*e, now)) {
                SystemEffects->Return(e);
                // The list has just changed under the loop, and one free place is enough.
                break;
            }
        if (int(SystemEffects->activeList.size()) >= cap) {
            VeltoEngine::DebugInfo::Log("effect pool full (" + std::to_string(cap) + " playing); " + path +
                                            " not played",
                                        LogLevel::Error);
            return -1;
        }
    }
    auto entry = SystemEffects->Take(now);
    AudioSource* src = entry->Source.get();
    // Negative, infinite and NaN delays all become an immediate start.
    const float delay = std::isfinite(delayTime) && delayTime > 0 ? delayTime : 0.0f;
    src->clip = clip;
    // Must be set anew on each use, since a pooled entry still carries the time of its last effect
    // and could expire at once.
    entry->Time = now + delay;
    entry->ID = CurrentEffectID;
    engine::GameObject* obj = entry->obj.get();
    obj->SetName("effect_" + std::to_string(CurrentEffectID));
    obj->SetParent(gameObject(), false);
    src->loop = loop;
    // Set on every play, which also clears the mute StopEffect may have left on a reused source.
    src->SetMute(!SettingOn("SoundOpen"));
    obj->transform()->SetPosition(position);
    src->spatialBlend = 0.0f;
    src->SetVolume(volume);
    src->PlayDelayed(delay);
    return CurrentEffectID++;
}

// Looks the path up as kind 0, where music uses kind 1; an id without a path answers -1.
int SoundManager::PlayEffect(uint32_t id, float delayTime, bool loop, const glm::vec3& position) {
    auto* config = CommonConfig::Instance();
    const std::string path = config ? config->GetSoundPath(id, 0) : std::string();
    if (path.empty()) return -1;
    return PlayEffect(path, delayTime, loop, position);
}

int SoundManager::PlayEffect(const std::string& path) {
    // "click" becomes "Mp3/click".
    const std::string full = "Mp3/" + path;
    VeltoEngine::DebugInfo::Log("path: " + full, LogLevel::Normal);
    return PlayEffect(full, 0.0f, false, glm::vec3(0));
}

void SoundManager::StopEffect(int id) {
    VeltoEngine::DebugInfo::Log("StopEffect id: " + std::to_string(id), LogLevel::Normal);
    if (!SystemEffects) return;
    for (auto& e : SystemEffects->activeList) {
        if (e->ID != id) continue;
        VeltoEngine::DebugInfo::Log("StopEffect2 id: " + std::to_string(id), LogLevel::Normal);
        if (auto* s = e->Source.get()) {
            // Without this a stopped looping effect would never expire. The entry stays active,
            // and counts towards the cap, until it ages out.
            s->loop = false;
            s->SetMute(true);
            s->Stop();
        }
    }
}

int SoundManager::getEffectLength(int id) const {
    if (!SystemEffects) return 0;
    auto* a = Audio();
    for (auto& e : SystemEffects->activeList)
        if (e->ID == id) {
            auto* s = e->Source.get();
            // Whole seconds, rounded up; 0 stands for an unknown id, a missing clip or no audio
            // system.
            return s && s->clip && a ? RoundUpSeconds(a->Length(*s->clip)) : 0;
        }
    return 0;
}

// Mutes without halting: the effects run on silently, so after ResumeAllEffects they are heard
// from a later point.
void SoundManager::PauseAllEffects() {
    if (!SystemEffects) return;
    for (auto& e : SystemEffects->activeList)
        if (auto* s = e->Source.get()) s->SetMute(true);
}

void SoundManager::ResumeAllEffects() {
    if (!SystemEffects) return;
    for (auto& e : SystemEffects->activeList)
        if (auto* s = e->Source.get()) s->SetMute(false);
}

void SoundManager::EnableSound(bool on) { on ? ResumeAllEffects() : PauseAllEffects(); }

void SoundManager::Sweep() {
    if (!SystemEffects) return;
    const float now = FixedNow();
    // Gathered first, because Return erases from the active list and would upset a walk over it.
    std::vector<std::shared_ptr<AudioSourceData>> expired;
    for (auto& e : SystemEffects->activeList)
        if (SoundObjetPool::Expired(*e, now)) expired.push_back(e);
    for (auto& e : expired) SystemEffects->Return(e);
}

void SoundManager::GC() { Sweep(); }

void SoundManager::RemoveAllEffect() {
    if (!SystemEffects) return;
    // Stops everything and moves it to the inactive list, from which Unload destroys the objects.
    // Ids go on counting, so an old id does not match a later effect.
    SystemEffects->ReturnAll();
    SystemEffects->Unload();
    SystemEffects.reset();  // the next effect makes a fresh pool
}

void SoundManager::FixedUpdate() {
    const float now = FixedNow();
    // Runs on every fixed step but sweeps only once kSweepSeconds have passed since the last
    // sweep.
    if (now - LastUpdateTime < kSweepSeconds) return;
    LastUpdateTime = now;
    Sweep();
}

// ---- music ----

void SoundManager::PlayMusic(const std::string& path, float /*delayTime*/, bool loop) {
    if (!Workable || path == CurrentMusicPath) return;
    const float volume = ParsedVolume("MusicVolume");
    // Made on first use and then kept for later pieces; if the object was destroyed meanwhile, the
    // reference is null and a new one is made.
    if (!MusicObject) {
        engine::GameObject* obj = gameObject()->world()->CreateObject("MusicObject", gameObject());
        auto* src = obj->AddComponent<AudioSource>();
        src->group = engine::audio::AudioMixer::Group::Music;
        src->spatialBlend = 0.0f;
        MusicObject = src->RefAs<AudioSource>();
    }
    AudioSource* src = MusicObject.get();
    if (src->isPlaying()) src->Stop();
    src->clip = Clip(path);
    src->loop = loop;
    src->SetMute(!SettingOn("MusicOpen"));
    src->SetVolume(volume);
    src->Play();
}

void SoundManager::PlayMusic(uint32_t id, float delayTime, bool loop) {
    auto* config = CommonConfig::Instance();
    const std::string path = config ? config->GetSoundPath(id, 1) : std::string();
    VeltoEngine::DebugInfo::Log("path: " + path, LogLevel::Normal);
    if (!path.empty()) PlayMusic(path, delayTime, loop);
}

void SoundManager::StopMusic() {
    if (auto* s = MusicObject.get()) s->Stop();
}

void SoundManager::PauseMusic() {
    if (auto* s = MusicObject.get()) s->Pause();
}

// Continues from where it was paused; a stopped source starts over.
void SoundManager::ResumeMusic() {
    auto* s = MusicObject.get();
    if (!s) return;
    // PlayMusic may have started the source muted because the setting was off, so continuing alone
    // would stay silent.
    s->SetMute(false);
    s->UnPause();
    if (!s->isPlaying()) s->Play();
}

void SoundManager::EnableMusic(bool on) { on ? ResumeMusic() : PauseMusic(); }

void SoundManager::SetMusicVolume(float volume) {
    if (auto* s = MusicObject.get()) s->SetVolume(volume);
}

// ---- extra channel ----

void SoundManager::PlayDownSound(const std::shared_ptr<engine::AudioClip>& clip) {
    auto* s = audio_exp.get();
    // A null clip leaves whatever is playing untouched.
    if (!s || !clip) return;
    s->Stop();
    s->clip = clip;
    s->SetVolume(1.0f);
    s->Play();
}

void SoundManager::StopDownSound() {
    if (auto* s = audio_exp.get()) s->Stop();
}

bool SoundManager::GetDownSoundIsPlaying() const {
    auto* s = audio_exp.get();
    return s && s->isPlaying();
}

float SoundManager::getSoundLength() const {
    auto* s = audio_exp.get();
    auto* a = Audio();
    return s && s->clip && a ? float(a->Length(*s->clip)) : 0.0f;
}

engine::TaskHandle SoundManager::startPayTelSound(const std::string& savePath) {
    VeltoEngine::DebugInfo::Log("soundPath: " + savePath, LogLevel::Normal);
    std::string why;
    // The path is appended to the base URL, so it must be a plain relative key. A refused one
    // starts no task and answers an empty handle.
    if (!IsMediaKey(savePath, &why)) {
        VeltoEngine::DebugInfo::Log("startPayTelSound refused " + savePath + ": " + why, LogLevel::Error);
        return {};
    }
    return StartTask(FetchDownSound(ResourceManager::BasePathURL() + savePath));
}

// Takes the url by value, because the task goes on after the caller's string is gone. The old clip
// is dropped before the download, so getSoundLength answers 0 until the new one is there.
engine::Task SoundManager::FetchDownSound(std::string url) {
    if (auto* s = audio_exp.get()) {
        s->Stop();
        s->clip = nullptr;
    }
    auto reply = std::make_shared<engine::audio::ClipReply>();
    co_await engine::audio::RequestAudioClip(url, reply);
    if (!reply->clip) {
        VeltoEngine::DebugInfo::Log("startPayTelSound: " + reply->error, LogLevel::Error);
        co_return;
    }
    // Resolved again after the wait, since the earlier pointer may no longer hold. The settings
    // below are also read only now, so a change made during the download counts.
    AudioSource* s = audio_exp.get();
    if (!s) co_return;  // Lua took the extra channel away meanwhile
    const float volume = ParsedVolume("EffectVolume");
    s->clip = reply->clip;
    s->loop = false;
    s->SetMute(!SettingOn("SoundOpen"));
    s->spatialBlend = 0.0f;
    s->SetVolume(volume);
    s->Play();
    auto* a = Audio();
    VeltoEngine::DebugInfo::Log("时长：" + std::to_string(a ? a->Length(*reply->clip) : 0.0), LogLevel::Normal);
}

// ---- life ----

void SoundManager::OnInit() {
    // A source that is already set is kept, so a repeated call does not make a second one.
    if (!audio_exp) {
        engine::GameObject* obj = gameObject()->world()->CreateObject("audio_exp", gameObject());
        auto* src = obj->AddComponent<AudioSource>();
        src->spatialBlend = 0.0f;
        src->minDistance = 30;
        src->maxDistance = 800;
        audio_exp = src->RefAs<AudioSource>();
    }
    // One channel per pooled effect plus the extra channel.
    if (auto* a = Audio()) a->mixer().AllocateChannels(PoolCap() + 1);
}

void SoundManager::OnTerminate() {
    if (SystemEffects) SystemEffects->Unload();
    if (auto* s = MusicObject.get()) {
        s->Stop();
        if (auto* o = s->gameObject()) o->world()->Destroy(o);
    }
    // Cleared so that a later PlayMusic makes a new object.
    MusicObject = nullptr;
}
