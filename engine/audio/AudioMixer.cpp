#include "engine/audio/AudioMixer.h"

#include <SDL_audio.h>

#include <algorithm>
#include <cstring>

namespace engine::audio {

void SoundStream::Push(const int16_t* samples, size_t frames) {
    std::lock_guard lock(mutex_);
    queue_.insert(queue_.end(), samples, samples + frames * kChannels);
}

size_t SoundStream::Queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size() / kChannels;
}

void SoundStream::Clear() {
    std::lock_guard lock(mutex_);
    queue_.clear();
}

void SoundStream::Finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
}

bool SoundStream::Finished() const {
    std::lock_guard lock(mutex_);
    return finished_ && queue_.empty();
}

size_t SoundStream::Take(int16_t* out, size_t frames) {
    std::lock_guard lock(mutex_);
    const size_t n = std::min(frames, queue_.size() / kChannels);
    std::copy_n(queue_.begin(), n * kChannels, out);
    queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(n * kChannels));
    return n;
}

AudioMixer::AudioMixer(int effectChannels) { AllocateChannels(effectChannels); }

void AudioMixer::AllocateChannels(int effectChannels) {
    std::lock_guard lock(mutex_);
    voices_.resize(size_t(1 + std::max(0, effectChannels)));
}

int AudioMixer::effectChannels() const {
    std::lock_guard lock(mutex_);
    return int(voices_.size()) - 1;
}

VoiceHandle AudioMixer::Start(Group group, Voice voice) {
    std::lock_guard lock(mutex_);
    size_t first = group == Group::Music ? 0 : 1;
    size_t last = group == Group::Music ? 1 : voices_.size();
    for (size_t i = first; i < last; ++i) {
        if (voices_[i].active) continue;
        voice.active = true;
        voice.generation = nextGeneration_++;
        voice.startAt += mixed_;
        voices_[i] = std::move(voice);
        return {int(i), voices_[i].generation};
    }
    return {};
}

VoiceHandle AudioMixer::Play(Group group, std::shared_ptr<const SoundBuffer> sound, bool loop, int volume,
                             int64_t delayFrames) {
    if (!sound || sound->frames() == 0) return {};
    Voice v;
    v.sound = std::move(sound);
    v.loop = loop;
    v.volume = std::clamp(volume, 0, kMaxVolume);
    v.startAt = std::max<int64_t>(0, delayFrames);
    return Start(group, std::move(v));
}

VoiceHandle AudioMixer::PlayStream(Group group, std::shared_ptr<SoundStream> stream, int volume) {
    if (!stream) return {};
    Voice v;
    v.stream = std::move(stream);
    v.volume = std::clamp(volume, 0, kMaxVolume);
    return Start(group, std::move(v));
}

AudioMixer::Voice* AudioMixer::Find(VoiceHandle h) {
    if (h.channel < 0 || size_t(h.channel) >= voices_.size()) return nullptr;
    Voice& v = voices_[size_t(h.channel)];
    return v.active && v.generation == h.generation ? &v : nullptr;
}

const AudioMixer::Voice* AudioMixer::Find(VoiceHandle h) const {
    return const_cast<AudioMixer*>(this)->Find(h);
}

void AudioMixer::Stop(VoiceHandle h) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(h)) *v = Voice{};
}

void AudioMixer::StopAll() {
    std::lock_guard lock(mutex_);
    for (auto& v : voices_) v = Voice{};
}

void AudioMixer::SetPaused(VoiceHandle h, bool paused) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(h)) v->paused = paused;
}

void AudioMixer::SetVolume(VoiceHandle h, int volume) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(h)) v->volume = std::clamp(volume, 0, kMaxVolume);
}

void AudioMixer::SetLoop(VoiceHandle h, bool loop) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(h)) v->loop = loop;
}

bool AudioMixer::IsActive(VoiceHandle h) const {
    std::lock_guard lock(mutex_);
    return Find(h) != nullptr;
}

size_t AudioMixer::Position(VoiceHandle h) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Find(h);
    return v ? v->pos : 0;
}

int AudioMixer::ActiveVoices() const {
    std::lock_guard lock(mutex_);
    return int(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

int64_t AudioMixer::MixedFrames() const {
    std::lock_guard lock(mutex_);
    return mixed_;
}

void AudioMixer::SetTap(Tap tap) {
    std::lock_guard lock(mutex_);
    tap_ = std::move(tap);
}

// One voice over the block: the delayed start lands on its own frame; a
// looping sound wraps inside the block. The volume is applied the way the
// SDL mixer applies a channel's (SDL_MixAudioFormat, clipping per voice).
void AudioMixer::MixVoice(Voice& v, int16_t* out, size_t frames, std::vector<int16_t>& scratch) {
    size_t at = 0;
    if (v.startAt > mixed_) {
        const int64_t wait = v.startAt - mixed_;
        if (wait >= int64_t(frames)) return;
        at = size_t(wait);
    }
    if (v.paused) return;
    const auto mixBytes = [&](const int16_t* src, size_t n, size_t dstFrame) {
        if (v.volume > 0)
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out + dstFrame * kChannels),
                               reinterpret_cast<const Uint8*>(src), AUDIO_S16SYS, Uint32(n * kChannels * 2),
                               v.volume);
    };
    if (v.stream) {
        scratch.resize((frames - at) * kChannels);
        const size_t n = v.stream->Take(scratch.data(), frames - at);
        mixBytes(scratch.data(), n, at);
        v.pos += n;
        if (n < frames - at && v.stream->Finished()) v = Voice{};
        return;
    }
    const SoundBuffer& s = *v.sound;
    const size_t total = s.frames();
    while (at < frames) {
        if (v.pos >= total) {
            if (!v.loop) {
                v = Voice{};
                return;
            }
            v.pos = 0;
        }
        const size_t n = std::min(frames - at, total - v.pos);
        mixBytes(s.samples.data() + v.pos * kChannels, n, at);
        v.pos += n;
        at += n;
    }
    if (v.pos >= total && !v.loop) v = Voice{};
}

void AudioMixer::Mix(int16_t* out, size_t frames) {
    std::memset(out, 0, frames * kChannels * sizeof(int16_t));
    Tap tap;
    {
        std::lock_guard lock(mutex_);
        for (auto& v : voices_)
            if (v.active) MixVoice(v, out, frames, scratch_);
        mixed_ += int64_t(frames);
        tap = tap_;
    }
    if (tap) tap(out, frames);
}

}  // namespace engine::audio
