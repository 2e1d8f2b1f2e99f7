// Media against their references, in one run, alternating ours and theirs
// round by round so machine load hits both alike:
//   video: CPU time per frame decoding a generated 1280x720 clip of 600
//          frames to RGBA through our source, against
//          `ffmpeg -threads 1 -i CLIP -f rawvideo -pix_fmt rgba -y /dev/null`
//          (Debian's ffmpeg, which scripts/bench.sh installs), both single-
//          threaded, start-up taken off (the same run on a one-frame clip);
//   mix:   CPU time of 32 playing effects and music mixed through our
//          mixer, against SDL2_mixer playing the same chunks on its own
//          channels, both on SDL's dummy device for the same wall time.
// Prints each round and the median ratios (ours / reference).
#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/Synth.h"
#include "engine/video/IndexedVideo.h"
#include "engine/video/VideoSource.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

double ProcessCpu() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Ours: every frame of the clip through the video source, in order.
double OurDecodeCpu(const std::string& clip, int frames) {
    auto source = video::MakeAvVideoSource();
    const double start = ProcessCpu();
    source->Open(clip);
    video::VideoInfo info;
    std::string error;
    if (source->Poll(true, info, error) != video::VideoSource::Status::Ready) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::exit(1);
    }
    int got = 0;
    for (int i = 0; i < frames; ++i) {
        video::VideoFrame f;
        if (source->FrameAt((i + 0.5) / info.fps, f, error) == video::VideoSource::Fetch::Frame) ++got;
    }
    source->Close();
    if (got != frames) {
        std::fprintf(stderr, "bench: decoded %d of %d frames\n", got, frames);
        std::exit(1);
    }
    return ProcessCpu() - start;
}

// Theirs: the ffmpeg command's user and system time.
double FfmpegCpu(const std::string& ffmpeg, const std::string& clip) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stderr);
        execl(ffmpeg.c_str(), "ffmpeg", "-nostdin", "-threads", "1", "-i", clip.c_str(), "-f", "rawvideo", "-pix_fmt",
              "rgba", "-y", "/dev/null", nullptr);
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench: ffmpeg failed on %s\n", clip.c_str());
        std::exit(1);
    }
    auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return secs(ru.ru_utime) + secs(ru.ru_stime);
}

struct MixSetup {
    std::vector<audio::SoundBuffer> effects;
    audio::SoundBuffer music;
};

void OurMixHook(void* mixer, Uint8* stream, int len) {
    static_cast<audio::AudioMixer*>(mixer)->Mix(reinterpret_cast<int16_t*>(stream), size_t(len) / 4);
}

// CPU spent while the device plays `seconds` of sound with 32 effects
// and music on, mixed by us (ours) or by SDL2_mixer's channels.
double MixCpu(const MixSetup& s, bool ours, double seconds) {
    std::vector<Mix_Chunk*> chunks;
    audio::AudioMixer mixer(32);
    std::vector<std::shared_ptr<audio::SoundBuffer>> keep;
    if (ours) {
        for (auto& e : s.effects) {
            keep.push_back(std::make_shared<audio::SoundBuffer>(e));
            mixer.Play(audio::AudioMixer::Group::Effect, keep.back(), true, 100);
        }
        keep.push_back(std::make_shared<audio::SoundBuffer>(s.music));
        mixer.Play(audio::AudioMixer::Group::Music, keep.back(), true, 100);
    } else {
        Mix_AllocateChannels(33);
        auto add = [&](const audio::SoundBuffer& b) {
            Mix_Chunk* c = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<int16_t*>(b.samples.data())),
                                             Uint32(b.samples.size() * 2));
            Mix_VolumeChunk(c, 100);
            chunks.push_back(c);
            Mix_PlayChannel(-1, c, -1);
        };
        for (auto& e : s.effects) add(e);
        add(s.music);
    }
    const double start = ProcessCpu();
    if (ours) Mix_HookMusic(OurMixHook, &mixer);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    if (ours) Mix_HookMusic(nullptr, nullptr);
    else Mix_HaltChannel(-1);
    const double cpu = ProcessCpu() - start;
    for (auto* c : chunks) Mix_FreeChunk(c);
    return cpu;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    video::QuietLibav();
    const fs::path work = fs::temp_directory_path() / ("velto-media-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string clip = (work / "clip720.mp4").string(), one = (work / "one720.mp4").string();
    std::string error;
    for (auto [path, frames] : {std::pair{clip, 600}, std::pair{one, 1}})
        if (!video::WriteIndexedVideo(path, {.width = 1280, .height = 720, .fps = 30, .frames = frames}, &error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            return 1;
        }
    const char* ffmpegEnv = std::getenv("FFMPEG");
    const std::string ffmpeg = ffmpegEnv ? ffmpegEnv : "/usr/bin/ffmpeg";
    const bool haveFfmpeg = access(ffmpeg.c_str(), X_OK) == 0;
    if (!haveFfmpeg) std::printf("video: no %s (scripts/bench.sh installs it); ours only\n", ffmpeg.c_str());

    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudioDevice(audio::kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        std::fprintf(stderr, "bench: no audio: %s\n", SDL_GetError());
        return 1;
    }
    MixSetup mix;
    for (int i = 0; i < 32; ++i) mix.effects.push_back(audio::Tone(200 + 37 * i, 0.5 + 0.05 * i, 0.05));
    mix.music = audio::Melody({{523.25, 0.5}, {659.25, 0.5}, {783.99, 1.0}}, 0.3);

    std::vector<double> videoRatios, mixRatios;
    for (int r = 1; r <= rounds; ++r) {
        const double ours = (OurDecodeCpu(clip, 600) - OurDecodeCpu(one, 1)) / 599.0;
        if (haveFfmpeg) {
            const double theirs = (FfmpegCpu(ffmpeg, clip) - FfmpegCpu(ffmpeg, one)) / 599.0;
            videoRatios.push_back(ours / theirs);
            std::printf("round %d video: ours %.3f ms/frame, ffmpeg %.3f ms/frame, ratio %.3f\n", r, ours * 1e3,
                        theirs * 1e3, ours / theirs);
        } else {
            std::printf("round %d video: ours %.3f ms/frame\n", r, ours * 1e3);
        }
        const double ourMix = MixCpu(mix, true, 2.0), sdlMix = MixCpu(mix, false, 2.0);
        mixRatios.push_back(ourMix / sdlMix);
        std::printf("round %d mix (2 s of sound, 33 voices): ours %.1f ms, SDL2_mixer %.1f ms, ratio %.3f\n", r,
                    ourMix * 1e3, sdlMix * 1e3, ourMix / sdlMix);
    }
    if (!videoRatios.empty()) std::printf("video decode ratio (median of %d): %.3f (goal <= 1.2)\n", rounds, Median(videoRatios));
    std::printf("mix ratio (median of %d): %.3f (goal <= 1.3)\n", rounds, Median(mixRatios));
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    fs::remove_all(work);
    return 0;
}
