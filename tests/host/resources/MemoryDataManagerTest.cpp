/*
 * Tests the pools that hand out, take back and finally free instances of prefab templates. A path
 * decides the kind of pool; the pool loads its template from a bundle, gives out a parked instance
 * or a new one, and on return resets and parks it or leaves it to be destroyed. Instances move
 * between the pool's activeList and inactiveList, and the template can be dropped once neither a
 * user nor a pin needs it. Destruction is deferred, so tests look at IsDestroyPending, or Step
 * before they check what is gone.
 */
#include "host/resources/MemoryDataManager.h"

#include <gtest/gtest.h>

#include "ResourcesFixture.h"
#include "engine/render/Renderer.h"
#include "host/resources/IRecycle.h"

namespace {

using velto_test::ResourcesFixture;

// Bundles of templates under prefabs/, 2d/gui/ (panels), uiatlas/ (sprite
// lists) and prefabs/effects/.
velto_test::Assets PoolContent() {
    // Packs name and JSON pairs into one bundle under lower-case asset paths: "robot" in
    // "prefabs/units" becomes "assets/standaloneresources/prefabs/units/robot.prefab". The tests
    // ask for "Prefabs/units/robot", so lookup has to cope with the difference in case. Panels are
    // stored under uilayout but requested as "2D/Gui/panel".
    auto bundle = [](const std::string& folder, const std::vector<std::pair<std::string, std::string>>& templates) {
        engine::BundleWriter w;
        for (auto& [name, json] : templates)
            w.Add("assets/standaloneresources/" + folder + "/" + name + ".prefab", engine::AssetKind::Template,
                  velto_test::CompiledTemplate(json));
        return w.Serialize();
    };
    // Only the robot has children, so it serves the tests that alter or compare a hierarchy.
    const std::string kids = "[" + velto_test::TemplateJson("Arm", "arm") + "," + velto_test::TemplateJson("Leg", "leg") + "]";
    return {
        {"prefabs/units.xab", bundle("prefabs/units", {{"robot", velto_test::TemplateJson("Robot", "r", kids)},
                                                        {"bolt", velto_test::TemplateJson("Bolt", "b")}})},
        {"uilayout.xab", bundle("uilayout", {{"panel", velto_test::TemplateJson("Panel", "p")}})},
        {"uiatlas/icons.xab", bundle("uiatlas/icons", {{"list", velto_test::TemplateJson("List", "l")}})},
        {"prefabs/effects.xab", bundle("prefabs/effects", {{"boom", velto_test::TemplateJson("Boom", "e")}})},
    };
}

struct MemoryDataManagerTest : ::testing::Test, ResourcesFixture {
    MemoryDataManagerTest() : ResourcesFixture(PoolContent()) {}
    engine::GameObject* Take(const std::string& path) {
        // The true asks for a pooled instance; with false the object carries no IRecycle and
        // belongs to no pool.
        return rm().GetGameObject(nullptr, path, true);
    }
};

TEST(GameObjectTypeTest, KindOfAPath) {
    struct Case {
        const char* path;
        GameObjectType type;
    };
    // Two cases mark the edges: "2D/GuiPanel" is no panel because the folder name must end at a
    // slash, and "2D/Gui/Effects_Glow" counts as an effect although it lies in the panel folder.
    const Case cases[] = {
        {"2D/Gui/Panel", GameObjectType::GOT_UI},
        {"2D/GuiPanel", GameObjectType::GOT_Normal},
        {"Prefabs/Effects/Boom", GameObjectType::GOT_Effect},
        {"uiatlas/icons/list", GameObjectType::GOT_SpriteList},
        {"2D/Gui/Effects_Glow", GameObjectType::GOT_Effect},
        {"Prefabs/Scene/house", GameObjectType::GOT_Normal},
    };
    for (auto& c : cases) EXPECT_EQ(ResourceManager::GetGameObjectTypeByPath(c.path), c.type) << c.path;
}

TEST_F(MemoryDataManagerTest, HandOutAndTakeBackReuseInstances) {
    auto* a = Take("Prefabs/units/robot");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name(), "Robot");
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->Find("Arm")->GetComponent<velto_test::Tag>()->value, "arm");
    auto* b = Take("Prefabs/units/robot");
    EXPECT_NE(a, b);
    // Changes the root and a child, so that the return has something to undo at both levels.
    a->transform()->localPosition = {5, 5, 5};
    a->Find("Leg")->SetActive(false);

    ResourceManager::UnloadGameObject(a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(a->IsDestroyed());
    EXPECT_EQ(a->transform()->localPosition, glm::vec3(0.0f));  // reset to the template
    EXPECT_TRUE(a->Find("Leg")->activeSelf());
    // A second return changes nothing: the instance is in the ready list once.
    ResourceManager::UnloadGameObject(a);
    auto pool = pools().PoolManager(GameObjectType::GOT_Normal)->FindPool("Prefabs/units/robot");
    ASSERT_TRUE(pool);
    // One instance is parked and b is still out. A second entry for the same object would let two
    // later callers receive it at once.
    EXPECT_EQ(pool->inactiveList.size(), 1u);
    EXPECT_EQ(pool->activeList.size(), 1u);

    auto* c = Take("Prefabs/units/robot");
    EXPECT_EQ(c, a);  // reused
    auto* d = Take("Prefabs/units/robot");
    EXPECT_NE(d, b);
    EXPECT_NE(d, a);
    // The three are b, the reused a and the newly made d; the ready list was empty when d was
    // requested.
    EXPECT_EQ(pool->activeList.size(), 3u);
}

