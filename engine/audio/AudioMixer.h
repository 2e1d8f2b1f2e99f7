#pragma once
// The mixing core every audio backend shares: a fixed set of channels (one
// voice each) mixed into interleaved signed 16-bit stereo at kRate. Channel
// 0 is the music channel, then come the video channels, then the effect
// channels, each group handed out first free first. A voice plays a
// decoded sound (once or looping) or a stream fed from another thread (a
// video's sound track).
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
inline constexpr int kVideoChannels = 2;

// Decoded sound in the mixer's format.
struct SoundBuffer {
    std::vector<int16_t> samples;  // frames * kChannels
    size_t frames() const { return samples.size() / kChannels; }
    double length() const { return double(frames()) / kRate; }
};

// Sound placed on its own timeline (positions in frames of kRate), pushed
// by a producer thread in blocks at their positions and read by the mix at
// the positions its clock has reached. What is missing when it is due is
// silence and what was due before is dropped: a late producer never shifts
// what follows, so a video's sound stays on the video's time.
class SoundStream {
public:
    // At most this many frames are held; the oldest go first.
    static constexpr int64_t kMaxHeld = int64_t(10) * 44100;

    void Push(int64_t position, const int16_t* samples, size_t frames);
    void Clear();
    // The position after the last frame pushed; -1 when none is held.
    int64_t End() const;
    int64_t Held() const;

private:
    friend class AudioMixer;
    // Fills `frames` frames from `position` (zeros where nothing was pushed)
    // and drops everything before their end.
    void Read(int64_t position, int16_t* out, size_t frames);
    struct Block {
        int64_t position;
        std::vector<int16_t> samples;
        int64_t end() const { return position + int64_t(samples.size() / 2); }
    };
    mutable std::mutex mutex_;
    std::deque<Block> blocks_;
    int64_t held_ = 0;
};

// Names a voice; reads as stopped once its channel went to another voice.
struct VoiceHandle {
    int channel = -1;
    uint64_t generation = 0;
    bool valid() const { return channel >= 0; }
};

class AudioMixer {
public:
    enum class Group { Music, Video, Effect };
    using Tap = std::function<void(const int16_t* samples, size_t frames)>;

    explicit AudioMixer(int effectChannels = 16);

    // The number of effect channels (the music and video channels come on top).
    // Shrinking stops the voices of the channels that go.
    void AllocateChannels(int effectChannels);
    int effectChannels() const;

    // Starts a voice `delayFrames` after the current mix position. Fails
    // (invalid handle) when the group has no free channel or the sound is empty.
    VoiceHandle Play(Group group, std::shared_ptr<const SoundBuffer> sound, bool loop, int volume,
                     int64_t delayFrames = 0);
    // Plays a stream: mix frame `anchorMix` sounds the stream's position
    // `anchorPosition`, and every later frame the position as far on.
    VoiceHandle PlayStream(Group group, std::shared_ptr<SoundStream> stream, int volume, int64_t anchorMix,
                           int64_t anchorPosition);
    // Moves a stream voice's anchor (after a pause or a seek).
    void Anchor(VoiceHandle v, int64_t anchorMix, int64_t anchorPosition);
    // The stream position the mix has reached on a stream voice; -1 for none.
    int64_t StreamPosition(VoiceHandle v) const;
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
        int64_t startAt = 0;  // a stream's anchor frame in the mix
        int64_t anchorPosition = 0;
    };
    Voice* Find(VoiceHandle v);
    const Voice* Find(VoiceHandle v) const;
    VoiceHandle Start(Group group, Voice voice);
    void MixVoice(Voice& v, int16_t* out, size_t frames, std::vector<int16_t>& scratch);

    mutable std::mutex mutex_;
    std::vector<Voice> voices_;  // [0] music, then kVideoChannels video, then effects
    uint64_t nextGeneration_ = 1;
    int64_t mixed_ = 0;
    Tap tap_;
    std::vector<int16_t> scratch_;
};

}  // namespace engine::audio
