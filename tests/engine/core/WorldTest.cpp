/*
 * Checks the object tree: lookup by path, transforms, parenting, activation, destruction, scene
 * loads and what a frame pass does when callbacks change the tree. Probe, Hooked and Watch are
 * components that record their lifecycle calls in vectors owned by the test. Objects come from the
 * fixture's world, and deferred destruction takes effect only when Step finishes a frame, so tests
 * look both before and after a step. The WorldPass tests fix the rules for changes made in the
 * middle of an update.
 */
#include "engine/core/World.h"

#include <glm/gtc/epsilon.hpp>
#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"

using namespace engine;

namespace {
// Logs its teardown under the object's name, so a test can read the order across several objects.
// With a null log it stays silent.
struct Probe : Component {
    std::vector<std::string>* log = nullptr;
    void OnDisable() override { if (log) log->push_back(name() + ":disable"); }
    void OnDestroy() override { if (log) log->push_back(name() + ":destroy"); }
};
struct Other : Component {};

// Compares each axis with a tolerance of 1e-4, since rotation and scaling leave small float
// errors.
bool Near(glm::vec3 a, glm::vec3 b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }
}  // namespace

TEST(World, FindByPathAndActivation) {
    velto_test::EngineFixture f;
    auto* a = f.world.CreateObject("A");
    auto* b = f.world.CreateObject("B", a);
    auto* c = f.world.CreateObject("C", b);
    EXPECT_EQ(f.world.Find("A/B/C"), c);
    EXPECT_EQ(a->Find("B/C"), c);
    EXPECT_EQ(a->transform()->Find("B")->gameObject(), b);
    EXPECT_EQ(f.world.Find("A/X"), nullptr);
    EXPECT_EQ(c->Path(), "A/B/C");
    // Only b is switched off. Its child c keeps its own flag but counts as inactive through its
    // parent, so the two queries on c differ.
    b->SetActive(false);
    EXPECT_FALSE(c->activeInHierarchy());
    EXPECT_TRUE(c->activeSelf());
    EXPECT_EQ(f.world.Find("A/B/C"), nullptr);  // world search sees active objects only
    EXPECT_EQ(a->Find("B/C"), c);               // relative search sees inactive ones too
}

TEST(World, WorldTransformsComposeAndSurviveReparenting) {
    velto_test::EngineFixture f;
    auto* p = f.world.CreateObject("p");
    auto* c = f.world.CreateObject("c", p);
    p->transform()->localPosition = {10, 0, 0};
    p->transform()->localScale = {2, 2, 2};
    p->transform()->SetLocalEulerAngles({0, 0, 90});
    c->transform()->localPosition = {1, 0, 0};
    // The parent's scale turns (1, 0, 0) into (2, 0, 0), its 90 degree turn about z makes that (0,
    // 2, 0), and its position adds 10 on x.
    EXPECT_TRUE(Near(c->transform()->position(), {10, 2, 0}));
    EXPECT_TRUE(Near(c->transform()->lossyScale(), {2, 2, 2}));
    // The target is in world space, so the local position has to go through the inverse of the
    // parent's scale, turn and offset: here it becomes (0, 5, 0).
    c->transform()->SetPosition({0, 0, 0});
    EXPECT_TRUE(Near(c->transform()->position(), {0, 0, 0}));

    auto* q = f.world.CreateObject("q");
    q->transform()->localPosition = {-5, 0, 0};
    const glm::vec3 before = c->transform()->position();
    // With true the world position is kept, so the local one is worked out anew against q, which
    // has neither p's turn nor its scale.
    c->SetParent(q, true);
    EXPECT_TRUE(Near(c->transform()->position(), before));
    c->SetParent(p, false);
    EXPECT_EQ(c->parent(), p);
    // Moving c away and back must leave one entry in the parent's child list, not two.
    EXPECT_EQ(p->transform()->childCount(), 1);
}

TEST(World, ParentingRefusesCycles) {
    velto_test::EngineFixture f;
    auto* a = f.world.CreateObject("a");
    auto* b = f.world.CreateObject("b", a);
    // The parent is already an ancestor of b's, so this call is refused and both links stay as
    // they were. A cycle would leave walks up or down the tree without an end.
    a->SetParent(b);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), a);
}