TEST_F(MemoryDataManagerTest, PositionAndParentAtHandOut) {
    engine::GameObject* parent = world.CreateObject("Parent");
    parent->transform()->localPosition = {10, 0, 0};
    auto* obj = rm().GetGameObject(parent, "Prefabs/units/bolt", true, {1, 2, 3});
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->parent(), parent);
    // The position is local to the parent: the parent stands at x = 10, yet localPosition is still
    // (1, 2, 3).
    EXPECT_EQ(obj->transform()->localPosition, glm::vec3(1, 2, 3));
    auto* direct = rm().GetGameObject(nullptr, "Prefabs/units/bolt", false, {0, 7, 0});
    ASSERT_TRUE(direct);
    EXPECT_FALSE(direct->GetComponent<IRecycle>());
    EXPECT_EQ(direct->transform()->position(), glm::vec3(0, 7, 0));
    EXPECT_TRUE(rm().GetGameObject(nullptr, "", true));  // an empty object
}

TEST_F(MemoryDataManagerTest, NestedPooledObjectsGoBackBeforeTheirRoot) {
    auto* robot = Take("Prefabs/units/robot");
    auto* bolt = Take("Prefabs/units/bolt");
    // The bolt belongs to another pool. It has to leave the arm before the robot is checked and
    // parked; otherwise it would count as a change to the robot's hierarchy, which gets an object
    // destroyed, as the next test shows.
    bolt->SetParent(robot->Find("Arm"));
    ResourceManager::UnloadGameObject(robot);
    // Both are back in their pools, neither destroyed.
    EXPECT_FALSE(robot->IsDestroyPending());
    EXPECT_FALSE(bolt->IsDestroyPending());
    EXPECT_NE(bolt->parent(), robot->Find("Arm"));
    EXPECT_EQ(Take("Prefabs/units/bolt"), bolt);
    EXPECT_EQ(Take("Prefabs/units/robot"), robot);
}

