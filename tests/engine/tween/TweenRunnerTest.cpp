/*
 * Runs tweens inside a small engine and checks values after exact amounts of simulated time. A
 * test asks the runner for a tween, sets it up through the returned handle, then calls Seconds or
 * Step, and the runner writes the target while the engine steps. Nothing moves between steps, save
 * where a call such as Restart, Insert or a completing Kill takes effect at once. Where a midway
 * value is asserted the ease is mostly set to linear, since the default one is not. Handles may
 * outlive their tweens, and several tests depend on that.
 */
#include "engine/tween/TweenRunner.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

using engine::TweenHandle;

// Steps are powers of two, so times add up exactly.
constexpr double kStep = 1.0 / 64.0;

// Member order matters: the engine fixture is a base, so world exists before obj is created from
// it, and t is read from obj.
struct TweenTest : velto_test::EngineFixture, ::testing::Test {
    engine::TweenRunner& tweens = engine::TweenRunner::Current();
    engine::GameObject* obj = world.CreateObject("obj");
    engine::Transform* t = obj->transform();
    // Turns a time into whole steps, so 0.5 gives 32. Rounding rather than truncating guards
    // against losing a step when the quotient falls just below a whole number.
    void Seconds(double s) { Step(kStep, static_cast<int>(std::lround(s / kStep))); }
};

