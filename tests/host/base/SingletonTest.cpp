/*
 * Checks the lifecycle behind several singleton bases: creation, a single OnInit, termination and
 * lookup through Instance(). Small managers count their hook calls in static counters, which
 * outlive any single instance, so a test can add up calls across a destroyed manager and its
 * replacement. The tests create managers, step frames, load a scene or shut the engine down, then
 * compare the counts and what Instance() returns.
 */
#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "host/base/Singleton.h"
#include "host/base/StageAllSceneSingleton.h"
#include "host/base/StageAllSceneSingletonVisible.h"
#include "host/base/StageSingleton.h"

struct Counts {
    int init = 0, terminate = 0, quit = 0;
};

class AllScene : public VeltoEngine::StageAllSceneSingleton<AllScene> {
public:
    inline static Counts counts;
    void OnInit() override { ++counts.init; }
    void OnTerminate() override { ++counts.terminate; }
    void OnAppQuit() override { ++counts.quit; }
};

class PerScene : public VeltoEngine::StageSingleton<PerScene> {
public:
    inline static Counts counts;
    void OnInit() override { ++counts.init; }
    void OnTerminate() override { ++counts.terminate; }
};

class Plain : public VeltoEngine::Singleton<Plain> {
public:
    inline static Counts counts;
    void OnInit() override { ++counts.init; }
    void OnTerminate() override { ++counts.terminate; }
};

namespace VeltoEngine {
class Namespaced : public StageAllSceneSingletonVisible<Namespaced> {};
}  // namespace VeltoEngine

struct SingletonTest : ::testing::Test, velto_test::EngineFixture {
    // The counters are static and outlive the fixture, so counts from an earlier test in the same
    // process would break the exact comparisons below.
    SingletonTest() {
        AllScene::counts = {};
        PerScene::counts = {};
        Plain::counts = {};
    }
};

TEST_F(SingletonTest, CreateTwiceGivesOneInstanceInitialisedOnceEvenAfterItsFirstFrame) {
    AllScene* a = AllScene::Create();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(AllScene::Create(), a);
    EXPECT_EQ(AllScene::Instance(), a);
    Step(0.02, 2);  // the first-frame hook calls Init again
    EXPECT_EQ(AllScene::counts.init, 1);
    EXPECT_TRUE(a->Initialized());
    EXPECT_EQ(a->gameObject()->name(), "AllScene");
    EXPECT_EQ(a->GetHideFlag(), 1);
}

TEST_F(SingletonTest, ObjectIsNamedAfterTheFullTypeName) {
    auto* n = VeltoEngine::Namespaced::Create();
    EXPECT_EQ(n->gameObject()->name(), "VeltoEngine.Namespaced");
    EXPECT_EQ(n->GetHideFlag(), 0);
}

TEST_F(SingletonTest, InstanceIsNoneOnceTheObjectIsDestroyed) {
    AllScene* a = AllScene::Create();
    world.Destroy(a->gameObject());
    Step(0.02);
    EXPECT_EQ(AllScene::Instance(), nullptr);
    // A new Create makes a fresh, initialised manager.
    AllScene* b = AllScene::Create();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->Initialized());
    // The static counter adds up over both objects: one OnInit for a and one for b.
    EXPECT_EQ(AllScene::counts.init, 2);
}

TEST_F(SingletonTest, TerminateDropsTheReferenceAndCreateFindsTheOldComponentUninitialised) {
    AllScene* a = AllScene::Create();
    a->Terminate();
    EXPECT_EQ(AllScene::counts.terminate, 1);
    EXPECT_EQ(AllScene::Instance(), nullptr);
    a->Terminate();  // not initialised any more: no second OnTerminate
    EXPECT_EQ(AllScene::counts.terminate, 1);
    // Terminate drops the reference but leaves the component on its object. Create finds it and
    // returns the same pointer without running OnInit again, so init stays at 1.
    EXPECT_EQ(AllScene::Create(), a);
    EXPECT_FALSE(a->Initialized());
    EXPECT_EQ(AllScene::counts.init, 1);
}

TEST_F(SingletonTest, AllSceneManagersSurviveSceneLoadsAndStageManagersDieWithTheirScene) {
    // The loader builds nothing, so a manager found after LoadScene must have survived the load;
    // the new scene cannot have supplied it.
    world.RegisterScene("Next", [](engine::World&, const std::string&) { return true; });
    AllScene::Create();
    PerScene::Create();
    EXPECT_FALSE(PerScene::Instance()->DestoryOnLoad());
    world.LoadScene("Next");
    EXPECT_NE(AllScene::Instance(), nullptr);
    EXPECT_EQ(PerScene::Instance(), nullptr);
    EXPECT_EQ(PerScene::counts.terminate, 1);  // its destruction hook terminates it
}

TEST_F(SingletonTest, QuitReachesOnAppQuit) {
    AllScene::Create();
    Step(0.02);
    engine.Shutdown();
    EXPECT_EQ(AllScene::counts.quit, 1);
}

TEST_F(SingletonTest, PlainSingletonLifecycle) {
    Plain* p = Plain::Create();
    EXPECT_EQ(Plain::Create(), p);
    EXPECT_EQ(Plain::counts.init, 1);
    p->Terminate();
    EXPECT_EQ(Plain::counts.terminate, 1);
    EXPECT_EQ(Plain::Instance(), nullptr);
    Plain* q = Plain::Create();
    // A terminated Plain is initialised again by the next Create, unlike AllScene above, so init
    // goes from 1 to 2. The closing Terminate keeps q from staying behind as static state.
    EXPECT_EQ(Plain::counts.init, 2);
    q->Terminate();
}
