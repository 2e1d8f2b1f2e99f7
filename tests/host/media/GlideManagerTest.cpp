/*
 * Drives the glide manager in simulated 5 ms frames and checks positions, turns, scales, text and
 * a scrollbar at chosen moments. A test makes its objects, starts a glide from C++ or from a Lua
 * script, and has To() step frames up to an absolute time before it looks at the result. The clock
 * starts at zero for each test and only goes forward, so sample times have to rise.
 */
#include "host/media/GlideManager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenRunner.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "host/script/LuaHostFixture.h"

namespace {

// The gtest base has a private Run of its own, so the using declaration is what lets a plain
// Run(...) reach the script runner.
struct GlideTest : velto_test::LuaHostFixture, ::testing::Test {
    using velto_test::LuaHostFixture::Run;
    ~GlideTest() override {
        if (auto* m = GlideManager::Instance()) m->Terminate();
    }
    GlideManager& glide = *GlideManager::Create();
    engine::TweenRunner& tweens = engine::TweenRunner::Current();
    // Steps to an absolute time in frames of 5 ms.
    double now = 0;
    // The 0.0025 is half a frame, so the rounding error of adding 0.005 many times cannot add or
    // drop a step. To(0.01) from zero takes two steps: 0.0025 and 0.0075 lie below 0.01, 0.0125
    // does not.
    void To(double t) {
        while (now + 0.0025 < t) {
            Step(0.005);
            now += 0.005;
        }
    }
    float Turn(engine::Transform* t) { return std::fmod(t->localEulerAngles().z + 360.0f, 360.0f); }
};

// Each side takes the 0.5 s passed in, so the round lasts 2 s. The corners lie 310 across and 43
// up from the start: 5 + 310 = 315 and 7 + 43 = 50.
TEST_F(GlideTest, TheCornerWalkTurnsBeforeEachCornerAndEndsAtItsRound) {
    auto* icon = world.CreateObject("icon");
    auto* t = icon->transform();
    t->localPosition = {5, 7, 0};
    glide.DoMoveWithMore(icon, nullptr, 0.5f, false);
    struct Sample { double at; glm::vec2 pos; float turn; };
    // An empty pos is (0, 0), which no corner uses, and marks a sample that checks only the turn.
    const Sample samples[] = {
        {0.485, {}, 0},   {0.495, {}, 90},  {0.5, {315, 7}, 90},   {0.985, {}, 90},  {0.995, {}, 180},
        {1.0, {315, 50}, 180}, {1.485, {}, 180}, {1.495, {}, 270}, {1.5, {5, 50}, 270}, {1.995, {}, 270},
    };
    for (const auto& s : samples) {
        To(s.at);
        EXPECT_NEAR(Turn(t), s.turn, 0.01f) << s.at;
        if (s.pos != glm::vec2(0)) {
            EXPECT_NEAR(t->localPosition.x, s.pos.x, 1e-3f) << s.at;
            EXPECT_NEAR(t->localPosition.y, s.pos.y, 1e-3f) << s.at;
        }
    }
    EXPECT_GT(tweens.ActiveCount(), 0u);
    To(2.005);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    EXPECT_NEAR(t->localPosition.x, 5, 1e-4f);
    EXPECT_NEAR(t->localPosition.y, 7, 1e-4f);
}

TEST_F(GlideTest, TheLoopingWalkGoesRoundAgain) {
    auto* icon = world.CreateObject("icon");
    glide.DoMoveWithMore(icon, nullptr, 0.25f, true);
    // Four sides of 0.25 s make one round a second, so 1.25 s is the first corner of the second
    // round, 310 from the origin.
    To(1.25);
    EXPECT_NEAR(icon->transform()->localPosition.x, 310, 1e-3f);
    EXPECT_GT(tweens.ActiveCount(), 0u);
}

// The two scales run side by side, so the longer one sets the length: 2 s, not 1 + 2 = 3. The nil
// between them is passed over.
TEST_F(GlideTest, ASequenceOfOneAndTwoSecondsLastsTwo) {
    Run(R"(
        local g = GlideManager.Instance
        local a = GameObject.Create("a")
        local b = GameObject.Create("b")
        local one = g:DoScale(a, {x=1, y=1, z=1}, {x=2, y=2, z=2}, 1)
        local two = g:DoScale(b, {x=1, y=1, z=1}, {x=3, y=3, z=3}, 2)
        done = 0
        seq = g:DOSequence(one, nil, two, false)
        seq:OnComplete(function() done = done + 1 end)
        length = seq.Duration
    )");
    EXPECT_DOUBLE_EQ(Eval<double>("length"), 2.0);
    To(1.99);
    EXPECT_EQ(Eval<int>("done"), 0);
    EXPECT_TRUE(Eval<bool>("seq:IsPlaying()"));
    To(2.01);
    EXPECT_EQ(Eval<int>("done"), 1);
    EXPECT_FALSE(Eval<bool>("seq:IsPlaying()"));
}

TEST_F(GlideTest, LuaHandlesKillPauseAndIgnoreCallsOnceFinished) {
    Run(R"(
        local g = GlideManager.Instance
        obj = GameObject.Create("o")
        done = 0
        h = g:DoScale(obj, {x=1, y=1, z=1}, {x=2, y=2, z=2}, 1):OnComplete(function() done = done + 1 end)
    )");
    To(0.5);
    Run("h:Pause()");
    EXPECT_FALSE(Eval<bool>("h:IsPlaying()"));
    const float paused = world.Find("o")->transform()->localScale.x;
    To(1.5);
    EXPECT_FLOAT_EQ(world.Find("o")->transform()->localScale.x, paused);
    Run("h:Play() h:Kill()");
    To(3.0);
    EXPECT_EQ(Eval<int>("done"), 0);  // killed: never completes
    // The handle is dead by now, so even Kill(true), which completes a live glide further down,
    // must not run the callback.
    Run("h:Restart() h:Play() h:Kill(true)");
    To(4.0);
    EXPECT_EQ(Eval<int>("done"), 0);
    EXPECT_FALSE(Eval<bool>("h:IsPlaying()"));

    // No frame is stepped here, so the end scale and the callback have to come from within
    // Kill(true).
    Run("k = GlideManager.Instance:DoScale(obj, {x=1, y=1, z=1}, {x=5, y=5, z=5}, 1) k:OnComplete(function() done = 7 end) "
        "k:Kill(true)");
    EXPECT_EQ(Eval<int>("done"), 7);
    EXPECT_FLOAT_EQ(world.Find("o")->transform()->localScale.x, 5.0f);
}

TEST_F(GlideTest, DoScaleFromEqualToChangesNothing) {
    auto* obj = world.CreateObject("o");
    glide.DoScale(obj, {2, 3, 4}, {2, 3, 4}, 1.0f);
    for (double at = 0.1; at < 1.2; at += 0.1) {
        To(at);
        EXPECT_EQ(obj->transform()->localScale, glm::vec3(2, 3, 4)) << at;
    }
}

TEST_F(GlideTest, DOSharkAtTheOriginShakesOnlyAlongZ) {
    auto* obj = world.CreateObject("o");
    glide.DOShark(obj, 1.0f, false);
    bool moved = false;
    for (double at = 0.005; at < 1.1; at += 0.005) {
        To(at);
        const auto p = obj->transform()->localPosition;
        ASSERT_EQ(p.x, 0.0f);
        ASSERT_EQ(p.y, 0.0f);
        // One sample may fall on zero by chance, so movement is gathered over the whole run.
        moved = moved || p.z != 0.0f;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(obj->transform()->localPosition, glm::vec3(0));
}

TEST_F(GlideTest, AnchoredMovesAndRotations) {
    auto* ui = world.CreateObject("ui");
    auto* rt = ui->ReplaceTransform<engine::RectTransform>();
    auto h = glide.DoAnchorMove(ui, {10, 10}, {20, 30}, 1.0f, true);
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(10, 10));
    To(1.5);
    EXPECT_TRUE(h.IsPlaying());  // forever
    h.Kill();
    // The last argument snaps to whole units, so 100.4 ends as 100.
    glide.DOAnchorPosY(ui, 100.4f, 0.5f, true);
    To(2.0);
    EXPECT_EQ(rt->anchoredPosition().y, 100.0f);

    auto* obj = world.CreateObject("o");
    glide.DORotate(obj, {0, 0, 720}, 1.0f, 1);
    To(3.0);
    EXPECT_NEAR(Turn(obj->transform()), 0.0f, 0.01f);
    EXPECT_NE(RunError("GlideManager.Instance:DORotate(GameObject.Create('x'), {x=0, y=0, z=0}, 1, 7)")
                  .find("rotate mode 7"),
              std::string::npos);
    EXPECT_EQ(Eval<int>("RotateMode.LocalAxisAdd"), 3);
}

TEST_F(GlideTest, TypedTextAndTheScrollbarHold) {
    auto* label = world.CreateObject("label")->AddComponent<engine::Text>();
    glide.DoText(1.0f, label, "<color=red>ab</color>cd");
    // Only the four visible letters count: half of the second shows two of them, with the tag
    // around them closed.
    To(0.5);
    EXPECT_EQ(label->text(), "<color=red>ab</color>");
    To(1.0);
    EXPECT_EQ(label->text(), "<color=red>ab</color>cd");

    auto* bar = world.CreateObject("bar")->AddComponent<engine::Scrollbar>();
    bar->SetValue(0.7f);
    glide.onSkipToBottomShow(bar);
    for (double at = 1.1; at < 2.2; at += 0.1) {
        To(at);
        EXPECT_NEAR(bar->value(), 0.0f, 1e-6f);
    }
    EXPECT_THROW(glide.onSkipToBottomShow(label), std::invalid_argument);
}

}  // namespace
