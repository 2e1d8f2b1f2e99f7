// Sounds and videos from outside bytes: the mixer's decoder (MP3, OGG, WAV)
// and the video source (container, picture and sound decoders, scaler,
// resampler) on a small mutated file. A bad input gives a failure or no
// sound, never a crash; whatever decodes has the sizes it claims. Bounded:
// a few frames of play at most.
//
// The first byte picks: even, a sound; odd, a video, with bit 1 a seek and
// bit 2 its sound track left out.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/video/IndexedVideo.h"
#include "engine/video/VideoSource.h"
#include "fuzz/FuzzSupport.h"

namespace {
std::unique_ptr<engine::Engine> g_engine;
std::unique_ptr<engine::audio::AudioSystem> g_audio;
std::string g_file;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velto_fuzz::QuietLogs();
    engine::video::QuietLibav();
    g_engine = std::make_unique<engine::Engine>(std::make_shared<engine::ManualClock>());
    g_audio = std::make_unique<engine::audio::AudioSystem>(*g_engine);
    g_file = "/tmp/velto-fuzz-media-" + std::to_string(::getpid()) + ".mp4";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velto_fuzz::Input input(data, size);
    const uint8_t pick = input.Byte();
    const auto bytes = input.Rest();
    if (pick % 2 == 0) {
        std::string error;
        auto sound = engine::audio::DecodeSound(bytes, &error);
        if (!sound) {
            FUZZ_CHECK(!error.empty());
            return 0;
        }
        FUZZ_CHECK(sound->samples.size() == sound->frames() * engine::audio::kChannels && sound->frames() > 0);
        return 0;
    }
    std::FILE* f = std::fopen(g_file.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    auto source = engine::video::MakeAvVideoSource();
    auto sound = pick & 4 ? nullptr : std::make_shared<engine::audio::SoundStream>();
    source->SetAudioSink(sound);
    source->Open(g_file);
    engine::video::VideoInfo info;
    std::string error;
    const auto status = source->Poll(true, info, error);
    if (status != engine::video::VideoSource::Status::Ready) {
        FUZZ_CHECK(status == engine::video::VideoSource::Status::Failed && !error.empty());
        return 0;
    }
    FUZZ_CHECK(info.width > 0 && info.height > 0 && info.width <= 8192 && info.height <= 8192 && info.fps > 0);
    FUZZ_CHECK(!info.hasAudio || sound);
    const auto play = [&](double from) {
        for (int i = 0; i < 6; ++i) {
            const double t = from + i / info.fps;
            engine::video::VideoFrame frame;
            const auto got = source->FrameAt(t, frame, error);
            if (got == engine::video::VideoSource::Fetch::Frame) {
                FUZZ_CHECK(frame.rgba && frame.rgba->size() == size_t(frame.width) * size_t(frame.height) * 4);
            } else if (got != engine::video::VideoSource::Fetch::Early) {
                break;
            }
            source->WaitAudio(t + 0.1);
        }
        // Held sound is bounded whatever the track claims.
        if (sound) FUZZ_CHECK(sound->Held() <= engine::audio::SoundStream::kMaxHeld);
    };
    play(0);
    if (pick & 2) {
        source->Seek(0.1);
        play(0.1);
    }
    source->Close();
    return 0;
}
