/*
 * Drives one mixer voice for a scene object and keeps only its handle. PlayDelayed stops the old
 * voice, gets the decoded clip from the audio system and starts a new voice; Update then passes on
 * loop and volume each frame. Without an audio system there is no mixer to call, and the mixer
 * ignores a handle whose voice has ended.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/bundle/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine::audio {
namespace {
AudioMixer* Mixer() {
    auto* s = AudioSystem::Current();
    return s ? &s->mixer() : nullptr;
}
}  // namespace

void AudioSource::SetMute(bool m) {
    mute_ = m;
    if (auto* mx = Mixer()) mx->SetVolume(voice_, MixVolume());
}

void AudioSource::SetVolume(float v) {
    // Tested first because clamp lets NaN through, and rounding NaN in MixVolume has no defined
    // result.
    volume_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
    if (auto* mx = Mixer()) mx->SetVolume(voice_, MixVolume());
}

// Logarithmic roll-off: full volume inside minDistance, min/d beyond it,
// held from maxDistance on; blended with 2D by spatialBlend.
int AudioSource::MixVolume() const {
    if (mute_) return 0;
    float gain = volume_;
    auto* s = AudioSystem::Current();
    if (spatialBlend > 0.0f && s && gameObject()) {
        const float d = glm::length(transform()->position() - s->listenerPosition);
        // The lower bounds keep the division below away from zero and maxD from falling under
        // minD.
        const float minD = std::max(minDistance, 1e-3f);
        const float maxD = std::max(maxDistance, minD);
        // With minDistance 2 and maxDistance 10, a source 5 away gets 0.4, and from 10 on it stays
        // at 0.2.
        const float roll = d <= minD ? 1.0f : minD / std::min(d, maxD);
        const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
        gain *= (1.0f - blend) + blend * roll;
    }
    return int(std::lround(gain * kMaxVolume));
}

void AudioSource::PlayDelayed(double seconds) {
    auto* s = AudioSystem::Current();
    if (!s) return;
    s->mixer().Stop(voice_);
    voice_ = {};
    paused_ = false;
    // The old voice is already stopped, so a missing or destroyed clip leaves the source silent.
    if (!clip || clip->IsDestroyed()) return;
    auto sound = s->Sound(*clip);
    if (!sound) return;
    // Half a second is 22050 frames; negative and non-finite delays start at once.
    const int64_t delay = std::isfinite(seconds) && seconds > 0 ? int64_t(std::llround(seconds * kRate)) : 0;
    voice_ = s->mixer().Play(group, sound, loop, MixVolume(), delay);
}

void AudioSource::Stop() {
    if (auto* mx = Mixer()) mx->Stop(voice_);
    voice_ = {};
    paused_ = false;
}

void AudioSource::Pause() {
    paused_ = true;
    if (auto* mx = Mixer()) mx->SetPaused(voice_, true);
}

void AudioSource::UnPause() {
    paused_ = false;
    if (auto* mx = Mixer()) mx->SetPaused(voice_, false);
}

bool AudioSource::isPlaying() const {
    auto* mx = Mixer();
    return mx && !paused_ && mx->IsActive(voice_);
}

double AudioSource::time() const {
    auto* mx = Mixer();
    return mx ? double(mx->Position(voice_)) / kRate : 0.0;
}

// Loop, volume and distance may change while it plays.
void AudioSource::Update() {
    auto* mx = Mixer();
    if (!mx || !voice_.valid()) return;
    mx->SetLoop(voice_, loop);
    mx->SetVolume(voice_, MixVolume());
}

}  // namespace engine::audio
