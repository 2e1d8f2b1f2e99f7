// The player on real generated videos (disk files and package entries) and
// on the scripted fake; time is the engine's manual clock.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "TempDir.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/files/TestStorage.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UIRenderer.h"
#include "engine/ui/UiFixture.h"
#include "engine/video/FakeVideoSource.h"
#include "engine/video/IndexedVideo.h"
#include "engine/video/MediaPlayer.h"
#include "support/TestHttpServer.h"

using namespace engine;
using namespace engine::video;
using Ev = MediaPlayer::EventType;

namespace {

// One generated clip for the whole suite: 3 s at 10 fps, 160 x 120.
const std::string& Clip() {
    // Static like the path, so the directory lasts as long as the path handed out. The lambda runs
    // on the first call, and later tests reuse the file.
    static velto_test::TempDir dir;
    static const std::string path = [] {
        const std::string p = (dir.path() / "clip.mp4").string();
        std::string why;
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which a lambda returning
        // a string cannot do.
        EXPECT_TRUE(WriteIndexedVideo(p, {.width = 160, .height = 120, .fps = 10, .frames = 30}, &why)) << why;
        return p;
    }();
    return path;
}

// A clip with a sound track of one tone a second: 440, 660, 880 Hz (3 s at
// 10 fps), so where the mix is tells which second of the track it plays.
const std::string& SoundClip() {
    static velto_test::TempDir dir;
    static const std::string path = [] {
        const std::string p = (dir.path() / "sound.mp4").string();
        // The level of 0.5 is what the mix test later expects as the peak at full volume, and 0.25
        // at half volume.
        auto sound = std::make_shared<audio::SoundBuffer>(audio::Melody({{440, 1}, {660, 1}, {880, 1}}, 0.5));
        std::string why;
        EXPECT_TRUE(WriteIndexedVideo(p, {.width = 160, .height = 120, .fps = 10, .frames = 30, .sound = sound}, &why))
            << why;
        return p;
    }();
    return path;
}

// Each test gets a 320 x 240 screen filled by one raw image, and players that draw on it. A
// listener added in Player writes down what the player reports, so tests compare whole event lists
// instead of waiting for single events.
class MediaPlayerTest : public ::testing::Test, public velto_test::UiFixture {
protected:
    MediaPlayerTest() : UiFixture(320, 240) {
        auto* canvas = MakeCanvas("canvas");
        auto* screen = Child("screen", canvas);
        // Anchors at opposite corners with a zero size delta stretch the image over the whole
        // canvas. That is twice the 160 x 120 clip in both directions, so the picture keeps its
        // shape.
        Place(screen, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});
        raw = screen->AddComponent<RawImage>();
    }
    MediaPlayer* Player(std::unique_ptr<VideoSource> source = nullptr) {
        auto* obj = world.CreateObject("player");
        // Without a source the player makes do with its own default; a given source is moved into
        // the component, so a test keeps at most a raw pointer to it.
        auto* p = source ? obj->AddComponent<MediaPlayer>(std::move(source)) : obj->AddComponent<MediaPlayer>();
        p->target = raw->RefAs<RawImage>();
        // This listener is added before a test can add its own. Players made in one test write to
        // the same lists, so a test with several players clears the events between them.
        p->AddListener([this](MediaPlayer*, Ev type, MediaPlayer::ErrorCode code) {
            events.push_back(type);
            codes.push_back(code);
            eventFrames.push_back(engine.time().frameCount);
        });
        return p;
    }
    // Steps 1/60 s frames until the player finished, failed or `seconds` passed.
    void PlayThrough(MediaPlayer* p, double seconds, const std::function<void()>& each = {}) {
        // The limit counts engine frames, not real time: 4 seconds are at most 240 steps. The
        // callback runs after the step, so it is also called for the step in which the player
        // finishes.
        for (int i = 0; i < int(seconds * 60) && !p->IsFinished(); ++i) {
            Step(1.0 / 60);
            if (each) each();
        }
    }

    // Steps frames until `done` holds or `seconds` of real time passed (for
    // work on a real server).
    bool StepUntil(const std::function<bool()>& done, double seconds = 10.0) {
        // The limit is on the real clock because a server answers in real time, while Step only
        // moves the manual one. The short sleep gives its threads time to work between frames, and
        // a timeout returns false instead of hanging the test.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Step(1.0 / 60);
        }
        return true;
    }

    RawImage* raw = nullptr;
    // The three lists grow together: the same index in each describes the same event, unless a
    // test clears only one of them.
    std::vector<Ev> events;
    std::vector<MediaPlayer::ErrorCode> codes;
    std::vector<uint64_t> eventFrames;
};

