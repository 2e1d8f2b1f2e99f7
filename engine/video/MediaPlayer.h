#pragma once
// A video player component. It opens a location (a disk path, an entry of
// the package archive, an http(s) URL), plays it on the engine clock and
// draws its frames on a RawImage, found by `targetPath` (a path below the
// player's object, "" for the player's own object) or set directly.
//
// Events reach the listeners on the main thread, in order, in one fixed
// phase of the frame (PreUpdate) and never inside the call that caused
// them; none follows CloseVideo. The frame shown at play time t is the one
// for t, waited for if the decoder is behind, so a run stepped frame by
// frame shows the same pictures every time.
//
// The video's own sound plays on a video channel of the live audio
// system's mixer, on the same time: the mix frame of the engine time at
// which playback started (or resumed, or seeked) sounds that position of
// the track. Each frame the player waits for the sound through a little
// past its position, as it waits for pictures, so a headless mix (pulled
// on the engine clock) gets the same samples every run.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/video/VideoSource.h"

namespace engine {
class RawImage;
class Texture;
}  // namespace engine

namespace engine::video {

class MediaPlayer : public Component {
public:
    enum class EventType : int32_t { ReadyToPlay = 1, Started = 2, FirstFrameReady = 3, FinishedPlaying = 4, Error = 5 };
    enum class ErrorCode : int32_t { None = 0, LoadFailed = 100, DecodeFailed = 200 };
    using Listener = std::function<void(MediaPlayer*, EventType, ErrorCode)>;

    // The real (libav*) player; a test hands in another source.
    MediaPlayer();
    explicit MediaPlayer(std::unique_ptr<VideoSource> source);
    ~MediaPlayer() override;

    std::string targetPath;
    Ref<RawImage> target;

    // Closes what was open, then opens `location`; playback starts by
    // itself once ready when autoStart is set. False for an empty location.
    bool OpenVideoFromFile(const std::string& location, bool autoStart = true);
    void CloseVideo();
    void Play();
    void Pause();
    void Stop();  // pauses and goes back to the start
    void Seek(double ms);
    double GetCurrentTimeMs() const;
    double GetDurationMs() const;
    bool IsPlaying() const { return state_ == State::Playing; }
    bool IsPaused() const { return state_ == State::Paused; }
    bool IsFinished() const { return state_ == State::Finished; }
    // The sound's switch and volume (0..1), kept across videos.
    void SetMute(bool mute);
    bool mute() const { return mute_; }
    void SetVolume(float volume);
    float volume() const { return volume_; }
    // The sound track is playing on the mixer.
    bool SoundPlaying() const;
    const std::string& location() const { return location_; }
    const VideoInfo& info() const { return info_; }
    // The frame on show, its index -1 when none.
    const VideoFrame& currentFrame() const { return shown_; }

    int AddListener(Listener fn);
    void RemoveListener(int id);
    // Removes every listener added with this tag, then adds fn with it: a
    // handler registered this way is there exactly once.
    void SetListener(const std::string& tag, Listener fn);
    void RemoveListener(const std::string& tag);

    void Awake() override;
    void OnDestroy() override;

    // The frame phase: opening, frame choice, events. Public for tests that
    // drive a player without an engine frame.
    void Tick();

private:
    enum class State { Closed, Opening, Ready, Playing, Paused, Finished, Failed };
    void Queue(EventType type, ErrorCode code = ErrorCode::None);
    void Deliver();
    void Show(const VideoFrame& frame);
    double Now() const;
    RawImage* Target();
    void StartSound();
    void StopSound();
    int MixVolume() const;

    std::unique_ptr<VideoSource> source_;
    std::string location_;
    VideoInfo info_;
    State state_ = State::Closed;
    bool autoStart_ = true;
    bool startPending_ = false;
    bool firstFrameSent_ = false;
    double playStart_ = 0.0;  // engine time at which the position was posBase_
    double posBase_ = 0.0;    // seconds
    VideoFrame shown_;
    std::shared_ptr<Texture> texture_;
    struct Pending { EventType type; ErrorCode code; };
    std::vector<Pending> pending_;
    struct Entry { int id; std::string tag; Listener fn; };
    std::vector<Entry> listeners_;
    int nextListener_ = 1;
    int hook_ = 0;
    uint64_t openGeneration_ = 0;
    std::shared_ptr<audio::SoundStream> sound_;
    audio::VoiceHandle voice_;
    bool mute_ = false;
    float volume_ = 1.0f;
};

}  // namespace engine::video
