/*
 * Plays one video at a time as a state machine that Tick steps once a frame from a PreUpdate hook.
 * The control calls only change the state, the position or a start request; Tick opens the source,
 * starts playback, fetches the frame that is due and delivers the queued events last. While
 * playing, the position is posBase_ plus the engine time since playStart_, and pictures and sound
 * are both placed from that pair. Opening begins with CloseVideo, which clears what belongs to the
 * previous video.
 */
#include "engine/video/MediaPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/files/FileLocation.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"

namespace engine::video {
namespace {

// How far past its position the sound must be decoded each frame: more
// than one frame's step, so the next mix never finds a gap.
constexpr double kSoundLead = 0.1;

audio::AudioSystem* Audio() { return audio::AudioSystem::Current(); }

}  // namespace

MediaPlayer::MediaPlayer() : source_(MakeAvVideoSource()) {}
MediaPlayer::MediaPlayer(std::unique_ptr<VideoSource> source) : source_(std::move(source)) {}

MediaPlayer::~MediaPlayer() {
    // The hook's callback holds this, so it must not outlive the object. OnDestroy zeroes hook_,
    // which keeps this from removing it twice.
    if (hook_ && Engine::HasCurrent()) Engine::Current().RemoveHook(hook_);
}

void MediaPlayer::Awake() {
    if (!hook_ && Engine::HasCurrent()) hook_ = Engine::Current().AddHook(Phase::PreUpdate, [this] { Tick(); });
}

void MediaPlayer::OnDestroy() {
    CloseVideo();
    if (hook_ && Engine::HasCurrent()) Engine::Current().RemoveHook(hook_);
    hook_ = 0;
}

// With no engine the clock stands at 0, so a player ticked by hand stays at posBase_.
double MediaPlayer::Now() const { return Engine::HasCurrent() ? Engine::Current().time().unscaledTime : 0.0; }

bool MediaPlayer::OpenVideoFromFile(const std::string& location, bool autoStart) {
    CloseVideo();
    if (location.empty()) return false;
    location_ = location;
    autoStart_ = autoStart;
    state_ = State::Opening;
    // No mixer, no sound: the decoder then skips the track.
    sound_ = Audio() ? std::make_shared<audio::SoundStream>() : nullptr;
    source_->SetAudioSink(sound_);
    source_->Open(location);
    return true;
}

void MediaPlayer::CloseVideo() {
    // A Deliver loop in progress compares this number and stops, so a listener may close or reopen
    // the player from inside its callback.
    ++openGeneration_;
    pending_.clear();
    StopSound();
    if (state_ != State::Closed) source_->Close();
    state_ = State::Closed;
    startPending_ = false;
    firstFrameSent_ = false;
    posBase_ = 0;
    shown_ = {};
    info_ = {};
    location_.clear();
}

// Only asks for a start: Tick performs it, so Started is never raised inside this call. A finished
// video is rewound and set to Paused first, because Tick starts only from Ready or Paused.
void MediaPlayer::Play() {
    switch (state_) {
        case State::Opening: autoStart_ = true; break;
        case State::Finished:
            posBase_ = 0;
            source_->Seek(0);
            state_ = State::Paused;
            [[fallthrough]];
        case State::Ready:
        case State::Paused: startPending_ = true; break;
        default: break;
    }
}

void MediaPlayer::Pause() {
    startPending_ = false;
    if (state_ == State::Opening) autoStart_ = false;
    if (state_ != State::Playing) return;
    // Folds the time played into the base while playStart_ still applies: base 2.0, started at
    // 10.0, now 11.5 gives 3.5. The cap keeps a late call from passing the end.
    posBase_ = std::min(posBase_ + (Now() - playStart_), info_.duration);
    state_ = State::Paused;
    if (auto* a = Audio()) a->mixer().SetPaused(voice_, true);
}

void MediaPlayer::Stop() {
    Pause();
    // Pause has already turned Playing into Paused, so these three states cover every opened video
    // that can be rewound.
    if (state_ == State::Paused || state_ == State::Finished || state_ == State::Ready) {
        posBase_ = 0;
        source_->Seek(0);
        if (state_ == State::Finished) state_ = State::Paused;
    }
}

void MediaPlayer::Seek(double ms) {
    if (state_ == State::Closed || state_ == State::Opening || state_ == State::Failed) return;
    const double to = std::clamp(ms / 1000.0, 0.0, std::max(0.0, info_.duration));
    posBase_ = to;
    // Both halves of the position move together; with the old playStart_ the time already played
    // would be added on top of the target.
    playStart_ = Now();
    source_->Seek(to);
    // Only a running voice is moved here. A paused one gets its anchor from StartSound when
    // playback resumes.
    if (auto* a = Audio(); a && state_ == State::Playing)
        a->mixer().Anchor(voice_, a->MixFrameAt(playStart_), int64_t(std::llround(to * audio::kRate)));
    if (state_ == State::Finished) state_ = State::Paused;
}

int MediaPlayer::MixVolume() const { return mute_ ? 0 : int(std::lround(volume_ * audio::kMaxVolume)); }

void MediaPlayer::SetMute(bool mute) {
    mute_ = mute;
    if (auto* a = Audio()) a->mixer().SetVolume(voice_, MixVolume());
}

void MediaPlayer::SetVolume(float volume) {
    // NaN would pass through clamp unchanged, so non-finite values become full volume; 1.7 becomes
    // 1.0.
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    if (auto* a = Audio()) a->mixer().SetVolume(voice_, MixVolume());
}

bool MediaPlayer::SoundPlaying() const {
    auto* a = Audio();
    return a && state_ == State::Playing && a->mixer().IsActive(voice_);
}

// Position posBase_ sounds at the mix frame of playStart_.
void MediaPlayer::StartSound() {
    auto* a = Audio();
    if (!a || !sound_ || !info_.hasAudio) return;
    const int64_t at = a->MixFrameAt(playStart_), position = int64_t(std::llround(posBase_ * audio::kRate));
    auto& mixer = a->mixer();
    // After a pause the voice still exists and is anchored anew; after StopSound the handle is
    // empty, so a new voice is made.
    if (mixer.IsActive(voice_)) {
        mixer.Anchor(voice_, at, position);
        mixer.SetPaused(voice_, false);
    } else {
        voice_ = mixer.PlayStream(audio::AudioMixer::Group::Video, sound_, MixVolume(), at, position);
    }
}

void MediaPlayer::StopSound() {
    if (auto* a = Audio()) a->mixer().Stop(voice_);
    voice_ = {};
}

double MediaPlayer::GetCurrentTimeMs() const {
    double pos = posBase_;
    if (state_ == State::Playing) pos += Now() - playStart_;
    if (state_ == State::Finished) pos = info_.duration;
    return std::clamp(pos, 0.0, std::max(0.0, info_.duration)) * 1000.0;
}

double MediaPlayer::GetDurationMs() const { return info_.duration * 1000.0; }

int MediaPlayer::AddListener(Listener fn) {
    const int id = nextListener_++;
    listeners_.push_back({id, {}, std::move(fn)});
    return id;
}

void MediaPlayer::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void MediaPlayer::SetListener(const std::string& tag, Listener fn) {
    RemoveListener(tag);
    listeners_.push_back({nextListener_++, tag, std::move(fn)});
}

void MediaPlayer::RemoveListener(const std::string& tag) {
    // Listeners from AddListener carry an empty tag, so removing by an empty tag must not match
    // them.
    std::erase_if(listeners_, [&](const Entry& e) { return !e.tag.empty() && e.tag == tag; });
}

void MediaPlayer::Queue(EventType type, ErrorCode code) { pending_.push_back({type, code}); }

void MediaPlayer::Deliver() {
    const uint64_t generation = openGeneration_;
    // The events are moved out first, so a listener that closes the player can clear pending_
    // without disturbing this loop. Listeners are copied per event: one removed during an event
    // may still get that event, but not the next.
    auto events = std::move(pending_);
    pending_.clear();
    for (const Pending& p : events) {
        auto listeners = listeners_;  // a listener may add or remove listeners
        for (auto& l : listeners) {
            if (openGeneration_ != generation) return;  // closed or reopened: the rest is stale
            if (l.fn) l.fn(this, p.type, p.code);
        }
    }
}

RawImage* MediaPlayer::Target() {
    if (auto* t = target.get()) return t;
    if (!gameObject()) return nullptr;
    GameObject* obj = targetPath.empty() ? gameObject() : gameObject()->Find(targetPath);
    auto* raw = obj ? obj->GetComponent<RawImage>() : nullptr;
    // Keeps the component found, so the path is searched again only while nothing is found or
    // after the reference is lost.
    if (raw) target = raw->RefAs<RawImage>();
    return raw;
}

void MediaPlayer::Show(const VideoFrame& f) {
    shown_ = f;
    if (!f.rgba) return;
    if (!texture_ || texture_->width() != f.width || texture_->height() != f.height)
        texture_ = Texture::Create(f.width, f.height, Color::Clear(), "video");
    SDL_Surface* s = texture_->surface();
    const auto* src = f.rgba->data();
    // Copied row by row because the surface's pitch may exceed the frame's tightly packed width *
    // 4 bytes; a row of 3 pixels is 12 bytes in the source.
    for (int y = 0; y < f.height; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch), src + size_t(y) * size_t(f.width) * 4,
                    size_t(f.width) * 4);
    texture_->MarkModified();
    if (auto* raw = Target(); raw && raw->texture() != texture_) raw->SetTexture(texture_);
}