TEST_F(MediaPlayerTest, AGeneratedVideoPlaysFrameByTheEngineClockToFinished) {
    auto* p = Player();
    ASSERT_TRUE(p->OpenVideoFromFile(Clip(), true));
    EXPECT_TRUE(events.empty());  // never inside the call
    // One step is enough for a local file to open, start and show its first picture, so all three
    // events arrive in this frame and in this order.
    Step(1.0 / 60);
    ASSERT_EQ(events, (std::vector<Ev>{Ev::ReadyToPlay, Ev::Started, Ev::FirstFrameReady}));
    EXPECT_NEAR(p->GetDurationMs(), 3000, 1);
    EXPECT_EQ(p->info().width, 160);
    // Taken after the step that showed the first picture, so time zero here belongs to frame 0.
    const double start = engine.time().unscaledTime;
    int checked = 0;
    PlayThrough(p, 4, [&] {
        // PlayThrough also calls this after the finishing step, where the time is about 3.0 and
        // the formula would ask for frame 30, one past the last index of 29.
        if (p->IsFinished()) return;
        const double t = engine.time().unscaledTime - start;
        // At 10 fps a time of 1.25 s gives frame 12. The small addend covers rounding in the
        // summed steps: six steps of 1/60 s must give frame 1 even if they add up to a hair under
        // 0.1.
        const auto want = int64_t(std::floor(t * 10 + 1e-9));
        ASSERT_EQ(p->currentFrame().index, want) << "at " << t;
        auto* s = raw->texture()->surface();
        // The frame number is read back out of the pixels, so a counter that moves on while the
        // texture stays behind fails here.
        ASSERT_EQ(ReadFrameIndex(static_cast<uint8_t*>(s->pixels), s->w, s->h, s->pitch), want);
        ++checked;
    });
    // Three seconds hold about 180 steps. Without this count the test would pass even if playback
    // ended early and the callback compared little.
    EXPECT_GT(checked, 170);
    ASSERT_EQ(events.back(), Ev::FinishedPlaying);
    EXPECT_NEAR(engine.time().unscaledTime - start, 3.0, 1.0 / 60 + 1e-6);
    EXPECT_EQ(events.size(), 4u);
}

