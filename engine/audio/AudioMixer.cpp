/*
 * Mixes a fixed row of voices into stereo blocks. Play and PlayStream fill a Voice, and Start puts
 * it in a free channel of its group; later calls reach it through a handle that Find checks. Mix
 * adds up the active voices and advances mixed_, the frame clock that delayed starts and stream
 * anchors are measured on. SoundStream is the queue between a producer's blocks and the mix, with
 * its own lock, which Mix takes while holding the mixer's.
 */
#include "engine/audio/AudioMixer.h"

#include <SDL_audio.h>

#include <algorithm>
#include <cstring>

namespace engine::audio {

void SoundStream::Push(int64_t position, const int16_t* samples, size_t frames) {
    if (frames == 0) return;
    std::lock_guard lock(mutex_);
    Block b{position, std::vector<int16_t>(samples, samples + frames * kChannels)};
    // What overlaps the last block is already held.
    if (!blocks_.empty() && b.position < blocks_.back().end()) {
        // With held sound ending at 1000, a push of 500 frames at 800 loses its first 200 and is
        // stored from 1000. This keeps blocks_ sorted and free of overlap, which Read relies on. A
        // producer that jumps back must Clear first, or its blocks count as overlap and are
        // dropped.
        const int64_t skip = blocks_.back().end() - b.position;
        if (skip >= int64_t(frames)) return;
        b.samples.erase(b.samples.begin(), b.samples.begin() + std::ptrdiff_t(skip * kChannels));
        b.position += skip;
    }
    held_ += int64_t(b.samples.size() / kChannels);
    blocks_.push_back(std::move(b));
    // The newest block stays even when it alone is longer than kMaxHeld.
    while (held_ > kMaxHeld && blocks_.size() > 1) {
        held_ -= int64_t(blocks_.front().samples.size() / kChannels);
        blocks_.pop_front();
    }
}

void SoundStream::Clear() {
    std::lock_guard lock(mutex_);
    blocks_.clear();
    held_ = 0;
}

int64_t SoundStream::End() const {
    std::lock_guard lock(mutex_);
    return blocks_.empty() ? -1 : blocks_.back().end();
}

int64_t SoundStream::Held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

void SoundStream::Read(int64_t position, int16_t* out, size_t frames) {
    std::memset(out, 0, frames * kChannels * sizeof(int16_t));
    const int64_t end = position + int64_t(frames);
    std::lock_guard lock(mutex_);
    for (const Block& b : blocks_) {
        if (b.position >= end) break;
        const int64_t from = std::max(position, b.position), to = std::min(end, b.end());
        if (from < to)
            std::copy_n(b.samples.begin() + std::ptrdiff_t((from - b.position) * kChannels), (to - from) * kChannels,
                        out + (from - position) * kChannels);
    }
    // A block reaching past the end stays whole, because the next read needs its tail.
    while (!blocks_.empty() && blocks_.front().end() <= end) {
        held_ -= int64_t(blocks_.front().samples.size() / kChannels);
        blocks_.pop_front();
    }
}

AudioMixer::AudioMixer(int effectChannels) { AllocateChannels(effectChannels); }

void AudioMixer::AllocateChannels(int effectChannels) {
    std::lock_guard lock(mutex_);
    // Channels are cut from the end, so only effect voices go; their handles then fail the range
    // check in Find.
    voices_.resize(size_t(1 + kVideoChannels + std::max(0, effectChannels)));
}

int AudioMixer::effectChannels() const {
    std::lock_guard lock(mutex_);
    return int(voices_.size()) - 1 - kVideoChannels;
}

VoiceHandle AudioMixer::Start(Group group, Voice voice) {
    std::lock_guard lock(mutex_);
    // Half-open channel ranges: with kVideoChannels at 2, music is 0, video is 1 and 2, and
    // effects start at 3.
    const size_t first = group == Group::Music ? 0 : group == Group::Video ? 1 : 1 + kVideoChannels;
    const size_t last = group == Group::Music ? 1 : group == Group::Video ? 1 + kVideoChannels : voices_.size();
    for (size_t i = first; i < last; ++i) {
        if (voices_[i].active) continue;
        voice.active = true;
        // Generations are not reused, so a handle to the channel's earlier voice stops matching.
        voice.generation = nextGeneration_++;
        // A sound's startAt arrives as a delay and becomes a mix frame here, under the lock, so no
        // block can be mixed in between. A stream's is a mix frame already.
        if (!voice.stream) voice.startAt += mixed_;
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

VoiceHandle AudioMixer::PlayStream(Group group, std::shared_ptr<SoundStream> stream, int volume, int64_t anchorMix,
                                   int64_t anchorPosition) {
    if (!stream) return {};
    Voice v;
    v.stream = std::move(stream);
    v.volume = std::clamp(volume, 0, kMaxVolume);
    v.startAt = anchorMix;
    v.anchorPosition = anchorPosition;
    return Start(group, std::move(v));
}

void AudioMixer::Anchor(VoiceHandle h, int64_t anchorMix, int64_t anchorPosition) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(h); v && v->stream) {
        v->startAt = anchorMix;
        v->anchorPosition = anchorPosition;
    }
}

int64_t AudioMixer::StreamPosition(VoiceHandle h) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Find(h);
    if (!v || !v->stream) return -1;
    // Holds at anchorPosition until the anchor frame is reached. With mix frame 1000 anchored to
    // position 4410, it gives 5410 once mixed_ is 2000.
    return v->anchorPosition + std::max<int64_t>(0, mixed_ - v->startAt);
}