TEST(World, DestructionIsDeferredToTheEndOfTheFrame) {
    velto_test::EngineFixture f;
    std::vector<std::string> log;
    auto* a = f.world.CreateObject("a");
    auto* b = f.world.CreateObject("b", a);
    a->AddComponent<Probe>()->log = &log;
    b->AddComponent<Probe>()->log = &log;
    Ref<GameObject> ra = a->ref();
    Ref<GameObject> rb = b->ref();
    // Only the parent is passed, but the whole subtree goes with it, which is why the reference to
    // b is empty after the step too.
    f.world.Destroy(a);
    EXPECT_TRUE(ra);  // still there until the frame ends
    EXPECT_EQ(f.world.Find("a/b"), b);
    f.Step(0.01);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb);
    EXPECT_EQ(f.world.Find("a"), nullptr);
    // Children are torn down before their parent, and each component is disabled before it is
    // destroyed.
    EXPECT_EQ(log, (std::vector<std::string>{"b:disable", "b:destroy", "a:disable", "a:destroy"}));
    EXPECT_EQ(f.world.ObjectCount(), 0u);
}

TEST(World, DestroyedComponentCountsAsNoneAndLeavesItsObject) {
    velto_test::EngineFixture f;
    auto* a = f.world.CreateObject("a");
    auto* p = a->AddComponent<Probe>();
    a->AddComponent<Other>();
    Ref<Probe> rp = p->RefAs<Probe>();
    f.world.Destroy(p);
    // A deferred destroy leaves the component in place, so lookups find it until the frame ends.
    EXPECT_EQ(a->GetComponent<Probe>(), p);
    f.Step(0.01);
    EXPECT_FALSE(rp);
    EXPECT_EQ(a->GetComponent<Probe>(), nullptr);
    EXPECT_NE(a->GetComponent<Other>(), nullptr);
    EXPECT_NE(a->GetComponent<Transform>(), nullptr);
}

// At once: told, none from here on, a new one of its type added in the same
// frame is the one found; it leaves the object's list at the frame's end.
TEST(World, AComponentDestroyedAtOnceMakesRoomForANewOne) {
    velto_test::EngineFixture f;
    std::vector<std::string> log;
    auto* a = f.world.CreateObject("a");
    auto* p = a->AddComponent<Probe>();
    p->log = &log;
    Ref<Probe> rp = p->RefAs<Probe>();
    // Both callbacks run inside this call, before it returns; the checks that follow need no step.
    f.world.DestroyImmediate(p);
    EXPECT_EQ(log, (std::vector<std::string>{"a:disable", "a:destroy"}));
    EXPECT_FALSE(rp);
    EXPECT_EQ(a->GetComponent<Probe>(), nullptr);
    // The new probe gets no log, so the two entries already written must stay the only ones up to
    // the end of the test.
    auto* fresh = a->AddComponent<Probe>();
    EXPECT_EQ(a->GetComponent<Probe>(), fresh);
    // The pointer may still be used here because no frame has ended since the destroy, so the
    // component is still in its object's list.
    f.world.DestroyImmediate(p);  // a second time does nothing
    f.Step(0.01);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(a->GetComponents<Probe>(), std::vector<Probe*>{fresh});
    f.world.DestroyImmediate(a->transform());  // refused
    EXPECT_NE(a->GetComponent<Transform>(), nullptr);
}

TEST(World, SceneLoadKeepsOnlyObjectsMarkedToSurvive) {
    velto_test::EngineFixture f;
    int loads = 0;
    // The loader fills the world and reports success. It captures the counter by reference, so the
    // test can see that it ran exactly once.
    f.world.RegisterScene("Main", [&](World& w, const std::string&) {
        ++loads;
        w.CreateObject("MainRoot");
        return true;
    });
    auto* keep = f.world.CreateObject("Managers");
    auto* kid = f.world.CreateObject("Sound", keep);
    f.world.CreateObject("Loading");
    // The mark is set on the child, yet survival is decided per tree: Managers stays, and Sound
    // stays under it.
    f.world.DontDestroyOnLoad(kid);  // keeps its root
    // No step follows: when LoadScene returns, the old objects can no longer be found and the new
    // root can.
    ASSERT_TRUE(f.world.LoadScene("Main"));
    EXPECT_EQ(loads, 1);
    EXPECT_NE(f.world.Find("Managers/Sound"), nullptr);
    EXPECT_EQ(f.world.Find("Loading"), nullptr);
    EXPECT_NE(f.world.Find("MainRoot"), nullptr);
    EXPECT_EQ(f.world.activeSceneName(), "Main");
    EXPECT_FALSE(f.world.LoadScene("Nowhere"));
}

