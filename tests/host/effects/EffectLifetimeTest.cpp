#include "host/effects/EffectLifetime.h"

#include <gtest/gtest.h>

#include <iostream>

#include "engine/core/Engine.h"

#include "engine/core/GameObject.h"
#include "engine/particles/ParticleTypes.h"
#include "engine/ui/Canvas.h"
#include "host/resources/IRecycle.h"
#include "host/resources/ResourcesFixture.h"

namespace {

using engine::ParticleSystem;

// Effect templates: "fx" with systems of 1.0 + 0.5 s and 2.0 + 1.0 s under
// a ParticleDelayedDestroy; "show" with a DelayShow of 1 s.
velto_test::Assets EffectContent() {
    engine::RegisterParticleTypes();
    RegisterEffectLifetimeTypes();
    const std::string fx = R"({"name": "Fx", "components": [
          {"type": "ParticleSystem", "duration": 1, "startLifetime": 0.5, "loop": true, "playOnAwake": false},
          {"type": "ParticleSystemRenderer"},
          {"type": "ParticleDelayedDestroy"}],
        "children": [{"name": "Long", "components": [
          {"type": "ParticleSystem", "duration": 2, "startLifetime": 1, "playOnAwake": false}]}]})";
    const std::string show = R"({"name": "Show", "components": [{"type": "DelayShow", "delayTime": 1}]})";
    engine::BundleWriter w;
    w.Add("assets/standaloneresources/prefabs/effects/fx.prefab", engine::AssetKind::Template, velto_test::CompiledTemplate(fx));
    w.Add("assets/standaloneresources/prefabs/effects/show.prefab", engine::AssetKind::Template,
          velto_test::CompiledTemplate(show));
    return {{"prefabs/effects.xab", w.Serialize()}};
}

struct EffectLifetimeTest : ::testing::Test, velto_test::ResourcesFixture {
    EffectLifetimeTest() : ResourcesFixture(EffectContent()) {}
    engine::GameObject* Take(const std::string& path) { return rm().GetGameObject(nullptr, path, true); }
    // Seconds in frames of 0.02 s.
    void Run(double seconds) { Step(0.02, static_cast<int>(std::lround(seconds / 0.02))); }
    static ParticleSystem* Part(engine::GameObject* o, const char* child = nullptr) {
        return (child ? o->Find(child) : o)->GetComponent<ParticleSystem>();
    }
};

TEST_F(EffectLifetimeTest, EachSystemStopsAtItsOwnTimeAndTheEffectReturnsAfterTheLongest) {
    auto* fx = Take("Prefabs/Effects/fx");
    ASSERT_TRUE(fx);
    auto* life = fx->GetComponent<ParticleDelayedDestroy>();
    Step(0.02);  // the first frame: armed, and EffectRecycle plays them
    EXPECT_EQ(life->_delays.size(), 2u);
    EXPECT_FLOAT_EQ(life->longest(), 3.0f);
    EXPECT_FALSE(Part(fx)->loop);  // looping switched off
    EXPECT_TRUE(Part(fx)->isPlaying());
    EXPECT_TRUE(Part(fx, "Long")->isPlaying());
    Run(1.2);
    Part(fx)->Play();  // emitting again, so the delayed stop shows
    Run(0.26);         // t = 1.48
    EXPECT_TRUE(Part(fx)->isPlaying());
    Run(0.06);         // t = 1.54
    EXPECT_FALSE(Part(fx)->isPlaying());
    Part(fx, "Long")->Play();
    Run(1.4);          // t = 2.94
    EXPECT_TRUE(fx->activeSelf());
    EXPECT_TRUE(Part(fx, "Long")->isPlaying());
    Run(0.1);          // t = 3.04
    EXPECT_FALSE(Part(fx, "Long")->isPlaying());
    EXPECT_FALSE(fx->activeSelf());  // back in its pool
    EXPECT_FALSE(fx->IsDestroyPending());
    EXPECT_TRUE(fx->GetComponent<ParticleDelayedDestroy>());  // kept for the next use
    EXPECT_TRUE(Part(fx)->loop);  // the template's flag restored
}

TEST_F(EffectLifetimeTest, APooledEffectWorksAgainAndEmitsOnItsSecondHandOut) {
    auto* fx = Take("Prefabs/Effects/fx");
    Run(3.1);
    ASSERT_FALSE(fx->activeSelf());
    auto* again = Take("Prefabs/Effects/fx");
    ASSERT_EQ(again, fx);
    Run(0.2);
    EXPECT_GT(Part(fx)->emittedCount(), 0u);
    EXPECT_GT(Part(fx)->particleCount(), 0);
    Run(2.7);
    EXPECT_TRUE(fx->activeSelf());
    Run(0.3);
    EXPECT_FALSE(fx->activeSelf());  // returned by its second arming
}