TEST_F(MemoryDataManagerTest, ChangedHierarchyOrNoPoolMeansDestroyed) {
    auto* robot = Take("Prefabs/units/robot");
    // The added child no longer matches the template, so the instance cannot be reset for reuse
    // and is destroyed instead of parked.
    world.CreateObject("Extra", robot);
    ResourceManager::UnloadGameObject(robot);
    EXPECT_TRUE(robot->IsDestroyPending());

    // A recycle component whose pool is gone answers false.
    auto* stray = world.CreateObject("Stray");
    auto* r = stray->AddComponent<IRecycle>();
    // The component was added by hand and has no pool to return to. The pools answer false and
    // leave the object alone; ResourceManager then takes that answer as the cue to destroy it.
    EXPECT_FALSE(r->OnRecycle());
    EXPECT_FALSE(pools().UnloadGameObject(stray));
    ResourceManager::UnloadGameObject(stray);
    EXPECT_TRUE(stray->IsDestroyPending());

    // A plain object is destroyed, none is ignored.
    auto* plain = world.CreateObject("Plain");
    ResourceManager::UnloadGameObject(plain);
    EXPECT_TRUE(plain->IsDestroyPending());
    ResourceManager::UnloadGameObject(nullptr);
}

TEST_F(MemoryDataManagerTest, MissingTemplatesGiveNoneAndPreloadStops) {
    engine::GameObject* parent = world.CreateObject("Parent");
    EXPECT_FALSE(rm().GetGameObject(parent, "Prefabs/units/ghost", true));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "No prefab found at path:Prefabs/units/ghost"));
    // A failed request must not leave a placeholder under the parent.
    EXPECT_TRUE(parent->children().empty());
    EXPECT_FALSE(pools().LoadGameObject("   ", {}, {}, GameObjectType::GOT_NULL));
    // Each attempt fails to make an instance, so a loop that waited for five parked objects would
    // never end. The pool itself is still created and stays empty.
    pools().PreloadGameObject("Prefabs/units/ghost", 5);  // returns instead of looping
    auto pool = pools().PoolManager(GameObjectType::GOT_Normal)->FindPool("Prefabs/units/ghost");
    ASSERT_TRUE(pool);
    EXPECT_TRUE(pool->inactiveList.empty());
    EXPECT_FALSE(rm().GetGameObject(nullptr, "2D/Gui/ghost", false));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "GameObject can not find 2D/Gui/ghost"));
}

TEST_F(MemoryDataManagerTest, PreloadFillsTheReadyList) {
    pools().PreloadGameObject("Prefabs/units/bolt", 3);
    auto pool = pools().PoolManager(GameObjectType::GOT_Normal)->FindPool("Prefabs/units/bolt");
    ASSERT_EQ(pool->inactiveList.size(), 3u);
    // Preloading gives the pool this long limit. In IdlePoolsEmptyAfterTheirTime, a pool that was
    // not preloaded is emptied after 32 seconds.
    EXPECT_EQ(pool->TimeToUnloadWhenNotUse, 800.0f);
    EXPECT_EQ(pool->inactiveList[0]->name(), "Bolt");
    EXPECT_FALSE(pool->inactiveList[0]->activeSelf());
    // The instance at the back of the ready list is the next one handed out.
    auto* first = pool->inactiveList.back().get();
    EXPECT_EQ(Take("Prefabs/units/bolt"), first);
}

TEST_F(MemoryDataManagerTest, SpriteListTemplateIsSharedAndNeverDestroyedOrMoved) {
    auto* a = Take("uiatlas/icons/list");
    auto* b = Take("uiatlas/icons/list");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    engine::GameObject* parent = world.CreateObject("Parent");
    // The one shared object serves every caller, so a requested parent is ignored; moving it would
    // tie it to the life of one caller's object.
    EXPECT_EQ(rm().GetGameObject(parent, "uiatlas/icons/list", true), a);
    EXPECT_NE(a->parent(), parent);
    ResourceManager::UnloadGameObject(a);
    EXPECT_FALSE(a->IsDestroyPending());
    pools().RemoveAllUnUsedGameObjects(true);
    // Destruction takes effect with a frame, so a wrongly scheduled one would show only after this
    // Step.
    Step(0.02);
    EXPECT_FALSE(a->IsDestroyed());
    EXPECT_EQ(Take("uiatlas/icons/list"), a);
}