TEST(World, ComponentsFoundByTypeIncludingBases) {
    velto_test::EngineFixture f;
    auto* a = f.world.CreateObject("a");
    auto* b = f.world.CreateObject("b", a);
    auto* p = b->AddComponent<Probe>();
    // A plain lookup covers the object's own components only; the probe sits on the child and
    // needs the search through children.
    EXPECT_EQ(a->GetComponent<Probe>(), nullptr);
    EXPECT_EQ(a->GetComponentInChildren<Probe>(), p);
    EXPECT_EQ(b->GetComponents<Component>().size(), 2u);  // transform + probe
    // The existing probe is handed back. A second one would break code that holds a pointer to the
    // first.
    EXPECT_EQ(b->GetOrAddComponent<Probe>(), p);
}

TEST(World, SendMessageReachesRegisteredMethods) {
    velto_test::EngineFixture f;
    auto* a = f.world.CreateObject("a");
    auto* p = a->AddComponent<Probe>();
    int hits = 0;
    p->RegisterMethod("StartNext", [&] { ++hits; });
    // The result tells whether a method of that name was found, so a missing one gives false and
    // not an error.
    EXPECT_TRUE(a->SendMessage("StartNext"));
    EXPECT_FALSE(a->SendMessage("Missing"));
    EXPECT_EQ(hits, 1);
}

// What a frame pass does with changes made during it. These rules are what
// scripts see, so they hold however the pass walks its lists.
namespace {
// Logs Start and Update under the object's name and lets a test run its own code in the middle of
// an update pass, through onUpdate.
struct Hooked : Component {
    std::vector<std::string>* log = nullptr;
    std::function<void()> onUpdate;
    void Start() override { if (log) log->push_back(gameObject()->name() + ":start"); }
    void Update() override {
        if (log) log->push_back(gameObject()->name() + ":update");
        // Calls a copy, so the function and its captures stay alive even if the call destroys this
        // component or replaces onUpdate. An empty function is skipped.
        if (auto f = onUpdate) f();
    }
};
// The log is attached after AddComponent, which is early enough, since Start and Update come only
// with a later part of a pass.
Hooked* AddHooked(GameObject* o, std::vector<std::string>& log) {
    auto* h = o->AddComponent<Hooked>();
    h->log = &log;
    return h;
}
}  // namespace

