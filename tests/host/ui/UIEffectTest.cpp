/*
 * Runs a frame-by-frame sprite effect with chosen step lengths and checks its frame index,
 * completion event and start delay.
 */
#include "host/ui/UIEffect.h"

#include <gtest/gtest.h>

#include "engine/ui/UiFixture.h"

namespace {

struct UIEffectTest : ::testing::Test, velto_test::UiFixture {
    engine::GameObject* canvas = MakeCanvas("Canvas");
    UIEffect* MakeEffect(int frames) {
        auto* go = Box("Fx", canvas, {0, 0}, {10, 10});
        auto* fx = go->AddComponent<UIEffect>();
        for (int i = 0; i < frames; ++i) fx->mSprites.push_back(engine::Sprite::FromTexture(engine::Texture::Create(2, 2)));
        return fx;
    }
};

TEST_F(UIEffectTest, FramesAdvanceByRateAndAnEndingEffectDeactivatesOnce) {
    UIEffect* fx = MakeEffect(3);
    // At 10 fps a frame lasts 0.1 s: 0.06 s is too short, 0.12 s moves to index 1, and of the two
    // 0.11 s steps the first reaches index 2 and the second passes the end.
    fx->mFPS = 10;
    fx->mLoop = false;
    int done = 0;
    fx->mComplete->AddListener([&] { ++done; });
    Step(0.06);
    EXPECT_EQ(fx->mIndex, 0);
    Step(0.06);  // 0.12 s > 0.1: one frame on
    EXPECT_EQ(fx->mIndex, 1);
    EXPECT_EQ(fx->mImage->sprite(), fx->mSprites[1]);
    Step(0.11, 2);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(fx->gameObject()->activeSelf());  // not a pool instance: left deactivated
    EXPECT_FALSE(fx->gameObject()->IsDestroyed());
}

TEST_F(UIEffectTest, OneFrameNeverAdvancesAndZeroFpsStepsEveryFrame) {
    UIEffect* one = MakeEffect(1);
    Step(0.5, 4);
    EXPECT_EQ(one->mIndex, 0);
    UIEffect* fast = MakeEffect(4);
    fast->mFPS = 0;
    // Three steps reach the last of four frames and stop short of running past it.
    Step(0.001, 3);
    EXPECT_EQ(fast->mIndex, 3);
    fast->Reset();
    EXPECT_EQ(fast->mIndex, 0);
}

TEST_F(UIEffectTest, ADelayHidesTheImageUntilItEnds) {
    UIEffect* fx = MakeEffect(2);
    fx->mDelayTime = 0.5f;
    Step(0.02);
    EXPECT_FALSE(fx->mImage->enabled());
    // The sixth step passes the 0.5 s delay; the rest is then exactly 0, not negative.
    Step(0.1, 6);
    EXPECT_TRUE(fx->mImage->enabled());
    EXPECT_EQ(fx->mDelayTime, 0.0f);
}

}  // namespace