void MediaPlayer::Tick() {
    if (state_ == State::Opening) {
        std::string why;
        // A local location is waited for, so it starts on the same tick in every run; a network
        // one is asked again each tick without holding up the frame.
        const auto status = source_->Poll(!IsNetworkUrl(location_), info_, why);
        if (status == VideoSource::Status::Ready) {
            state_ = State::Ready;
            Queue(EventType::ReadyToPlay);
            if (autoStart_) startPending_ = true;
        } else if (status == VideoSource::Status::Failed) {
            state_ = State::Failed;
            LogError("video: " + why);
            Queue(EventType::Error, ErrorCode::LoadFailed);
        }
    }
    // Placed between opening and frame choice, so a single tick can go from ready through started
    // to the first picture, queueing the events in that order.
    if (startPending_ && (state_ == State::Ready || state_ == State::Paused)) {
        startPending_ = false;
        state_ = State::Playing;
        playStart_ = Now();
        StartSound();
        Queue(EventType::Started);
    }
    if (state_ == State::Playing) {
        const double pos = posBase_ + (Now() - playStart_);
        VideoFrame frame;
        std::string why;
        switch (source_->FrameAt(pos, frame, why)) {
            case VideoSource::Fetch::Frame:
                // At 25 pictures and 50 ticks a second a frame is returned about twice; only the
                // first return is copied to the texture.
                if (frame.index != shown_.index || frame.pts != shown_.pts) Show(frame);
                if (!firstFrameSent_) {
                    firstFrameSent_ = true;
                    Queue(EventType::FirstFrameReady);
                }
                break;
            case VideoSource::Fetch::Early: break;
            case VideoSource::Fetch::End:
                state_ = State::Finished;
                StopSound();
                Queue(EventType::FinishedPlaying);
                break;
            case VideoSource::Fetch::Failed:
                state_ = State::Failed;
                StopSound();
                LogError("video: " + location_ + ": " + why);
                Queue(EventType::Error, ErrorCode::DecodeFailed);
                break;
        }
        // Checked again because the switch may have ended playback. At position 2.0 this waits for
        // sound through 2.1.
        if (state_ == State::Playing && voice_.valid()) source_->WaitAudio(pos + kSoundLead);
    }
    // Comes last so that listeners see the settled state and may call the player's controls.
    Deliver();
}

}  // namespace engine::video