// The track on the mixer (null backend, pulled on the engine clock), read
// back from the WAV of the mix: it starts with playback, stops with a
// pause, follows a seek, takes the volume and mute, ends with the video;
// and a second run gives the same samples.
TEST_F(MediaPlayerTest, TheVideosSoundPlaysOnTheMixerInStepWithThePictures) {
    // Marks in seconds since the start of a run. The checks below cut their windows of the mix by
    // them.
    struct Times { double started = 0, paused = 0, resumed = 0, muted = 0, finished = 0; };
    // Plays the whole scenario once and returns the captured samples. It is called twice on the
    // same engine, whose clock is not set back, so times are taken relative to an origin.
    const auto run = [&](Times& t) {
        velto_test::TempDir dir;
        const std::string wav = (dir.path() / "mix.wav").string();
        auto system = std::make_unique<audio::AudioSystem>(
            engine, audio::AudioOptions{.backend = audio::Backend::Null, .capturePath = wav});
        const double origin = engine.time().unscaledTime;
        const auto now = [&] { return engine.time().unscaledTime - origin; };
        Step(1.0 / 60, 15);  // a quarter second of silence first
        auto* p = Player();
        p->OpenVideoFromFile(SoundClip(), true);
        // Playback begins within this step, so the mark taken after it is where sound is expected
        // to start.
        Step(1.0 / 60);
        t.started = now();
        EXPECT_TRUE(p->info().hasAudio);
        EXPECT_TRUE(p->SoundPlaying());
        Step(1.0 / 60, 30);
        p->Pause();
        t.paused = now();
        Step(1.0 / 60, 30);
        // The seek is made while paused. From 1.42 s there are 0.58 s left of the 660 Hz tone, so
        // the 45 steps (0.75 s) after the resume cross into 880 Hz.
        p->Seek(1420);  // into the 660 Hz second
        p->SetVolume(0.5f);
        p->Play();
        Step(1.0 / 60);
        t.resumed = now();
        Step(1.0 / 60, 45);  // on past 2 s of the track: 880 Hz
        p->SetMute(true);
        t.muted = now();
        Step(1.0 / 60, 6);
        p->SetMute(false);
        PlayThrough(p, 2);
        EXPECT_TRUE(p->IsFinished());
        EXPECT_FALSE(p->SoundPlaying());
        t.finished = now();
        Step(1.0 / 60, 12);
        world.Destroy(p->gameObject());
        // The system is destroyed here, before the WAV is read, so that the capture has ended and
        // the file is complete.
        system.reset();
        std::vector<int16_t> samples;
        int rate = 0, channels = 0;
        std::string why;
        EXPECT_TRUE(audio::ReadWav(wav, samples, rate, channels, &why)) << why;
        // The mix counts from engine time 0: keep what follows the origin.
        const size_t skip = std::min(samples.size(), size_t(std::llround(origin * audio::kRate)) * 2);
        // Samples are interleaved in two channels, hence the factor of two in the skip. Dropping
        // the front lines up both runs at their own origin, so one set of times fits and their
        // lengths can be compared.
        samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(skip));
        return samples;
    };
    Times t;
    const std::vector<int16_t> mix = run(t);
    const auto window = [&](double from, double to) {
        // The time is cut to a whole frame before doubling, so a window starts on the first
        // channel and never splits a pair. Times past the end are held to the end of the mix.
        const auto a = std::min(mix.size(), size_t(from * audio::kRate) * 2);
        const auto b = std::min(mix.size(), size_t(to * audio::kRate) * 2);
        return std::vector<int16_t>(mix.begin() + std::ptrdiff_t(a), mix.begin() + std::ptrdiff_t(b));
    };
    const auto peak = [&](double from, double to) {
        int m = 0;
        // The result is a share of full scale, 0 to about 1. An empty window gives 0 too.
        for (int16_t v : window(from, to)) m = std::max(m, std::abs(int(v)));
        return m / 32767.0;
    };
    const auto hz = [&](double from, double to) { return audio::DominantFrequency(window(from, to), audio::kRate, 2); };
    EXPECT_EQ(peak(0, t.started - 0.002), 0.0);                         // nothing before playback
    EXPECT_GT(peak(t.started, t.started + 0.02), 0.1);                 // and sound at once with it
    // The window keeps 0.05 s away from the start and from the pause, which comes 30 steps (0.5 s)
    // after the start, so neither edge blurs the pitch.
    EXPECT_NEAR(hz(t.started + 0.05, t.started + 0.45), 440, 2);
    EXPECT_NEAR(peak(t.started + 0.05, t.started + 0.45), 0.5, 0.06);
    EXPECT_EQ(peak(t.paused + 0.001, t.resumed - 0.002), 0.0);         // the pause
    EXPECT_NEAR(hz(t.resumed + 0.05, t.resumed + 0.5), 660, 2);        // the seek
    EXPECT_NEAR(peak(t.resumed + 0.05, t.resumed + 0.45), 0.25, 0.04); // at half volume
    // The track turns to 880 Hz 0.58 s after the resume at 1.42 s.
    EXPECT_NEAR(hz(t.resumed + 0.50, t.resumed + 0.57), 660, 15);
    // 0.59 s after the resume the track is at 2.01 s, just past the change. A window of 0.07 s
    // tells pitches apart only to about 14 Hz (1 / 0.07), hence the wider tolerance.
    EXPECT_NEAR(hz(t.resumed + 0.59, t.resumed + 0.66), 880, 15);
    // The mute lasts six steps, 0.1 s, and the window ends just inside it. The track runs on
    // silently meanwhile.
    EXPECT_EQ(peak(t.muted + 0.001, t.muted + 0.09), 0.0);
    EXPECT_NEAR(hz(t.muted + 0.12, t.finished - 0.05), 880, 2);
    EXPECT_EQ(peak(t.finished + 0.001, t.finished + 0.2), 0.0);        // ends with the video
    // From 1.42 s to the end at 3 s are 1.58 s. The mute must not lengthen this, and the finish
    // may fall up to one frame off.
    EXPECT_NEAR(t.finished - t.resumed, 1.58, 1.0 / 60 + 1e-6);
    Times again;
    const std::vector<int16_t> second = run(again);
    ASSERT_EQ(second.size(), mix.size());
    size_t diff = 0;
    while (diff < mix.size() && mix[diff] == second[diff]) ++diff;
    // The index counts single samples, two to a frame, so half of it over the rate is the time of
    // the first difference.
    EXPECT_EQ(diff, mix.size()) << "first difference at " << double(diff / 2) / audio::kRate << " s";
}