// Each case makes one change from inside a's Update and compares the logs of that frame and of the
// next. The first shows what the running pass still visits, the second what the change leaves
// behind. An added component logs ":start" right before its first ":update", which shows the frame
// in which it joins.
TEST(WorldPass, ChangesDuringAPassFollowTheFrameRules) {
    struct Case {
        const char* name;
        // Runs inside a's Update; b and c come after a in creation order.
        std::function<void(World&, GameObject* a, GameObject* b, GameObject* c, std::vector<std::string>&)> act;
        std::vector<std::string> firstFrame;
        std::vector<std::string> secondFrame;
    };
    const std::vector<Case> cases = {
        {"an object created in the pass waits for the next frame",
         [](World& w, GameObject*, GameObject*, GameObject*, std::vector<std::string>& log) {
             // The object would come after c in the running pass; it is left out there and gets
             // both its Start and its first Update in the next frame.
             AddHooked(w.CreateObject("n"), log);
         },
         {"a:update", "b:update", "c:update"},
         {"a:update", "b:update", "c:update", "n:start", "n:update"}},
        {"a component added to an object the pass has not reached runs in this pass",
         [](World&, GameObject*, GameObject* b, GameObject*, std::vector<std::string>& log) { AddHooked(b, log); },
         {"a:update", "b:update", "b:start", "b:update", "c:update"},
         {"a:update", "b:update", "b:update", "c:update"}},
        {"a component added to the running object waits for the next frame",
         [](World&, GameObject* a, GameObject*, GameObject*, std::vector<std::string>& log) { AddHooked(a, log); },
         {"a:update", "b:update", "c:update"},
         {"a:update", "a:start", "a:update", "b:update", "c:update"}},
        {"a later object deactivated in the pass is skipped, its children too",
         [](World&, GameObject*, GameObject* b, GameObject*, std::vector<std::string>&) { b->SetActive(false); },
         {"a:update"},
         {"a:update"}},
        {"a later object destroyed at once is skipped",
         [](World& w, GameObject*, GameObject* b, GameObject*, std::vector<std::string>&) { w.DestroyImmediate(b); },
         {"a:update"},
         {"a:update"}},
        {"a deferred destroy still lets the object run to the end of the frame",
         [](World& w, GameObject*, GameObject* b, GameObject*, std::vector<std::string>&) { w.Destroy(b); },
         {"a:update", "b:update", "c:update"},
         {"a:update"}},
        {"the running object destroying itself at once ends its own calls",
         [](World& w, GameObject* a, GameObject*, GameObject*, std::vector<std::string>&) { w.DestroyImmediate(a); },
         {"a:update", "b:update", "c:update"},
         {"b:update", "c:update"}},
        {"a scene loaded in the pass replaces the objects, the new ones wait",
         [](World& w, GameObject*, GameObject*, GameObject*, std::vector<std::string>&) { w.LoadScene("Next"); },
         {"a:update"},
         {"s:start", "s:update"}},
        {"an object moved under an inactive parent is skipped",
         [](World& w, GameObject*, GameObject*, GameObject* c, std::vector<std::string>&) {
             auto* off = w.Find("off");
             if (!off) {
                 off = w.CreateObject("off");
                 off->SetActive(false);
             }
             // The move turns c inactive before the pass gets to it, while b, its former parent,
             // is still active and runs. The new parent stays inactive, so the second frame skips
             // c too.
             c->SetParent(off);
         },
         {"a:update", "b:update"},
         {"a:update", "b:update"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        velto_test::EngineFixture f;
        std::vector<std::string> log;
        f.world.RegisterScene("Next", [&log](World& w, const std::string&) {
            AddHooked(w.CreateObject("s"), log);
            return true;
        });
        // Creation order sets the update order, so a runs first and its change comes before b and
        // c are reached.
        auto* a = f.world.CreateObject("a");
        auto* b = f.world.CreateObject("b");
        auto* c = f.world.CreateObject("c", b);  // a child: deactivating b hides it
        auto* ha = AddHooked(a, log);
        AddHooked(b, log);
        AddHooked(c, log);
        // Without this frame, the start entries of a, b and c would mix with the ones that the
        // cases look for.
        f.Step(0.01);  // Start runs; the rules apply from here
        log.clear();
        bool once = false;
        ha->onUpdate = [&] {
            // The change is made in the first frame only. In the second one a updates again, and
            // another n or another added component would spoil the expected log.
            if (once) return;
            once = true;
            tc.act(f.world, a, b, c, log);
        };
        f.Step(0.01);
        EXPECT_EQ(log, tc.firstFrame);
        log.clear();
        f.Step(0.01);
        EXPECT_EQ(log, tc.secondFrame);
    }
}

TEST(WorldPass, ActivationIsSeenAtOnceThroughTheWholeSubtree) {
    velto_test::EngineFixture f;
    auto* a = f.world.CreateObject("a");
    auto* b = f.world.CreateObject("b", a);
    auto* c = f.world.CreateObject("c", b);
    auto* d = f.world.CreateObject("d");
    // What a child's OnDisable sees of its own child: already inactive.
    struct Watch : Component {
        GameObject* look = nullptr;
        std::vector<bool>* seen = nullptr;
        // Looks at the child from inside the callback: the whole subtree must have its new state
        // before the first component is told.
        void OnDisable() override { seen->push_back(look->activeInHierarchy()); }
        // The first call comes from AddComponent, before the test has set the fields, hence the
        // null check.
        void OnEnable() override { if (seen) seen->push_back(look->activeInHierarchy()); }
    };
    std::vector<bool> seen;
    auto* w = b->AddComponent<Watch>();
    w->look = c;
    w->seen = &seen;
    a->SetActive(false);
    EXPECT_FALSE(c->activeInHierarchy());
    // Moving from the inactive a to the active d makes b and its child active again, without any
    // SetActive call on them.
    b->SetParent(d);
    EXPECT_TRUE(b->activeInHierarchy());
    EXPECT_TRUE(c->activeInHierarchy());
    d->SetActive(false);
    // This sets c's own flag while its parent is inactive anyway. The flag must last, so that
    // turning d on again brings b back but not c.
    c->SetActive(false);
    d->SetActive(true);
    EXPECT_TRUE(b->activeInHierarchy());
    EXPECT_FALSE(c->activeInHierarchy());
    c->SetActive(true);
    // As a root, c depends on its own flag alone.
    c->SetParent(nullptr);
    EXPECT_TRUE(c->activeInHierarchy());
    // The entries in turn: a switched off, b moved under d, d switched off, then d switched on
    // while c's own flag was off. The later changes to c alone add none, since b's state stays the
    // same.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, false}));
}
