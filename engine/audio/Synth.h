#pragma once
// Sound made by our own code, for tests, tools and the demo: sine tones and
// short melodies in the mixer's format, and the WAV bytes of them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioMixer.h"

namespace engine::audio {

struct Note {
    double frequency;  // Hz; 0 is a rest
    double seconds;
};

// A sine tone at `amplitude` (0..1) with 5 ms fades at both ends, so notes
// join without clicks.
SoundBuffer Tone(double frequency, double seconds, double amplitude = 0.5, int rate = kRate);
SoundBuffer Melody(const std::vector<Note>& notes, double amplitude = 0.5, int rate = kRate);
// 16-bit PCM WAV file bytes of the buffer.
std::string EncodeWav(const SoundBuffer& sound, int rate = kRate, int channels = kChannels);

// The strongest frequency of interleaved samples (channel 0), by a scan of
// the spectrum from `lowHz` to `highHz` in steps of `stepHz`.
double DominantFrequency(const std::vector<int16_t>& samples, int rate, int channels, double lowHz = 50,
                         double highHz = 4000, double stepHz = 1.0);

}  // namespace engine::audio