TEST_F(MediaPlayerTest, TheFrameShownIsDrawnOnTheRawImage) {
    auto* p = Player();
    p->OpenVideoFromFile(Clip(), true);
    Step(1.0 / 60);
    // 1.75 s is the middle of frame 17 (1.7 to 1.8 s), so a step more or less cannot change the
    // expected number.
    const double start = engine.time().unscaledTime;
    while (engine.time().unscaledTime - start < 1.75) Step(1.0 / 60);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        // The device lives in its own block so that it is gone before the renderer it draws with
        // is destroyed.
        RenderDevice device(renderer);
        UIRenderer::RenderScreen(device, world);
        SDL_Surface* px = device.ReadPixels();
        ASSERT_TRUE(px);
        EXPECT_EQ(ReadFrameIndex(static_cast<uint8_t*>(px->pixels), px->w, px->h, px->pitch), 17);
        SDL_FreeSurface(px);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

TEST_F(MediaPlayerTest, PackageEntriesPlayAndSeek) {
    velto_test::TestStorage storage({{"v/clip.mp4", velto_test::TempDir::Read(Clip())}});
    auto* p = Player();
    p->OpenVideoFromFile("jar:file://" + storage.package().string() + "!/assets/v/clip.mp4", false);
    Step(1.0 / 60);
    EXPECT_EQ(events, (std::vector<Ev>{Ev::ReadyToPlay}));  // not started by itself
    // The seek comes before the first Play. 2000 ms at 10 fps is frame 20, and the one step after
    // it adds only 17 ms, so the frame stays 20.
    p->Seek(2000);
    p->Play();
    Step(1.0 / 60);
    EXPECT_EQ(p->currentFrame().index, 20);
    p->Pause();
    const double at = p->GetCurrentTimeMs();
    // Half a second of engine time passes while paused, and the position must not move at all.
    Step(1.0 / 60, 30);
    EXPECT_DOUBLE_EQ(p->GetCurrentTimeMs(), at);
    p->Play();
    PlayThrough(p, 2);
    EXPECT_EQ(events.back(), Ev::FinishedPlaying);
    // Finished: play again from the start.
    p->Play();
    Step(1.0 / 60);
    EXPECT_EQ(p->currentFrame().index, 0);
}

// An http URL goes to libavformat's own reader, which seeks with Range
// requests; a missing one gives the load error.
TEST_F(MediaPlayerTest, HttpLocationsPlaySeekAndFail) {
    velto_test::TestHttpServer server;  // first: it outlives the player's connection
    const std::string bytes = velto_test::TempDir::Read(Clip());
    server.Get("/v/clip.mp4", [&](const httplib::Request&, httplib::Response& r) { r.set_content(bytes, "video/mp4"); });
    auto* p = Player();
    ASSERT_TRUE(p->OpenVideoFromFile(server.Url("/v/clip.mp4"), false));
    // The reply comes in real time, so the number of frames until the event is not fixed as it is
    // for a local file.
    ASSERT_TRUE(StepUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, (std::vector<Ev>{Ev::ReadyToPlay}));
    EXPECT_NEAR(p->GetDurationMs(), 3000, 1);
    p->Seek(2000);
    p->Play();
    Step(1.0 / 60);
    EXPECT_EQ(p->currentFrame().index, 20);
    PlayThrough(p, 2);
    EXPECT_EQ(events.back(), Ev::FinishedPlaying);
    const auto requests = server.Requests();
    // At least one request must have asked for a byte range, which shows that the reader seeks and
    // does not just read from the start.
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& r) { return !r.Header("Range").empty(); }));

    events.clear();
    p->OpenVideoFromFile(server.Url("/v/none.mp4"), true);
    ASSERT_TRUE(StepUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, (std::vector<Ev>{Ev::Error}));
    EXPECT_EQ(codes.back(), MediaPlayer::ErrorCode::LoadFailed);
    p->CloseVideo();
}

