#pragma once
// A sound on a scene object: a clip, played once or looping, delayed or at
// once, muted, paused, with a volume and, for 3D sound, a roll-off between
// its minimum and maximum distance from the listener (spatialBlend 0 is
// plain 2D, 1 fully 3D). Plays on the live audio system's mixer, on the
// music channel or an effect channel; with no system (or no free channel)
// it stays silent and reads as not playing.
#include <memory>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"

namespace engine {
class AudioClip;
}

namespace engine::audio {

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float spatialBlend = 1.0f;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    // Music sources take the music channel.
    AudioMixer::Group group = AudioMixer::Group::Effect;

    bool mute() const { return mute_; }
    void SetMute(bool m);
    float volume() const { return volume_; }
    void SetVolume(float v);  // clamped to 0..1

    void Play() { PlayDelayed(0.0); }
    void PlayDelayed(double seconds);
    void Stop();
    void Pause();
    void UnPause();
    // Playing, or waiting for its delayed start; a paused source is not.
    bool isPlaying() const;
    // Seconds of the clip played so far.
    double time() const;

    void Update() override;
    void OnDisable() override { Stop(); }
    void OnDestroy() override { Stop(); }

private:
    int MixVolume() const;
    VoiceHandle voice_;
    bool mute_ = false;
    bool paused_ = false;
    float volume_ = 1.0f;
};

}  // namespace engine::audio