TEST_F(TweenTest, MovesToTheEndAndCompletesOnce) {
    int done = 0;
    tweens.LocalMove(t, {10, 0, 0}, 1.0).SetEase(engine::Ease::Linear).OnComplete([&] { ++done; });
    Seconds(0.5);
    EXPECT_FLOAT_EQ(t->localPosition.x, 5.0f);
    Seconds(0.5);
    EXPECT_FLOAT_EQ(t->localPosition.x, 10.0f);
    EXPECT_EQ(done, 1);
    // The extra second shows that completion is not reported again and that the runner has let the
    // tween go.
    Seconds(1.0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, OneAxisMoveLeavesTheOthers) {
    t->localPosition = {1, 2, 3};
    // With the y mask, the zeros given for x and z are not targets, so those axes keep whatever
    // others write to them.
    auto h = tweens.LocalMove(t, {0, 50, 0}, 1.0, engine::kAxisY);
    Seconds(0.25);
    t->localPosition.x = 7;  // someone else moves x meanwhile
    Seconds(0.75);
    EXPECT_EQ(t->localPosition, glm::vec3(7, 50, 3));
    EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, TwoTweensInsertedAtZeroLastAsLongAsTheLonger) {
    auto seq = tweens.Sequence();
    auto other = world.CreateObject("other")->transform();
    seq.Insert(0, tweens.LocalMove(t, {1, 0, 0}, 1.0));
    seq.Insert(0, tweens.LocalMove(other, {2, 0, 0}, 2.0));
    bool done = false;
    seq.OnComplete([&] { done = true; });
    // Both parts start at 0, so the length is that of the longer one and not the sum of 3.
    EXPECT_DOUBLE_EQ(seq.Duration(), 2.0);
    // One step before the end the shorter part has long finished, which must not complete the
    // sequence.
    Seconds(2.0 - kStep);
    EXPECT_FALSE(done);
    EXPECT_FLOAT_EQ(t->localPosition.x, 1.0f);
    Seconds(kStep);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(other->localPosition.x, 2.0f);
}

TEST_F(TweenTest, AppendedPartsStartWhereTheLastEnded) {
    auto seq = tweens.Sequence();
    seq.Append(tweens.LocalMove(t, {10, 0, 0}, 1.0, engine::kAxisX).SetEase(engine::Ease::Linear));
    seq.Append(tweens.LocalMove(t, {0, 4, 0}, 1.0, engine::kAxisY).SetEase(engine::Ease::Linear));
    seq.AppendInterval(0.5);
    // The parts cover 0 to 1 and 1 to 2, and the interval adds the last half second.
    EXPECT_DOUBLE_EQ(seq.Duration(), 2.5);
    Seconds(1.5);
    // At 1.5 the x part is over and holds 10, while the y part is halfway to 4.
    EXPECT_EQ(t->localPosition, glm::vec3(10, 2, 0));
    Seconds(0.5);
    EXPECT_EQ(t->localPosition, glm::vec3(10, 4, 0));
    EXPECT_TRUE(seq.IsActive());  // the interval
    Seconds(0.5);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, ATweenGivenToASequenceRunsUnderItFromTimeZero) {
    auto move = tweens.LocalMove(t, {8, 0, 0}, 1.0).SetEase(engine::Ease::Linear);
    Seconds(0.5);
    ASSERT_FLOAT_EQ(t->localPosition.x, 4.0f);
    auto seq = tweens.Sequence();
    ASSERT_TRUE(seq.Insert(-3.0, move));  // before the start is the start
    // The tween had reached 4 by itself. Joining the sequence rewinds it at once, without waiting
    // for a step.
    EXPECT_FLOAT_EQ(t->localPosition.x, 0.0f);
    seq.Pause();
    Seconds(0.25);
    EXPECT_FLOAT_EQ(t->localPosition.x, 0.0f);  // only the sequence moves it now
    EXPECT_FALSE(move.IsPlaying());
    seq.Play();
    Seconds(0.5);
    // Half of the part's second has run under the sequence, giving 4. Had its earlier half second
    // counted, x would be 8.
    EXPECT_FLOAT_EQ(t->localPosition.x, 4.0f);
    // A part cannot join a second sequence, nor a sequence itself.
    EXPECT_FALSE(tweens.Sequence().Append(move));
    // A sequence inside itself would have no defined length, so the call returns false.
    EXPECT_FALSE(seq.Append(seq));
}

TEST_F(TweenTest, RestartLoopsBeginEachRoundFromTheStart) {
    int done = 0;
    // The loop count is the total number of rounds, so 2 means two seconds in all, and completion
    // is reported after the last round alone.
    auto h = tweens.LocalMove(t, {10, 0, 0}, 1.0).SetEase(engine::Ease::Linear).SetLoops(2).OnComplete([&] {
        ++done;
    });
    Seconds(1.5);
    // At 1.5 the second round is halfway, having started again from 0.
    EXPECT_FLOAT_EQ(t->localPosition.x, 5.0f);
    EXPECT_EQ(done, 0);
    Seconds(0.5);
    EXPECT_FLOAT_EQ(t->localPosition.x, 10.0f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(h.IsActive());

    auto forever = tweens.Scale(t, {3, 3, 3}, 0.5).SetEase(engine::Ease::Linear).SetLoops(-1);
    Seconds(10.25);
    EXPECT_TRUE(forever.IsPlaying());
    // 10.25 seconds are 20 full rounds of 0.5 plus half a round, and halfway from scale 1 to 3 is
    // 2.
    EXPECT_FLOAT_EQ(t->localScale.x, 2.0f);
}

TEST_F(TweenTest, ASequenceLoopRewindsItsParts) {
    auto seq = tweens.Sequence();
    seq.Append(tweens.LocalMove(t, {10, 0, 0}, 1.0, engine::kAxisX).SetEase(engine::Ease::Linear));
    seq.Append(tweens.LocalMove(t, {0, 0, 0}, 1.0, engine::kAxisX).SetEase(engine::Ease::Linear));
    // The turn is much shorter than a step, so it acts as a jump at 0.5 within each round.
    seq.Insert(0.5, tweens.LocalRotate(t, {0, 0, 90}, 0.001));
    seq.SetLoops(-1);
    Seconds(2.25);
    // A round lasts 2 seconds, so 2.25 is 0.25 into the second one: x is at 2.5 and the turn at
    // 0.5 is still to come.
    EXPECT_FLOAT_EQ(t->localPosition.x, 2.5f);
    EXPECT_NEAR(t->localEulerAngles().z, 0.0f, 1e-3f);  // the turn is rewound with its round
    Seconds(0.5);
    EXPECT_NEAR(t->localEulerAngles().z, 90.0f, 1e-3f);
}

TEST_F(TweenTest, KilledTweensNeverCompleteUnlessAsked) {
    int done = 0;
    auto a = tweens.LocalMove(t, {10, 0, 0}, 1.0).OnComplete([&] { ++done; });
    Seconds(0.5);
    // Read back rather than computed, because this tween uses the default ease.
    const float mid = t->localPosition.x;
    a.Kill();
    Seconds(1.0);
    EXPECT_EQ(done, 0);
    EXPECT_FLOAT_EQ(t->localPosition.x, mid);

    tweens.Scale(t, {2, 2, 2}, 1.0).OnComplete([&] { ++done; });
    tweens.LocalMove(t, {0, 5, 0}, 1.0).OnComplete([&] { ++done; });
    // The second argument asks for completion: both tweens jump to their end values and run their
    // callbacks before the call returns, and the result counts them.
    EXPECT_EQ(tweens.Kill(obj, true), 2);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(t->localScale, glm::vec3(2));
    EXPECT_EQ(t->localPosition, glm::vec3(0, 5, 0));

    tweens.Scale(t, {4, 4, 4}, 1.0).OnComplete([&] { ++done; });
    EXPECT_EQ(tweens.CountOf(obj), 1);
    // The transform works as a key just as its object does. Without completion the scale stays
    // where it was and the callback is dropped.
    EXPECT_EQ(tweens.Kill(t, false), 1);
    Seconds(2.0);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(t->localScale, glm::vec3(2));
}

TEST_F(TweenTest, CallsOnAFinishedOrKilledHandleDoNothing) {
    int done = 0;
    auto h = tweens.LocalMove(t, {1, 0, 0}, 0.5).OnComplete([&] { ++done; });
    Seconds(0.5);
    ASSERT_EQ(done, 1);
    // Moving the target away from the end value makes any late write by the finished tween
    // visible.
    t->localPosition = {};
    h.Restart();
    h.Play();
    // Adding 10 instead of 1 would tell this callback apart from the one that has already run.
    h.OnComplete([&] { done += 10; });
    h.Kill(true);
    Seconds(1.0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t->localPosition, glm::vec3(0));
    EXPECT_FALSE(h.IsPlaying());
    // A default handle was never tied to a tween, and calls on it have no effect either.
    TweenHandle none;
    none.Kill(true);
    EXPECT_FALSE(none.IsActive());
}

TEST_F(TweenTest, PausePlayAndRestart) {
    auto h = tweens.LocalMove(t, {10, 0, 0}, 1.0).SetEase(engine::Ease::Linear);
    Seconds(0.25);
    h.Pause();
    EXPECT_FALSE(h.IsPlaying());
    Seconds(0.5);
    // The half second spent paused does not count, so x stays at the value for 0.25 and reaches 5
    // after another quarter.
    EXPECT_FLOAT_EQ(t->localPosition.x, 2.5f);
    h.Play();
    Seconds(0.25);
    EXPECT_FLOAT_EQ(t->localPosition.x, 5.0f);
    h.Restart();
    // Restart writes the start value immediately and the tween keeps playing, so 0.75 later x is
    // 7.5.
    EXPECT_FLOAT_EQ(t->localPosition.x, 0.0f);
    Seconds(0.75);
    EXPECT_FLOAT_EQ(t->localPosition.x, 7.5f);
}

TEST_F(TweenTest, ZeroLengthCompletesInItsFirstPassEvenWithTimeStopped) {
    engine.time().timeScale = 0;
    int done = 0;
    tweens.Scale(t, {5, 5, 5}, 0).OnComplete([&] { ++done; });
    auto stuck = tweens.LocalMove(t, {9, 9, 9}, 1.0);
    // One step with no scaled time passing is enough for the zero-length tween, while the
    // one-second tween stays active at its start.
    Step(kStep);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t->localScale, glm::vec3(5));
    EXPECT_TRUE(stuck.IsActive());
    EXPECT_EQ(t->localPosition, glm::vec3(0));
}

TEST_F(TweenTest, UnscaledTweensRunAtTimeScaleZero) {
    engine.time().timeScale = 0;
    auto other = world.CreateObject("other")->transform();
    // SetUnscaled makes this tween follow unscaled time; its twin below follows the scaled clock
    // and stays put.
    tweens.Move(t, {4, 0, 0}, 1.0).SetEase(engine::Ease::Linear).SetUnscaled();
    tweens.Move(other, {4, 0, 0}, 1.0).SetEase(engine::Ease::Linear);
    Seconds(0.5);
    EXPECT_FLOAT_EQ(t->position().x, 2.0f);
    EXPECT_FLOAT_EQ(other->position().x, 0.0f);
}

TEST_F(TweenTest, ATweenMadeDuringAFrameStartsMovingNextFrame) {
    engine::TweenHandle h;
    int id = engine.AddHook(engine::Phase::PreUpdate, [&] {
        // The guard keeps the hook from making a second tween while the first is active.
        if (!h.IsActive() && t->localPosition.x == 0) h = tweens.LocalMove(t, {1, 0, 0}, 1.0).SetEase(engine::Ease::Linear);
    });
    Step(0.25);
    // The hook refers to h, a local, so it is taken out before h goes out of scope.
    engine.RemoveHook(id);
    // The tween was born within this step and gets none of its 0.25; the next step brings the
    // first quarter.
    EXPECT_FLOAT_EQ(t->localPosition.x, 0.0f);
    Step(0.25);
    EXPECT_FLOAT_EQ(t->localPosition.x, 0.25f);
}

TEST_F(TweenTest, ADestroyedTargetEndsSilently) {
    // The lone tween adds 1 and the sequence adds 10, so the final value tells which of the two
    // reported completion.
    int done = 0;
    auto h = tweens.LocalMove(t, {1, 0, 0}, 1.0).OnComplete([&] { ++done; });
    auto seq = tweens.Sequence();
    auto* other = world.CreateObject("other");
    seq.Append(tweens.Scale(obj->transform(), {2, 2, 2}, 0.5));
    seq.Append(tweens.Scale(other->transform(), {2, 2, 2}, 0.5));
    seq.OnComplete([&] { done += 10; });
    Seconds(0.25);
    // Destroyed halfway through the first part, so both the lone tween and a running part lose
    // their target.
    world.Destroy(obj);
    Seconds(2.0);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(done, 10);  // the sequence goes on without its lost part
    EXPECT_EQ(other->transform()->localScale, glm::vec3(2));
}

TEST_F(TweenTest, CallbacksMayChainTweens) {
    // What a glide with a pull-in after it does: the callback kills the
    // object's tweens and starts the next.
    tweens.LocalMove(t, {10, 0, 0}, 0.5).OnComplete([&] {
        // This runs from within the runner's own handling of the finishing tween, so killing and
        // creating tweens there must leave the runner consistent.
        tweens.Kill(obj);
        tweens.LocalMove(t, {20, 0, 0}, 0.5).SetEase(engine::Ease::Linear);
    });
    Seconds(0.5);
    EXPECT_FLOAT_EQ(t->localPosition.x, 10.0f);
    // Just the new tween counts; the one whose callback ran is no longer included.
    EXPECT_EQ(tweens.CountOf(obj), 1);
    Seconds(0.25 + kStep);
    // The new tween goes from 10 to 20 and is about halfway, near 15. The bound of 14 leaves room
    // for the step in which it was created.
    EXPECT_GT(t->localPosition.x, 14.0f);
    Seconds(0.5);
    EXPECT_FLOAT_EQ(t->localPosition.x, 20.0f);
}

TEST_F(TweenTest, RotateModes) {
    struct Case {
        engine::RotateMode mode;
        glm::vec3 start, by;
        glm::vec3 halfway;  // Euler angles, degrees, at half time
    };
    // The two axis-adding modes treat the angle as an addition: from 30, half of 60 more makes 60.
    // Fast reaches 270 by turning -90, hence -45 at half time.
    const Case cases[] = {
        {engine::RotateMode::Fast, {0, 0, 0}, {0, 0, 90}, {0, 0, 45}},
        {engine::RotateMode::Fast, {0, 0, 0}, {0, 0, 270}, {0, 0, -45}},  // the short way
        {engine::RotateMode::FastBeyond360, {0, 0, 0}, {0, 0, 540}, {0, 0, -90}},  // 270 on the way
        {engine::RotateMode::LocalAxisAdd, {0, 0, 30}, {0, 0, 60}, {0, 0, 60}},
        {engine::RotateMode::WorldAxisAdd, {0, 0, 30}, {0, 0, 60}, {0, 0, 60}},
    };
    for (const auto& c : cases) {
        t->SetLocalEulerAngles(c.start);
        tweens.LocalRotate(t, c.by, 1.0, c.mode).SetEase(engine::Ease::Linear);
        Seconds(0.5);
        const glm::quat want(glm::radians(c.halfway));
        // A quaternion and its negative describe the same rotation, so the sign of the dot product
        // is dropped and a value near 1 means equal orientation.
        EXPECT_NEAR(std::abs(glm::dot(t->localRotation, want)), 1.0f, 1e-4f) << static_cast<int>(c.mode);
        tweens.Kill(obj);
    }
}

TEST_F(TweenTest, ShakesOnlyAlongAxesWithStrengthAndReturns) {
    t->localPosition = {3, -2, 0};
    auto h = tweens.Shake(t, 1.0, {0, 0, 1}, 10, 90);
    bool moved = false;
    // The shake lasts 64 steps. These 63 stay inside it, and the single step after the loop ends
    // it and restores the exact position.
    for (int i = 0; i < 63; ++i) {
        Step(kStep);
        EXPECT_EQ(t->localPosition.x, 3.0f);
        EXPECT_EQ(t->localPosition.y, -2.0f);
        EXPECT_LE(std::abs(t->localPosition.z), 1.0f + 1e-5f);
        moved = moved || t->localPosition.z != 0.0f;
    }
    EXPECT_TRUE(moved);
    Step(kStep);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(t->localPosition, glm::vec3(3, -2, 0));
}

TEST_F(TweenTest, ShakesRepeatFromTheSameSeed) {
    // Reseeding and resetting the position give each run the same starting state. The 32 steps
    // cover the whole half second, so no shake is left over to disturb the next run.
    auto path = [&](uint32_t seed) {
        tweens.Seed(seed);
        t->localPosition = {};
        tweens.Shake(t, 0.5, {1, 1, 1}, 10, 90);
        std::vector<glm::vec3> out;
        for (int i = 0; i < 32; ++i) {
            Step(kStep);
            out.push_back(t->localPosition);
        }
        return out;
    };
    const auto a = path(7), b = path(7), c = path(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(TweenTest, AnchoredPositionsSnapAndAlphaAndFloats) {
    auto* ui = world.CreateObject("ui");
    auto* rt = ui->ReplaceTransform<engine::RectTransform>();
    auto* group = ui->AddComponent<engine::CanvasGroup>();
    tweens.AnchorPos(rt, {10, 7}, 1.0, true).SetEase(engine::Ease::Linear);
    tweens.Fade(group, 0.0f, 1.0).SetEase(engine::Ease::Linear);
    float value = 2;
    // The getter supplies the start value of 2 and the setter receives the results, so after 0.375
    // the value is 2 + 2 * 0.375 = 2.75.
    tweens.Float([&] { return value; }, [&](float v) { value = v; }, 4, 1.0, ui).SetEase(engine::Ease::Linear);
    Seconds(0.375);
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(4, 3));  // 3.75, 2.625 snapped
    EXPECT_FLOAT_EQ(group->alpha, 0.625f);
    EXPECT_FLOAT_EQ(value, 2.75f);
    Seconds(0.625);
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(10, 7));
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    EXPECT_FLOAT_EQ(value, 4.0f);
}

TEST_F(TweenTest, TypesTextWithTagsWhole) {
    auto* label = world.CreateObject("label")->AddComponent<engine::Text>();
    tweens.TypeText(label, "<b>abcd</b>", 1.0);
    Seconds(0.5);
    // Half of the four visible characters are shown, and the closing tag is present although the
    // text is unfinished.
    EXPECT_EQ(label->text(), "<b>ab</b>");
    Seconds(0.5);
    EXPECT_EQ(label->text(), "<b>abcd</b>");
}

TEST(TweenEase, EndsAreExactAndTheDefaultIsStated) {
    // The sweep stops at the first number that is not an ease, so it relies on their values being
    // consecutive from 1.
    for (int e = 1; engine::IsEase(e); ++e) {
        EXPECT_NEAR(engine::EaseValue(static_cast<engine::Ease>(e), 0.0f), 0.0f, 1e-6f) << e;
        EXPECT_NEAR(engine::EaseValue(static_cast<engine::Ease>(e), 1.0f), 1.0f, 1e-6f) << e;
    }
    EXPECT_EQ(engine::kDefaultEase, engine::Ease::OutQuad);
    // The curve is 1 - (1 - t)^4, and at one half that is 1 - 0.0625.
    EXPECT_FLOAT_EQ(engine::EaseValue(engine::Ease::OutQuart, 0.5f), 0.9375f);
    // The in-elastic curve hovers about its start before snapping to the end.
    EXPECT_LT(std::abs(engine::EaseValue(engine::Ease::InElastic, 0.5f)), 0.05f);
}

}  // namespace
