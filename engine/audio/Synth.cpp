/*
 * Generates 16-bit sound and measures it. Tone and Melody both build a buffer by appending faded
 * sine tones, EncodeWav puts a 44-byte header before a buffer's samples, and DominantFrequency
 * works the other way, finding the strongest pitch in samples it is given. The functions share no
 * state, so they can be called in any order.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace engine::audio {

namespace {
void AppendTone(SoundBuffer& out, double frequency, double seconds, double amplitude, int rate) {
    const size_t frames = size_t(std::max(0.0, seconds) * rate);
    // At 48000 Hz a fade is 240 frames; a tone shorter than two fades gives half its frames to
    // each. With a fade of 0 neither branch below is taken, so nothing divides by zero.
    const size_t fade = std::min(frames / 2, size_t(rate / 200));
    out.samples.reserve(out.samples.size() + frames * kChannels);
    for (size_t i = 0; i < frames; ++i) {
        double env = 1.0;
        if (i < fade) env = double(i) / double(fade);
        else if (frames - i <= fade) env = double(frames - i) / double(fade);
        // A frequency of 0 or less still writes its full length, as silence, which keeps the
        // timing of rests in a melody.
        const double v = frequency > 0 ? std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate) : 0.0;
        const auto s = int16_t(std::lround(std::clamp(v * amplitude * env, -1.0, 1.0) * 32767.0));
        for (int c = 0; c < kChannels; ++c) out.samples.push_back(s);
    }
}

void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(char(uint8_t(v >> (8 * i))));
}
}  // namespace

SoundBuffer Tone(double frequency, double seconds, double amplitude, int rate) {
    SoundBuffer b;
    AppendTone(b, frequency, seconds, amplitude, rate);
    return b;
}

SoundBuffer Melody(const std::vector<Note>& notes, double amplitude, int rate) {
    SoundBuffer b;
    for (const auto& n : notes) AppendTone(b, n.frequency, n.seconds, amplitude, rate);
    return b;
}

std::string EncodeWav(const SoundBuffer& sound, int rate, int channels) {
    const uint32_t data = uint32_t(sound.samples.size() * 2);
    std::string s = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    Put(s, 36 + data, 4);
    s += "WAVEfmt ";
    Put(s, 16, 4);
    Put(s, 1, 2);
    Put(s, uint32_t(channels), 2);
    Put(s, uint32_t(rate), 4);
    Put(s, uint32_t(rate * channels * 2), 4);
    Put(s, uint32_t(channels * 2), 2);
    Put(s, 16, 2);
    s += "data";
    Put(s, data, 4);
    const size_t at = s.size();
    s.resize(at + data);
    std::memcpy(s.data() + at, sound.samples.data(), data);
    return s;
}

double DominantFrequency(const std::vector<int16_t>& samples, int rate, int channels, double lowHz, double highHz,
                         double stepHz) {
    const size_t frames = samples.size() / size_t(std::max(1, channels));
    // A window of at most a second keeps the scan short and fine enough.
    const size_t n = std::min(frames, size_t(rate));
    // Starting below 0 lets silence, where every power is 0, return lowHz; on a tie the lower
    // frequency stays.
    double best = 0, bestPower = -1;
    for (double f = lowHz; f <= highHz; f += stepHz) {
        const double w = 2.0 * std::numbers::pi * f / rate;
        // Goertzel: the power of one frequency.
        double s1 = 0, s2 = 0;
        const double coeff = 2.0 * std::cos(w);
        for (size_t i = 0; i < n; ++i) {
            const double s0 = samples[i * size_t(channels)] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > bestPower) bestPower = power, best = f;
    }
    return best;
}

}  // namespace engine::audio