TEST_F(EffectLifetimeTest, AStaleTaskNeverReturnsAnObjectHandedOutAgain) {
    auto* fx = Take("Prefabs/Effects/fx");
    Run(1.0);
    ResourceManager::UnloadGameObject(fx);  // back early
    ASSERT_EQ(Take("Prefabs/Effects/fx"), fx);  // and out again at t = 1.0
    Run(2.1);  // t = 3.1: the first use's return is due, and must not happen
    EXPECT_TRUE(fx->activeSelf());
    Run(1.0);  // t = 4.1: this use's own return
    EXPECT_FALSE(fx->activeSelf());
}

TEST_F(EffectLifetimeTest, AnEffectWithoutParticlesReturnsOnTheNextResumption) {
    auto* o = world.CreateObject("Plain");
    auto ref = o->ref();
    o->AddComponent<ParticleDelayedDestroy>();
    EXPECT_TRUE(ref);  // nothing happens before its first frame
    // Armed with no particles to stop: a return after 0 s. The component
    // goes with its object, so it is not read after a step.
    Step(0.02, 3);
    // No pool: deactivated and destroyed.
    EXPECT_TRUE(!ref.get() || ref.get()->IsDestroyPending());
}

TEST_F(EffectLifetimeTest, DelayedDestroyFiresStrictlyAfterItsDelay) {
    auto* o = world.CreateObject("Timed");
    auto ref = o->ref();
    auto* d = o->AddComponent<DelayedDestroy>();
    EXPECT_FLOAT_EQ(d->destroyDelay, 2.5f);
    Step(0.25, 10);  // exactly 2.5 s later: not yet
    ASSERT_TRUE(ref);
    EXPECT_TRUE(ref->activeSelf());
    Step(0.01);
    EXPECT_TRUE(!ref || ref->IsDestroyPending());
}

TEST_F(EffectLifetimeTest, DelayShowShowsAfterItsDelayWhileInactiveAndReArmsOnEachHandOut) {
    auto* o = Take("Prefabs/Effects/show");
    ASSERT_TRUE(o);
    Step(0.02);  // first frame: hidden
    EXPECT_FALSE(o->activeSelf());
    Run(0.9);
    EXPECT_FALSE(o->activeSelf());
    Run(0.2);  // the timed call fired on the inactive object
    EXPECT_TRUE(o->activeSelf());
    ResourceManager::UnloadGameObject(o);
    ASSERT_EQ(Take("Prefabs/Effects/show"), o);
    EXPECT_FALSE(o->activeSelf());  // hidden again at once
    Run(1.1);
    EXPECT_TRUE(o->activeSelf());
    // Going back to the pool while waiting cancels the call.
    ResourceManager::UnloadGameObject(o);
    ASSERT_EQ(Take("Prefabs/Effects/show"), o);
    ResourceManager::UnloadGameObject(o);
    Run(1.5);
    EXPECT_FALSE(o->activeSelf());
}

TEST_F(EffectLifetimeTest, ParticlesUnderACanvasSortOneOverIt) {
    auto* canvasObj = world.CreateObject("Canvas");
    canvasObj->AddComponent<engine::Canvas>()->sortingOrder = 5;
    auto* fxObj = world.CreateObject("Fx", canvasObj);
    auto* child = world.CreateObject("Spark", fxObj);
    child->AddComponent<ParticleSystem>();
    auto* r = child->AddComponent<engine::ParticleSystemRenderer>();
    fxObj->AddComponent<UIParticleOrderLayer>();
    EXPECT_EQ(r->sortingOrder, 6);
    auto* lone = world.CreateObject("Lone");
    lone->AddComponent<ParticleSystem>();
    auto* r2 = lone->AddComponent<engine::ParticleSystemRenderer>();
    r2->sortingOrder = 3;
    lone->AddComponent<UIParticleOrderLayer>();
    EXPECT_EQ(r2->sortingOrder, 3);  // no canvas: nothing changes
}

TEST_F(EffectLifetimeTest, ScaleTakesEffectOnlyAfterInit) {
    auto* o = world.CreateObject("Scaled");
    auto* p = o->AddComponent<ParticleSystem>();
    p->startSize = 2;
    auto* s = o->AddComponent<ParticleScalerFast>();
    s->SetScale(3);
    EXPECT_FLOAT_EQ(s->Scale(), 3);
    EXPECT_FLOAT_EQ(p->startSize, 2);
    s->Init();
    s->SetScale(1.5f);
    EXPECT_FLOAT_EQ(p->startSize, 3);
}

}  // namespace
