// The video manager: the file choice, deciphering, our copies and their
// record, and the player's events reaching the panel's Lua bridge (through
// the scripted fake and through a real generated video).
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <random>

#include "engine/bundle/ObjectTemplate.h"
#include "engine/input/Input.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIRenderer.h"
#include "engine/video/FakeVideoSource.h"
#include "engine/video/IndexedVideo.h"
#include "engine/video/MediaPlayerType.h"
#include "host/core/ConstTable.h"
#include "host/media/MediaPaths.h"
#include "host/media/VideoManager.h"
#include "host/net/BinaryStream.h"
#include "host/platform/SystemSettings.h"
#include "host/resources/UiComponentTypes.h"
#include "host/script/LuaHostFixture.h"
#include "host/ui/UILuaBridge.h"

namespace fs = std::filesystem;
using engine::video::FakeVideoSource;
using engine::video::MediaPlayer;

namespace {

// This script stands in for the game's own. The bridge calls the global UILuaBridgeInvoke with an
// event name, and the names pile up in heard, where the tests read them in order.
const velto_test::Scripts kPanel = {{"Lua/GameLogic/Main.lua", R"(
heard = {}
function UILuaBridgeInvoke(bridge, event) heard[#heard + 1] = event end
function Main() end
)"}};

// A generated clip (2 s at 10 fps), made once.
const std::string& ClipBytes() {
    // The bytes are read back into the static string, so nothing needs the temporary folder once
    // the lambda has returned.
    static const std::string bytes = [] {
        velto_test::TempDir dir;
        const std::string p = (dir.path() / "clip.mp4").string();
        std::string why;
        EXPECT_TRUE(engine::video::WriteIndexedVideo(p, {.width = 160, .height = 120, .fps = 10, .frames = 20}, &why))
            << why;
        return velto_test::TempDir::Read(p);
    }();
    return bytes;
}

// Decryption also serves to encipher: applying it twice with the same key gives the plain bytes
// back, which the deciphering tests rest on.
std::string Enciphered(const std::string& plain) {
    auto out = VeltoEngine::BinaryStream::Decryption(
        std::span(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()), VeltoEngine::ConstTable::pwd);
    return std::string(out->begin(), out->end());
}

struct VideoManagerTest : ::testing::Test, velto_test::LuaHostFixture {
    VideoManagerTest()
        : LuaHostFixture(kPanel, {{"videos/100101/100101.mp4", ClipBytes()}, {"videos/intro.mp4", ClipBytes()}}) {
        // The scripts have to be running before events are sent, since the bridge ends in a Lua
        // function that they define.
        EXPECT_TRUE(host().StartScripts());
        panel = world.CreateObject("VideoPanel");
        panel->ReplaceTransform<engine::RectTransform>();
        bridge = panel->AddComponent<UILuaBridge>();
        vm = VideoManager::Create();
        vm->luaBridge = bridge->RefAs<UILuaBridge>();
        // These two are static and would carry over from the test before, so each test starts by
        // resetting them.
        VideoManager::realVideoPath.clear();
        VideoManager::needClear = true;
    }
    ~VideoManagerTest() override {
        // Ends the manager while the world, the player and the Lua state in the base still exist.
        if (auto* v = VideoManager::Instance()) v->Terminate();
    }
    // The MediaPlayer owns the fake, so the returned pointer is only good while that player lives
    // and must not be deleted. A second call makes another player and points the manager at it,
    // which lets one test play under two scripts.
    FakeVideoSource* UseFake(engine::video::FakeVideoScript script = {}) {
        auto* fake = new FakeVideoSource(script);
        auto* player = world.CreateObject("player")->AddComponent<MediaPlayer>(std::unique_ptr<engine::video::VideoSource>(fake));
        vm->avMediaPlayer = player->RefAs<MediaPlayer>();
        return fake;
    }
    // Reading empties the list, so each call gives only the events since the last one. Tests also
    // call it just to throw away events they don't check.
    std::string Heard() {
        std::string s = Eval<std::string>("table.concat(heard, ' ')");
        Lua("heard = {}");
        return s;
    }
    void Data(const std::string& rel, const std::string& bytes) { velto_test::TempDir::Write(storage.DataFile(rel), bytes); }
    // At 60 frames a second, 60 frames are one second of video and 30 are half a second.
    void Frames(int n) { Step(1.0 / 60, n); }

    engine::GameObject* panel = nullptr;
    UILuaBridge* bridge = nullptr;
    VideoManager* vm = nullptr;
};

TEST_F(VideoManagerTest, TheFileChoice) {
    const std::string pkg = engine::Storage::PackageAssetsPath();
    const std::string data = engine::Storage::WritablePath();
    struct Case { std::string path; std::string file; bool packaged; bool refused; };
    // The names 100101 and 100701 go to the package with .bytes turned into .mp4, even outside the
    // videos folder. The minigame path is packaged too but keeps its extension, while 200101 stays
    // in writable storage as .bytes, to be deciphered before it plays.
    const Case cases[] = {
        {"videos/100101/100101.bytes", pkg + "videos/100101/100101.mp4", true, false},
        {"x/100701.bytes", pkg + "x/100701.mp4", true, false},
        {"videos/intro.mp4", pkg + "videos/intro.mp4", true, false},
        {"minigame/coin/toss.bytes", pkg + "minigame/coin/toss.bytes", true, false},
        {"videos/200101/200101.bytes", data + "videos/200101/200101.bytes", false, false},
        {"videos.v2/abc", "", false, true},  // writable videos lie under the videos folder
        {"other/a.bytes", "", false, true},
        {"../videos/a.bytes", "", false, true},
        {"/videos/a.bytes", "", false, true},
        {"videos\\a.bytes", "", false, true},
        {"http://host/videos/a.mp4", "", false, true},
        {"file:///videos/a.mp4", "", false, true},
        {"", "", false, true},
    };
    for (const Case& c : cases) {
        const auto choice = VideoManager::ChooseFile(c.path);
        // The refused field holds a reason, so an empty one means the path was accepted. A refused
        // path leaves file empty.
        EXPECT_EQ(choice.refused.empty(), !c.refused) << c.path;
        EXPECT_EQ(choice.file, c.file) << c.path;
        EXPECT_EQ(choice.packaged, c.packaged) << c.path;
    }
    // Only a dot after the last slash starts an extension: "videos.v2/abc" has none, so .mp4 is
    // added, while "videos/a.b/c.bytes" has its ending replaced and its folder left alone.
    EXPECT_EQ(WithExtension("videos.v2/abc", ".mp4"), "videos.v2/abc.mp4");
    EXPECT_EQ(WithExtension("videos/a.b/c.bytes", ".mp4"), "videos/a.b/c.mp4");
}

TEST_F(VideoManagerTest, PlayedFilesDecipheredOrNotWrittenOrNot) {
    auto* fake = UseFake();
    Data("videos/200101/200101.bytes", Enciphered(ClipBytes()));
    Data("videos/plain/own.mp4", ClipBytes());
    struct Case { std::string path; std::string played; bool written; };
    const std::string pkg = engine::Storage::PackageAssetsPath();
    const Case cases[] = {
        {"videos/100101/100101.bytes", pkg + "videos/100101/100101.mp4", false},
        {"minigame/coin/toss.mp4", pkg + "minigame/coin/toss.mp4", false},
        {"videos/200101/200101.bytes", storage.DataFile("videos/200101/200101.mp4"), true},
    };
    for (const Case& c : cases) {
        // Noted before playing, so that a copy found afterwards is known to come from this call.
        const auto before = fs::exists(c.played);
        vm->initEvent(c.path);
        Frames(2);
        EXPECT_EQ(fake->location(), c.played) << c.path;
        EXPECT_EQ(VideoManager::realVideoPath, c.played);
        // The flag is true only when the played file is a copy we wrote. Were it true for a
        // packaged file, the clean-up would aim at a file that isn't ours.
        EXPECT_EQ(VideoManager::needClear, c.written) << c.path;
        if (c.written) {
            EXPECT_FALSE(before);
            EXPECT_EQ(velto_test::TempDir::Read(c.played), ClipBytes());
            EXPECT_EQ(VideoManager::RecordedCopies(), std::vector<std::string>{"videos/200101/200101.mp4"});
        }
    }
    // A missing file, a refused path: "OnVideoEnd" at once, nothing plays.
    Heard();
    vm->initEvent("videos/none/none.bytes");
    vm->initEvent("../up.bytes");
    // No frame is stepped after the two calls, so both events have to be sent from within
    // initEvent.
    EXPECT_EQ(Heard(), "OnVideoEnd OnVideoEnd");
}

TEST_F(VideoManagerTest, DecipherRoundTripAcrossChunks) {
    std::string plain(2'500'000, '\0');
    // The fixed seed makes the bytes the same on every run, and random data shows a chunk that is
    // lost, swapped or deciphered out of step, which a run of equal bytes could hide.
    std::mt19937 rng(7);
    for (auto& ch : plain) ch = char(rng());
    Data("videos/big.bytes", Enciphered(plain));
    std::string why;
    ASSERT_TRUE(VideoManager::DecipherFile(storage.DataFile("videos/big.bytes"), storage.DataFile("videos/big.mp4"), &why))
        << why;
    EXPECT_EQ(velto_test::TempDir::Read(storage.DataFile("videos/big.mp4")), plain);
    // The output is built under a .part name, so a half-written file never carries the name that
    // is played. Neither success nor a missing source may leave one behind.
    EXPECT_FALSE(fs::exists(storage.DataFile("videos/big.mp4.part")));
    EXPECT_FALSE(VideoManager::DecipherFile(storage.DataFile("videos/missing.bytes"), storage.DataFile("videos/m.mp4"), &why));
    EXPECT_FALSE(fs::exists(storage.DataFile("videos/m.mp4.part")));
}

TEST_F(VideoManagerTest, CloseThenReplayKeepsTheFreshCopy) {
    // Five seconds is longer than the frames stepped after each start, so the video does not reach
    // its own end during the test.
    auto* fake = UseFake({.duration = 5});
    Data("videos/300101/300101.bytes", Enciphered(ClipBytes()));
    const std::string copy = storage.DataFile("videos/300101/300101.mp4");
    vm->initEvent("videos/300101/300101.bytes");
    Frames(3);
    ASSERT_TRUE(fs::exists(copy));
    Heard();
    // Closing removes the copy and its line in the record together, so the next start has nothing
    // left to sweep.
    vm->CloseVideo();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(VideoManager::RecordedCopies().empty());
    Frames(30);
    EXPECT_EQ(Heard(), "");  // closed: no event follows
    vm->initEvent("videos/300101/300101.bytes");
    // A full second passes here so that any clean-up still pending from the close would show by
    // deleting the new copy, which has the same name as the old one.
    Frames(60);
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(velto_test::TempDir::Read(copy), ClipBytes());
    EXPECT_EQ(fake->opens, 2);
    // Another video replaces the copy: the last one goes, the new one stays.
    Data("videos/300201/300201.bytes", Enciphered(ClipBytes()));
    vm->initEvent("videos/300201/300201.bytes");
    Frames(2);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(storage.DataFile("videos/300201/300201.mp4")));
}

TEST_F(VideoManagerTest, QuitAndStartUpRemoveOnlyOurCopies) {
    UseFake();
    Data("videos/user/own.mp4", "the user's own file");
    Data("videos/400101/400101.bytes", Enciphered(ClipBytes()));
    vm->initEvent("videos/400101/400101.bytes");
    Frames(2);
    ASSERT_TRUE(fs::exists(storage.DataFile("videos/400101/400101.mp4")));
    // The user's file is also an .mp4 under videos, so what protects it is that it was never
    // entered in the record.
    vm->OnTerminate();
    EXPECT_FALSE(fs::exists(storage.DataFile("videos/400101/400101.mp4")));
    EXPECT_TRUE(fs::exists(storage.DataFile("videos/user/own.mp4")));
    // A copy left by a run that died is swept at the next start; a record
    // line that names anything but a copy under videos/ is ignored.
    Data("videos/500101/500101.mp4", "left over");
    // The last line names own.txt while only own.mp4 exists, so the check below also shows that a
    // record line is not turned into its .mp4 neighbour.
    Data(VideoManager::kRecordFile, "videos/500101/500101.mp4\n../Config.xml\nvideos/user/own.txt\n");
    Data("Config.xml", "<root/>");
    // Called directly to act as the next start, which reads the record just written.
    vm->OnInit();
    EXPECT_FALSE(fs::exists(storage.DataFile("videos/500101/500101.mp4")));
    EXPECT_TRUE(fs::exists(storage.DataFile("Config.xml")));
    EXPECT_TRUE(fs::exists(storage.DataFile("videos/user/own.mp4")));
}

TEST_F(VideoManagerTest, TheFakesEventsReachThePanelsLuaBridge) {
    UseFake({.duration = 2.5, .fps = 10});
    vm->initEvent("videos/intro.mp4");
    Frames(2);
    // OnVideoSecondPlay comes once with the ready event and again with the first frame, before the
    // one-second beat begins. A panel therefore hears it twice at the start.
    EXPECT_EQ(Heard(), "OnVideoReady OnVideoSecondPlay OnVideoFirstFrameReady OnVideoSecondPlay");
    EXPECT_EQ(vm->GetCurrentState(), VideoManager::Playing);
    Frames(60);
    EXPECT_EQ(Heard(), "OnVideoSecondPlay");  // once a second
    Frames(60);
    EXPECT_EQ(Heard(), "OnVideoSecondPlay");
    Frames(40);  // 2.5 s: the end
    EXPECT_EQ(Heard(), "OnVideoEnd");
    EXPECT_EQ(vm->GetCurrentState(), VideoManager::Ended);
    Frames(120);
    EXPECT_EQ(Heard(), "");  // the repeat ended with the video
    // A player error ends the video too, and the method is there by name.
    UseFake({.failAt = 0.5});
    vm->initEvent("videos/intro.mp4");
    Frames(40);
    EXPECT_EQ(Heard(), "OnVideoReady OnVideoSecondPlay OnVideoFirstFrameReady OnVideoSecondPlay OnVideoEnd");
    // The panel hears the same OnVideoEnd for an error as for a normal finish; only the state
    // tells them apart.
    EXPECT_EQ(vm->GetCurrentState(), VideoManager::Error);
    EXPECT_TRUE(vm->CallMethod("OnSecondPlay"));
    EXPECT_EQ(Heard(), "OnVideoSecondPlay");
    // No player: the end at once.
    vm->avMediaPlayer = nullptr;
    vm->initEvent("videos/intro.mp4");
    Frames(2);
    EXPECT_EQ(Heard(), "OnVideoEnd");
}

TEST_F(VideoManagerTest, TheVideosSoundFollowsTheSoundSwitchAndVolume) {
    // The settings may or may not exist by now, so an existing instance is used before a new one
    // is made.
    auto* settings = SystemSettings::Instance() ? SystemSettings::Instance() : SystemSettings::Create();
    const auto set = [&](const std::string& key, VeltoEngine::Value v) {
        settings->RegisterSetting(key, v);
        settings->Set(key, v);
    };
    UseFake();
    // All cases share one player, so each initEvent has to set both mute and volume afresh: the
    // third case expects the mute of the second to be gone.
    auto* player = vm->avMediaPlayer.get();
    struct Case { bool soundOpen; std::string volume; bool mute; float played; };
    const Case cases[] = {
        {true, "0.5", false, 0.5f},
        {false, "0.5", true, 0.5f},
        {true, "loud", false, 1.0f},  // a bad volume plays at 1
    };
    for (const Case& c : cases) {
        set("SoundOpen", c.soundOpen);
        set("EffectVolume", c.volume);
        vm->initEvent("videos/intro.mp4");
        Frames(2);
        EXPECT_EQ(player->mute(), c.mute) << c.volume;
        EXPECT_FLOAT_EQ(player->volume(), c.played) << c.volume;
    }
}

TEST_F(VideoManagerTest, ARealVideoPlaysThroughToFinishedWithAFrameInASnapshot) {
    auto* canvas = world.CreateObject("canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* screen = world.CreateObject("screen", canvas);
    auto* rt = screen->ReplaceTransform<engine::RectTransform>();
    // Stretched anchors with no extra size make the image fill the canvas, so the video covers the
    // whole snapshot and the frame number can be read from its pixels.
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    screen->AddComponent<engine::RawImage>();
    auto* player = canvas->AddComponent<MediaPlayer>();
    // The path is looked up from the player's own object, here the canvas, whose child is
    // "screen".
    player->targetPath = "screen";
    vm->avMediaPlayer = player->RefAs<MediaPlayer>();
    engine::Input::SetScreenSize(320, 240);
    Data("videos/600101/600101.bytes", Enciphered(ClipBytes()));
    vm->initEvent("videos/600101/600101.bytes");
    Frames(2);  // the task, then the player opens and starts
    const double start = engine.time().unscaledTime;
    while (engine.time().unscaledTime - start < 1.25) Frames(1);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        // The inner block ends the device before the renderer it draws with is destroyed; the
        // renderer in turn goes before its surface.
        engine::RenderDevice device(renderer);
        engine::UIRenderer::RenderScreen(device, world);
        SDL_Surface* px = device.ReadPixels();
        ASSERT_TRUE(px);
        // At 10 fps, 1.25 s in gives 12.5, cut down to frame 12. The 1e-9 keeps a product that
        // lands just under a whole number from being cut to the frame before.
        EXPECT_EQ(engine::video::ReadFrameIndex(static_cast<uint8_t*>(px->pixels), px->w, px->h, px->pitch),
                  int64_t((engine.time().unscaledTime - start) * 10 + 1e-9));
        SDL_FreeSurface(px);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    Heard();
    Frames(60);
    EXPECT_EQ(Heard(), "OnVideoEnd");  // at 2 s, before that second's call
    EXPECT_TRUE(player->IsFinished());
}

// The panel as the demo makes it: a template whose MediaPlayer names its
// RawImage by path; Lua holds the player and hands it to the manager.
TEST_F(VideoManagerTest, ThePlayerIsATemplateComponentThatLuaHolds) {
    // Templates name their components by type, so both registrations have to come before the
    // template is made into objects.
    RegisterUiComponentTypes();
    engine::video::RegisterMediaPlayerType();
    const auto json = nlohmann::json::parse(R"({
      "name": "IntroPanel", "transform": {"type": "RectTransform"},
      "components": [{"type": "Canvas"}, {"type": "MediaPlayer", "targetPath": "Screen"}],
      "children": [{"name": "Screen",
                    "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                    "components": [{"type": "RawImage"}]}]
    })");
    engine::TemplateNode node;
    std::string why;
    ASSERT_TRUE(engine::ParseTemplate(json, node, &why)) << why;
    ASSERT_TRUE(engine::InstantiateTemplate(world, node));
    Lua(R"(
      local panel = GameObject.Find("IntroPanel")
      local player = panel:GetComponent("MediaPlayer")
      target = player.targetPath
      VideoManager.Instance.avMediaPlayer = player
      VideoManager.Instance:initEvent("videos/intro.mp4")
    )");
    EXPECT_EQ(Eval<std::string>("target"), "Screen");
    Frames(2);
    EXPECT_EQ(Heard(), "OnVideoReady OnVideoSecondPlay OnVideoFirstFrameReady OnVideoSecondPlay");
    // The count starts one frame back. After 45 more frames that is 46/60 s, or about 0.767 s, and
    // at 10 fps frame 7 is due.
    const double start = engine.time().unscaledTime - 1.0 / 60;
    Frames(45);
    auto* raw = world.Find("IntroPanel/Screen")->GetComponent<engine::RawImage>();
    ASSERT_TRUE(raw->texture());
    // The frame is read straight from the texture the player filled, so this test needs no
    // renderer.
    SDL_Surface* s = raw->texture()->surface();
    EXPECT_EQ(engine::video::ReadFrameIndex(static_cast<uint8_t*>(s->pixels), s->w, s->h, s->pitch),
              int64_t((engine.time().unscaledTime - start) * 10 + 1e-9));
}

// A second ready event (the player reopened, or a script calling the
// listener) restarts the per-second call instead of adding another.
TEST_F(VideoManagerTest, AReadyEventRestartsThePerSecondCall) {
    UseFake({.duration = 10});
    vm->initEvent("videos/intro.mp4");
    Frames(2);
    Heard();
    Frames(30);  // half a second into the first repeat
    // Calls the listener by hand while the player goes on playing. That is why no
    // OnVideoFirstFrameReady follows in the check below.
    vm->OnMediaPlayerEvent(vm->avMediaPlayer.get(), MediaPlayer::EventType::ReadyToPlay, MediaPlayer::ErrorCode::None);
    Frames(1);
    EXPECT_EQ(Heard(), "OnVideoReady OnVideoSecondPlay");
    Frames(120);  // two seconds: one call a second, on the new beat
    // Had the first repeat stayed alive beside the new one, its own beat would add two more calls
    // in these two seconds.
    EXPECT_EQ(Heard(), "OnVideoSecondPlay OnVideoSecondPlay");
}

// A new initEvent stops what the last one started: its playback task
// (nothing deciphered, nothing opened) and its per-second call.
TEST_F(VideoManagerTest, ANewInitEventCancelsTheLastTaskAndRepeat) {
    auto* fake = UseFake({.duration = 10});
    Data("videos/800101/800101.bytes", Enciphered(ClipBytes()));
    vm->initEvent("videos/800101/800101.bytes");
    vm->initEvent("videos/intro.mp4");  // before the first task's frame came
    Frames(2);
    EXPECT_FALSE(fs::exists(storage.DataFile("videos/800101/800101.mp4")));
    // A single open shows that the first task was dropped before it ran, not merely overtaken by
    // the second.
    EXPECT_EQ(fake->opens, 1);
    EXPECT_EQ(fake->location(), engine::Storage::PackageAssetsPath() + "videos/intro.mp4");
    Heard();
    // The next video takes a second and a half to open: the last one's
    // per-second call is gone meanwhile.
    fake->script_.pollsToOpen = 90;
    vm->initEvent("videos/100101/100101.bytes");
    // The fake is polled once a frame, so 85 frames fall short of the 90 it needs, yet are long
    // enough for an old one-second repeat to have fired. Ten more frames take it past opening.
    Frames(85);
    EXPECT_EQ(Heard(), "");
    Frames(10);
    EXPECT_EQ(Heard(), "OnVideoReady OnVideoSecondPlay OnVideoFirstFrameReady OnVideoSecondPlay");
}

// Deciphering that fails inside the manager (here the copy's name is taken
// by a folder) ends the video with "OnVideoEnd" and leaves no partial file.
TEST_F(VideoManagerTest, AFailedDecipherSendsOnVideoEnd) {
    auto* fake = UseFake();
    Data("videos/900101/900101.bytes", Enciphered(ClipBytes()));
    // Writing a file below this path makes a folder with the copy's exact name, so the finished
    // copy cannot take its place.
    Data("videos/900101/900101.mp4/keep.txt", "a folder where the copy would go");
    Heard();
    vm->initEvent("videos/900101/900101.bytes");
    Frames(3);
    EXPECT_EQ(Heard(), "OnVideoEnd");
    // A failure before the player opens counts as Ended, whereas an error from the player itself
    // gives Error.
    EXPECT_EQ(vm->GetCurrentState(), VideoManager::Ended);
    EXPECT_EQ(fake->opens, 0);
    EXPECT_FALSE(fs::exists(storage.DataFile("videos/900101/900101.mp4.part")));
    // The folder in the way and its content must survive the failed attempt, so the clean-up may
    // remove only the partial file.
    EXPECT_TRUE(fs::exists(storage.DataFile("videos/900101/900101.mp4/keep.txt")));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "cannot decipher"));
}

}  // namespace
