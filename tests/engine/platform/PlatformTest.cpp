/*
 * Runs the engine on a headless 64 x 48 platform and checks the traffic both ways. SDL events
 * pushed into the queue come out of the next step as input state, focus calls and a quit request,
 * and what draw hooks paint comes back as a saved image or as read pixels. The last test counts
 * drawn frames to show that drawing on demand skips the unread ones without changing the picture.
 */
#include "engine/platform/Platform.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"

using engine::Input;

namespace {

// Keeps each focus call in order, so a test sees how many calls came as well as their values.
struct FocusProbe : engine::Component {
    std::vector<bool> seen;
    void OnApplicationFocus(bool f) override { seen.push_back(f); }
};

struct PlatformTest : ::testing::Test, velto_test::EngineFixture {
    // Built on the engine of the fixture base, which is constructed before this member and
    // destroyed after it.
    engine::Platform platform{engine, {.width = 64, .height = 48}};
};

TEST_F(PlatformTest, StartsHeadless) {
    EXPECT_TRUE(platform.headless());
    EXPECT_TRUE(platform.videoDriver() == "offscreen" || platform.videoDriver() == "dummy") << platform.videoDriver();
    EXPECT_EQ(platform.audioDriver(), "dummy");
    EXPECT_EQ(engine::Platform::Current(), &platform);
    ASSERT_NE(platform.renderer(), nullptr);
    EXPECT_EQ(Input::screenWidth(), 64);
    EXPECT_EQ(Input::screenHeight(), 48);
    EXPECT_THROW({ engine::Platform second{engine}; }, std::runtime_error);  // one at a time
}

TEST_F(PlatformTest, SnapshotHoldsTheDrawnFrame) {
    platform.SetClearColor({0, 0, 255, 255});
    std::vector<int> order;
    platform.AddDrawHook([&](SDL_Renderer* r) {
        order.push_back(2);
        SDL_SetRenderDrawColor(r, 255, 0, 0, 255);
        SDL_Rect rect{10, 5, 4, 3};
        SDL_RenderFillRect(r, &rect);
    });
    // Added second but run first: hooks go by ascending order, and -1 comes before the default.
    // The recorded {1, 2} shows it.
    platform.AddDrawHook([&](SDL_Renderer*) { order.push_back(1); }, -1);
    Step(1.0 / 60);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    velto_test::TempDir dir;
    // Nothing here makes the folder "shot", so the save has to create it.
    const auto png = dir / "shot/frame.png";
    std::string err;
    ASSERT_TRUE(platform.SaveSnapshot(png, &err)) << err;

    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // Whatever format the PNG loads as, this fixes the bytes to red, green, blue, alpha, which
    // pixel() relies on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    ASSERT_EQ(rgba->w, 64);
    ASSERT_EQ(rgba->h, 48);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // The rectangle covers x 10 to 13 and y 5 to 7, so (11, 6) is inside and (14, 6) is the first
    // column past it.
    EXPECT_EQ(pixel(11, 6), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(0, 0), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(14, 6), (std::array<int, 4>{0, 0, 255, 255}));
    SDL_FreeSurface(rgba);

    EXPECT_FALSE(platform.SaveSnapshot(png / "x.png", &err));  // a file where a folder should be
    EXPECT_FALSE(err.empty());
}

TEST_F(PlatformTest, EventsBecomeInputAndEngineCalls) {
    auto* probe = world.CreateObject("probe")->AddComponent<FocusProbe>();
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 5;
    e.button.y = 0;  // top row
    SDL_PushEvent(&e);
    // The event is a union, so it is cleared before each reuse to keep one kind's fields from
    // being read as another's.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.which = SDL_TOUCH_MOUSEID;  // made from a touch: skipped
    e.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 777;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 1.0f;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    SDL_PushEvent(&e);  // a repeat is no change
    Step(1.0 / 60);

    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    // Row 0 of 48 becomes 47 counted from below. The skipped event has x 0, so letting it through
    // would show here as well.
    EXPECT_EQ(Input::mousePosition(), glm::vec2(5, 47));  // y up
    // The held left button counts as a touch too, and SDL's finger id 777 comes out as the small
    // id 1.
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);  // finger 0 is the mouse's
    // Finger positions are fractions of the window: 0.5 x 64 is 32, and 1.0 x 48 is row 48, one
    // past the last, so 47 - 48 gives -1.
    EXPECT_EQ(Input::GetTouch(1).position, glm::vec2(32, -1));
    EXPECT_EQ(probe->seen, (std::vector<bool>{false}));
    EXPECT_FALSE(engine.quitRequested());

    e = {};
    e.type = SDL_FINGERUP;
    e.tfinger.fingerId = 777;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    Step(1.0 / 60);
    // A lifted finger stays in the list for the frame that ends it, still at index 1.
    EXPECT_EQ(Input::GetTouch(1).phase, engine::TouchPhase::Ended);
    EXPECT_TRUE(engine.quitRequested());
}

}  // namespace

// Headless drawing on demand: only frames somebody reads are drawn, and what
// is read is what drawing every frame would have shown.
TEST_F(PlatformTest, OnDemandDrawsOnlyFramesThatAreReadAndTheyMatch) {
    struct Mover : engine::Component {
        int x = 0;
        // The position depends on the number of updates alone: 37 of them from 0 give 111 % 60 =
        // 51, in either drawing mode.
        void Update() override { x = (x + 3) % 60; }
    };
    auto* mover = world.CreateObject("mover")->AddComponent<Mover>();
    platform.AddDrawHook([mover](SDL_Renderer* r) {
        SDL_SetRenderDrawColor(r, 255, 255, 0, 255);
        SDL_Rect rect{mover->x, 10, 4, 4};
        SDL_RenderFillRect(r, &rect);
    });
    auto runFrames = [&](bool onDemand) {
        // Both runs must start from the same place, or their last frames could not be compared.
        mover->x = 0;
        platform.SetDrawOnDemand(onDemand);
        const uint64_t before = platform.framesDrawn();
        engine.Run(37, 0, 0);
        // Braces evaluate left to right, so the count is taken before ReadPixels, which may itself
        // draw a frame.
        return std::pair{platform.framesDrawn() - before, platform.ReadPixels()};
    };
    const auto [drawnAll, everyFrame] = runFrames(false);
    const auto [drawnOnDemand, onDemand] = runFrames(true);
    EXPECT_EQ(drawnAll, 37u);
    EXPECT_EQ(drawnOnDemand, 1u);  // the frame the run ends with
    // Two empty results would compare equal, so that case is ruled out first.
    ASSERT_FALSE(onDemand.empty());
    EXPECT_EQ(onDemand, everyFrame);

    // Stepped frames read afterwards are drawn when read; a request or a
    // reader of earlier frames draws them as they pass.
    uint64_t n = platform.framesDrawn();
    // Drawing on demand is still on from the second run, so these three steps draw nothing.
    Step(1.0 / 60, 3);
    EXPECT_EQ(platform.framesDrawn(), n);
    platform.ReadPixels();
    EXPECT_EQ(platform.framesDrawn(), n + 1);
    platform.RequestFrame();
    // One request is good for one frame: two steps add a single draw.
    Step(1.0 / 60, 2);
    EXPECT_EQ(platform.framesDrawn(), n + 2);
    platform.AddFrameReader();
    // With a reader present all four steps draw, taking the count from n + 2 to n + 6, and the
    // four after its removal add none.
    Step(1.0 / 60, 4);
    platform.RemoveFrameReader();
    Step(1.0 / 60, 4);
    EXPECT_EQ(platform.framesDrawn(), n + 6);
}
