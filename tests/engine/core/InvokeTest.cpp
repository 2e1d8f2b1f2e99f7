/*
 * Checks calls scheduled by method name on a component: when they fire, how they repeat and how
 * they end. Target registers its names in Awake, which runs inside AddComponent on an active
 * object, so a test can schedule them right away. Game time moves only through Step, which makes
 * the firing frame predictable.
 */
#include "engine/core/InvokeScheduler.h"

#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"

using namespace engine;

namespace {
struct Target : Component {
    std::vector<double> fired;
    int other = 0;
    void Awake() override {
        RegisterMethod("Tick", [this] { fired.push_back(Engine::Current().time().time); });
        RegisterMethod("Other", [this] { ++other; });
        RegisterMethod("Chain", [this] { Invoke("Other", 0.0); });
    }
};
}  // namespace

TEST(Invoke, FiresOnceAfterTheDelayOnGameTime) {
    velto_test::EngineFixture f;
    auto* t = f.world.CreateObject("t")->AddComponent<Target>();
    t->Invoke("Tick", 0.05);
    EXPECT_TRUE(t->IsInvoking("Tick"));
    // Two frames reach 0.04 s, short of the delay; the third reaches 0.06 s, the first frame time
    // past 0.05.
    f.Step(0.02, 2);
    EXPECT_TRUE(t->fired.empty());
    f.Step(0.02);
    ASSERT_EQ(t->fired.size(), 1u);
    EXPECT_NEAR(t->fired[0], 0.06, 1e-9);
    f.Step(0.02, 5);
    EXPECT_EQ(t->fired.size(), 1u);
    EXPECT_FALSE(t->IsInvoking("Tick"));
}

TEST(Invoke, RepeatsAtItsRateUntilCancelledByName) {
    velto_test::EngineFixture f;
    auto* t = f.world.CreateObject("t")->AddComponent<Target>();
    t->InvokeRepeating("Tick", 0.1, 0.1);
    t->Invoke("Other", 0.35);
    // Tick is due at 0.1, 0.2, 0.3, 0.4 and 0.5 s, so the last frame has to count; Other falls due
    // once, at 0.35 s.
    f.Step(0.05, 10);  // 0.5 s
    EXPECT_EQ(t->fired.size(), 5u);
    EXPECT_EQ(t->other, 1);
    t->CancelInvoke("Tick");
    f.Step(0.05, 10);
    EXPECT_EQ(t->fired.size(), 5u);
}

TEST(Invoke, CallAddedDuringAPassWaitsForTheNextPass) {
    velto_test::EngineFixture f;
    auto* t = f.world.CreateObject("t")->AddComponent<Target>();
    t->Invoke("Chain", 0.0);
    f.Step(0.01);
    EXPECT_EQ(t->other, 0);
    f.Step(0.01);
    EXPECT_EQ(t->other, 1);
}

TEST(Invoke, UnknownMethodIsAnErrorAndDestroyedTargetIsSkipped) {
    velto_test::EngineFixture f;
    auto* obj = f.world.CreateObject("t");
    auto* t = obj->AddComponent<Target>();
    t->Invoke("Nope", 0.0);
    EXPECT_FALSE(t->IsInvoking("Nope"));
    t->InvokeRepeating("Tick", 0.0, 0.01);
    f.world.Destroy(obj);
    // The repeating call would stay scheduled forever, so a count of zero shows that it went with
    // its target.
    f.Step(0.01, 3);
    EXPECT_EQ(f.engine.invokes().Count(), 0u);
}