TEST_F(MemoryDataManagerTest, FullCleanUpClearsUnusedPoolsButNotPinnedOnes) {
    auto* bolt = Take("Prefabs/units/bolt");
    // Caching loads the template without making an instance and pins the pool, which is why it
    // survives both clean-ups below.
    pools().CacheGameObject("Prefabs/units/robot");
    auto robotPool = pools().PoolManager(GameObjectType::GOT_Normal)->FindPool("Prefabs/units/robot");
    ASSERT_TRUE(robotPool->PrefabGameObject);
    auto boltPool = pools().PoolManager(GameObjectType::GOT_Normal)->FindPool("Prefabs/units/bolt");

    rm().RemoveAllUnusedAssets();
    EXPECT_TRUE(boltPool->PrefabGameObject);  // an instance is out
    // The instance never goes back through the pool. After the Step the pool must notice that it
    // is gone; otherwise it would count as in use and hold the template for good.
    world.Destroy(bolt);                      // destroyed by other code
    Step(0.02);
    rm().RemoveAllUnusedAssets();
    EXPECT_FALSE(boltPool->PrefabGameObject);
    EXPECT_TRUE(robotPool->PrefabGameObject);
    // The next request loads the template again.
    EXPECT_TRUE(Take("Prefabs/units/bolt"));
    // The same pool object loads its template anew, so a pointer kept across a clean-up still
    // refers to the live pool.
    EXPECT_TRUE(boltPool->PrefabGameObject);
}

TEST_F(MemoryDataManagerTest, IdlePoolsEmptyAfterTheirTime) {
    auto* bolt = Take("Prefabs/units/bolt");
    ResourceManager::UnloadGameObject(bolt);
    auto pool = pools().PoolManager(GameObjectType::GOT_Normal)->FindPool("Prefabs/units/bolt");
    // With false, the idle time is respected, and the bolt was returned only a moment ago.
    pools().RemoveAllUnUsedGameObjects(false);
    EXPECT_TRUE(pool->PrefabGameObject);
    // 320 steps of 0.1 s make 32 s, just over the limit.
    Step(0.1, 320);  // past 30 s of fixed-step time
    pools().RemoveAllUnUsedGameObjects(false);
    EXPECT_FALSE(pool->PrefabGameObject);
    EXPECT_TRUE(pool->inactiveList.empty());
}

TEST_F(MemoryDataManagerTest, PanelsAndEffectsCarryTheirRecycleKinds) {
    auto* panel = Take("2D/Gui/panel");
    ASSERT_TRUE(panel);
    // The recycle component decides how an object is parked, so each kind of path has to receive
    // its own.
    EXPECT_TRUE(panel->GetComponent<UIRecycle>());
    auto* boom = Take("Prefabs/Effects/boom");
    ASSERT_TRUE(boom);
    EXPECT_TRUE(boom->GetComponent<EffectRecycle>());
    // The same change gets a pooled robot destroyed, because plain objects are compared with their
    // template and panels are not.
    world.CreateObject("Extra", panel);  // a panel is parked as it is
    ResourceManager::UnloadGameObject(panel);
    EXPECT_FALSE(panel->IsDestroyPending());
    EXPECT_EQ(Take("2D/Gui/panel"), panel);
}

TEST_F(MemoryDataManagerTest, EffectsGetTheirRenderersResetAndAMismatchIsDestroyed) {
    auto* boom = Take("Prefabs/Effects/boom");
    // The extra renderer has no counterpart in the template to be reset from, so the return is
    // logged as an error and the effect is destroyed.
    auto* glow = boom->AddComponent<engine::SpriteRenderer>();  // the template has none
    ResourceManager::UnloadGameObject(boom);
    EXPECT_TRUE(boom->IsDestroyPending());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "EffectRecycle Error--Prefabs/Effects/boom"));
    (void)glow;
}

TEST_F(MemoryDataManagerTest, SetActiveRecursively) {
    auto* robot = Take("Prefabs/units/robot");
    MemoryDataManager::SetActiveRecursively(robot, false);
    EXPECT_FALSE(robot->activeSelf());
    // Checks each child's own flag. Switching off the root alone would hide the children but leave
    // their activeSelf true.
    EXPECT_FALSE(robot->Find("Arm")->activeSelf());
    EXPECT_FALSE(robot->Find("Leg")->activeSelf());
}

}  // namespace