TEST_F(MediaPlayerTest, BadMediaGiveTheErrorEventAndNoCrash) {
    velto_test::TempDir dir;
    const std::string whole = velto_test::TempDir::Read(Clip());
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        {"truncated.mp4", whole.substr(0, whole.size() / 3)},
        {"head.mp4", whole.substr(0, 200)},
        {"junk.mp4", std::string(5000, '\x5a')},
        {"empty.mp4", ""},
        {"sound.mp4", "RIFF\x24\0\0\0WAVEfmt " + std::string(40, '\0')},
    };
    for (const Case& c : cases) {
        velto_test::TempDir::Write(dir / c.name, c.bytes);
        events.clear();
        auto* p = Player();
        p->OpenVideoFromFile((dir / c.name).string(), true);
        PlayThrough(p, 4);
        ASSERT_FALSE(events.empty()) << c.name;
        // A damaged file may fail to open or play as far as its data goes, so either ending is
        // accepted. What counts is that the player reports an end and does not stay silent.
        EXPECT_TRUE(events.back() == Ev::Error || events.back() == Ev::FinishedPlaying) << c.name;
        // The old player is destroyed and a frame stepped before the next case, so it cannot add
        // events to the list that case clears and checks.
        world.Destroy(p->gameObject());
        Step(1.0 / 60);
    }
    events.clear();
    auto* p = Player();
    p->OpenVideoFromFile((dir / "missing.mp4").string(), true);
    Step(1.0 / 60);
    ASSERT_EQ(events, (std::vector<Ev>{Ev::Error}));
    EXPECT_EQ(codes.back(), MediaPlayer::ErrorCode::LoadFailed);
}

TEST_F(MediaPlayerTest, NoEventFollowsClose) {
    auto* fake = new FakeVideoSource({.duration = 1.0, .fps = 10});
    auto* p = Player(std::unique_ptr<VideoSource>(fake));
    p->OpenVideoFromFile("/videos/a.mp4", true);
    // A listener that closes the player on the first event: the rest of the
    // frame's events are dropped.
    p->SetListener("closer", [](MediaPlayer* mp, Ev type, MediaPlayer::ErrorCode) {
        if (type == Ev::ReadyToPlay) mp->CloseVideo();
    });
    // The same key is set a second time. The single RemoveListener below must then leave no closer
    // behind, or the second opening would stop at ReadyToPlay.
    p->SetListener("closer", [](MediaPlayer* mp, Ev type, MediaPlayer::ErrorCode) {
        if (type == Ev::ReadyToPlay) mp->CloseVideo();
    });
    // 120 steps are 2 s, twice the length of the fake clip, so a late FinishedPlaying would have
    // had time to appear.
    Step(1.0 / 60, 120);
    // The recording listener was added before the closer, so it still hears ReadyToPlay; Started
    // and FirstFrameReady, due in the same frame, are dropped.
    EXPECT_EQ(events, (std::vector<Ev>{Ev::ReadyToPlay}));
    p->RemoveListener("closer");
    events.clear();
    p->OpenVideoFromFile("/videos/a.mp4", true);
    Step(1.0 / 60);
    p->CloseVideo();
    Step(1.0 / 60, 120);
    EXPECT_EQ(events, (std::vector<Ev>{Ev::ReadyToPlay, Ev::Started, Ev::FirstFrameReady}));
}

TEST_F(MediaPlayerTest, TheFakeFailsOnCue) {
    // The fake needs three polls to open and fails at 0.5 s of its 2 s. The 60 steps below cover
    // both and end well before the clip would finish.
    auto* fake = new FakeVideoSource({.duration = 2.0, .fps = 10, .pollsToOpen = 3, .failAt = 0.5});
    auto* p = Player(std::unique_ptr<VideoSource>(fake));
    p->OpenVideoFromFile("/videos/b.mp4", true);
    Step(1.0 / 60, 60);
    EXPECT_EQ(events, (std::vector<Ev>{Ev::ReadyToPlay, Ev::Started, Ev::FirstFrameReady, Ev::Error}));
    // A failure during playback has its own code, apart from the LoadFailed given when opening
    // fails.
    EXPECT_EQ(codes.back(), MediaPlayer::ErrorCode::DecodeFailed);
    EXPECT_EQ(eventFrames[0], 4u);  // opened after three polls
}

}  // namespace
