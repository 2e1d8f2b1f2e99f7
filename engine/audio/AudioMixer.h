#pragma once
// The mixing core every audio backend shares: a fixed set of channels (one
// voice each) mixed into interleaved signed 16-bit stereo at kRate. Channel
// 0 is the music channel; the rest are effect channels, handed out first
// free first. A voice plays a decoded sound (once or looping) or a stream
// fed from another thread (a video's sound track).
//
// The mix is pulled: the device thread of the SDL backend, or the engine's
// frame in headless runs. Every call is safe from any thread (one lock);
// a voice may be asked to start at a later frame of the mix, so a delayed
// start is exact to the sample whoever pulls.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine::audio {

inline constexpr int kRate = 44100;
inline constexpr int kChannels = 2;  // interleaved left, right
inline constexpr int kMaxVolume = 128;

// Decoded sound in the mixer's format.
struct SoundBuffer {
    std::vector<int16_t> samples;  // frames * kChannels
    size_t frames() const { return samples.size() / kChannels; }
    double length() const { return double(frames()) / kRate; }
};

// Samples pushed by a producer thread and drained by the mix.
class SoundStream {
public:
    void Push(const int16_t* samples, size_t frames);
    // Frames queued and not yet mixed.
    size_t Queued() const;
    void Clear();
    // The producer is done: once drained, the voice ends.
    void Finish();
    bool Finished() const;

private:
    friend class AudioMixer;
    size_t Take(int16_t* out, size_t frames);
    mutable std::mutex mutex_;
    std::deque<int16_t> queue_;
    bool finished_ = false;
};

// Names a voice; reads as stopped once its channel went to another voice.
struct VoiceHandle {
    int channel = -1;
    uint64_t generation = 0;
    bool valid() const { return channel >= 0; }
};

class AudioMixer {
public:
    enum class Group { Music, Effect };
    using Tap = std::function<void(const int16_t* samples, size_t frames)>;

    explicit AudioMixer(int effectChannels = 16);

    // The number of effect channels (the music channel comes on top).
    // Shrinking stops the voices of the channels that go.
    void AllocateChannels(int effectChannels);
    int effectChannels() const;

    // Starts a voice `delayFrames` after the current mix position. Fails
    // (invalid handle) when the group has no free channel or the sound is empty.
    VoiceHandle Play(Group group, std::shared_ptr<const SoundBuffer> sound, bool loop, int volume,
                     int64_t delayFrames = 0);
    VoiceHandle PlayStream(Group group, std::shared_ptr<SoundStream> stream, int volume);
    void Stop(VoiceHandle v);
    void StopAll();
    void SetPaused(VoiceHandle v, bool paused);
    void SetVolume(VoiceHandle v, int volume);
    void SetLoop(VoiceHandle v, bool loop);
    // Playing or waiting for its delayed start (paused counts as playing).
    bool IsActive(VoiceHandle v) const;
    // Frames of the sound played so far.
    size_t Position(VoiceHandle v) const;
    int ActiveVoices() const;

    // Mixes the next `frames` frames into `out` (frames * kChannels samples),
    // then hands them to the tap.
    void Mix(int16_t* out, size_t frames);
    // Frames mixed since the mixer was made.
    int64_t MixedFrames() const;
    // Called with every mixed block, on the thread that mixes.
    void SetTap(Tap tap);

private:
    struct Voice {
        bool active = false;
        uint64_t generation = 0;
        std::shared_ptr<const SoundBuffer> sound;
        std::shared_ptr<SoundStream> stream;
        size_t pos = 0;
        bool loop = false;
        bool paused = false;
        int volume = kMaxVolume;
        int64_t startAt = 0;
    };
    Voice* Find(VoiceHandle v);
    const Voice* Find(VoiceHandle v) const;
    VoiceHandle Start(Group group, Voice voice);
    void MixVoice(Voice& v, int16_t* out, size_t frames, std::vector<int16_t>& scratch);

    mutable std::mutex mutex_;
    std::vector<Voice> voices_;  // [0] music, then effects
    uint64_t nextGeneration_ = 1;
    int64_t mixed_ = 0;
    Tap tap_;
    std::vector<int16_t> scratch_;
};

}  // namespace engine::audio