// Callers hold mutex_ for as long as they use the pointer, since a resize or a new voice could
// change what it points to.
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
    // An empty Voice frees the channel and also lets go of the shared sound or stream.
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
    // For a looping sound this is the place in the current pass, as each wrap sets pos back to 0.
    // A voice that has ended reads 0 too.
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
    // In a block of 1024 frames, a voice due 300 frames from now starts at frame 300; one due
    // after the block waits for a later call.
    if (v.startAt > mixed_) {
        const int64_t wait = v.startAt - mixed_;
        if (wait >= int64_t(frames)) return;
        at = size_t(wait);
    }
    // A paused sound keeps its pos, but mixed_ runs on: a delay also runs out during a pause, and
    // a stream's position moves ahead until Anchor sets it again.
    if (v.paused) return;
    const auto mixBytes = [&](const int16_t* src, size_t n, size_t dstFrame) {
        if (v.volume > 0)
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out + dstFrame * kChannels),
                               reinterpret_cast<const Uint8*>(src), AUDIO_S16SYS, Uint32(n * kChannels * 2),
                               v.volume);
    };
    if (v.stream) {
        // Stays until stopped: its producer may be late, never done early.
        const size_t n = frames - at;
        const int64_t position = v.anchorPosition + (mixed_ + int64_t(at) - v.startAt);
        scratch.resize(n * kChannels);
        // Read is called even at volume 0, so a silent stream still drops what has come due.
        v.stream->Read(position, scratch.data(), n);
        mixBytes(scratch.data(), n, at);
        v.pos += n;
        return;
    }
    const SoundBuffer& s = *v.sound;
    const size_t total = s.frames();
    // A looping sound of 1000 frames at pos 900 gives a block of 256 its last 100 frames, then
    // wraps and adds 156 from the start. Play refuses empty sounds, with which a loop would never
    // get any further.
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
    // Frees the channel in the block where the sound ends, not one block later.
    if (v.pos >= total && !v.loop) v = Voice{};
}

void AudioMixer::Mix(int16_t* out, size_t frames) {
    std::memset(out, 0, frames * kChannels * sizeof(int16_t));
    Tap tap;
    {
        std::lock_guard lock(mutex_);
        for (auto& v : voices_)
            if (v.active) MixVoice(v, out, frames, scratch_);
        // Advanced after the voices, so they all measure from the same block start.
        mixed_ += int64_t(frames);
        // Copied so that it can run after the lock is released; a tap that calls the mixer would
        // otherwise lock the same mutex twice.
        tap = tap_;
    }
    if (tap) tap(out, frames);
}

}  // namespace engine::audio
