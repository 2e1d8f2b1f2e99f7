// The player on real generated videos (disk files and package entries) and
// on the scripted fake; time is the engine's manual clock.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <filesystem>

#include "TempDir.h"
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

using namespace engine;
using namespace engine::video;
using Ev = MediaPlayer::EventType;

namespace {

// One generated clip for the whole suite: 3 s at 10 fps, 160 x 120.
const std::string& Clip() {
    static velto_test::TempDir dir;
    static const std::string path = [] {
        const std::string p = (dir.path() / "clip.mp4").string();
        std::string why;
        EXPECT_TRUE(WriteIndexedVideo(p, {.width = 160, .height = 120, .fps = 10, .frames = 30}, &why)) << why;
        return p;
    }();
    return path;
}

class MediaPlayerTest : public ::testing::Test, public velto_test::UiFixture {
protected:
    MediaPlayerTest() : UiFixture(320, 240) {
        auto* canvas = MakeCanvas("canvas");
        auto* screen = Child("screen", canvas);
        Place(screen, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});
        raw = screen->AddComponent<RawImage>();
    }
    MediaPlayer* Player(std::unique_ptr<VideoSource> source = nullptr) {
        auto* obj = world.CreateObject("player");
        auto* p = source ? obj->AddComponent<MediaPlayer>(std::move(source)) : obj->AddComponent<MediaPlayer>();
        p->target = raw->RefAs<RawImage>();
        p->AddListener([this](MediaPlayer*, Ev type, MediaPlayer::ErrorCode code) {
            events.push_back(type);
            codes.push_back(code);
            eventFrames.push_back(engine.time().frameCount);
        });
        return p;
    }
    // Steps 1/60 s frames until the player finished, failed or `seconds` passed.
    void PlayThrough(MediaPlayer* p, double seconds, const std::function<void()>& each = {}) {
        for (int i = 0; i < int(seconds * 60) && !p->IsFinished(); ++i) {
            Step(1.0 / 60);
            if (each) each();
        }
    }

    RawImage* raw = nullptr;
    std::vector<Ev> events;
    std::vector<MediaPlayer::ErrorCode> codes;
    std::vector<uint64_t> eventFrames;
};

TEST_F(MediaPlayerTest, AGeneratedVideoPlaysFrameByTheEngineClockToFinished) {
    auto* p = Player();
    ASSERT_TRUE(p->OpenVideoFromFile(Clip(), true));
    EXPECT_TRUE(events.empty());  // never inside the call
    Step(1.0 / 60);
    ASSERT_EQ(events, (std::vector<Ev>{Ev::ReadyToPlay, Ev::Started, Ev::FirstFrameReady}));
    EXPECT_NEAR(p->GetDurationMs(), 3000, 1);
    EXPECT_EQ(p->info().width, 160);
    const double start = engine.time().unscaledTime;
    int checked = 0;
    PlayThrough(p, 4, [&] {
        if (p->IsFinished()) return;
        const double t = engine.time().unscaledTime - start;
        const auto want = int64_t(std::floor(t * 10 + 1e-9));
        ASSERT_EQ(p->currentFrame().index, want) << "at " << t;
        auto* s = raw->texture()->surface();
        ASSERT_EQ(ReadFrameIndex(static_cast<uint8_t*>(s->pixels), s->w, s->h, s->pitch), want);
        ++checked;
    });
    EXPECT_GT(checked, 170);
    ASSERT_EQ(events.back(), Ev::FinishedPlaying);
    EXPECT_NEAR(engine.time().unscaledTime - start, 3.0, 1.0 / 60 + 1e-6);
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(MediaPlayerTest, TheFrameShownIsDrawnOnTheRawImage) {
    auto* p = Player();
    p->OpenVideoFromFile(Clip(), true);
    Step(1.0 / 60);
    const double start = engine.time().unscaledTime;
    while (engine.time().unscaledTime - start < 1.75) Step(1.0 / 60);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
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
    p->Seek(2000);
    p->Play();
    Step(1.0 / 60);
    EXPECT_EQ(p->currentFrame().index, 20);
    p->Pause();
    const double at = p->GetCurrentTimeMs();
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
        EXPECT_TRUE(events.back() == Ev::Error || events.back() == Ev::FinishedPlaying) << c.name;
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
    p->SetListener("closer", [](MediaPlayer* mp, Ev type, MediaPlayer::ErrorCode) {
        if (type == Ev::ReadyToPlay) mp->CloseVideo();
    });
    Step(1.0 / 60, 120);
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
    auto* fake = new FakeVideoSource({.duration = 2.0, .fps = 10, .pollsToOpen = 3, .failAt = 0.5});
    auto* p = Player(std::unique_ptr<VideoSource>(fake));
    p->OpenVideoFromFile("/videos/b.mp4", true);
    Step(1.0 / 60, 60);
    EXPECT_EQ(events, (std::vector<Ev>{Ev::ReadyToPlay, Ev::Started, Ev::FirstFrameReady, Ev::Error}));
    EXPECT_EQ(codes.back(), MediaPlayer::ErrorCode::DecodeFailed);
    EXPECT_EQ(eventFrames[0], 4u);  // opened after three polls
}

}  // namespace
