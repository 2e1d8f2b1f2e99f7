/*
 * Runs the notice queue against simulated time and checks order, spacing, stacking, lifetime and
 * clean-up. ShowNotice hides a notice and queues it; a loop task then shows the queued ones one at
 * a time, last queued first, and lifts those already up by one slot. At most three stay on screen,
 * and a notice leaves after about two seconds by rising and fading. The tests step the engine in
 * frames of 0.01 s and look at positions, alpha, the task count and rendered pixels at chosen
 * moments, so their times depend on the manager's delays.
 */
#include "host/ui/NoticeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScreenSnapshot.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/Notice.h"

namespace {

// The manager is reached through a static Instance, so it outlives a test unless it is terminated.
// Members are built in order: the canvas exists before the manager is created.
struct NoticeManagerTest : ::testing::Test, velto_test::UiFixture {
    engine::GameObject* canvas = MakeCanvas("Canvas");
    NoticeManager* nm = NoticeManager::Create();
    engine::ScopedLogCapture log;
    // The destructor body runs before members and base fixtures are torn down, so Terminate still
    // has a live world and engine to work with. The null check covers a manager that has already
    // gone.
    ~NoticeManagerTest() override {
        if (auto* m = NoticeManager::Instance()) m->Terminate();
    }
    // Makes a notice 300 by 30 that starts at alpha 0, so a visible one proves that the manager
    // faded it in. Without the Notice component the object can still be queued, but it is shown
    // plainly and not counted.
    engine::RectTransform* Make(const std::string& name, bool withNotice = true) {
        auto* go = Box(name, canvas, {0, 0}, {300, 30});
        go->AddComponent<engine::CanvasGroup>()->alpha = 0;
        if (withNotice) go->AddComponent<Notice>();
        return go->transform()->RefAs<engine::RectTransform>().get();
    }
    // Frames of 0.01 s until game time passes t.
    void RunTo(double t) {
        while (engine.time().time < t - 1e-9) Step(0.01);
    }
    static bool Gone(engine::RectTransform* rt, engine::GameObject* go) {
        return !go || go->IsDestroyed() || go->IsDestroyPending() || !rt;
    }
    float Y(engine::GameObject* go) { return go->transform()->RefAs<engine::RectTransform>()->anchoredPosition().y; }
};

// All three are queued before a frame runs, so the order seen is purely the queue's: c at about
// 0.2 s, b at 0.6 s and a at 1.0 s.
TEST_F(NoticeManagerTest, QueuedNoticesShowNewestFirstAboutPointFourSecondsApart) {
    engine::GameObject* a = Make("a")->gameObject();
    engine::GameObject* b = Make("b")->gameObject();
    engine::GameObject* c = Make("c")->gameObject();
    nm->ShowNotice(a->transform()->RefAs<engine::RectTransform>().get());
    nm->ShowNotice(b->transform()->RefAs<engine::RectTransform>().get());
    nm->ShowNotice(c->transform()->RefAs<engine::RectTransform>().get());
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(nm->isLoop);
    // Keeps the time at which each object is first seen active. Polling once per 0.01 s frame can
    // put a time off by a frame, which the 0.03 tolerance on the gaps absorbs.
    std::vector<std::pair<std::string, double>> shown;
    while (engine.time().time < 1.5) {
        Step(0.01);
        for (auto* go : {a, b, c})
            if (go->activeSelf() &&
                std::none_of(shown.begin(), shown.end(), [&](auto& s) { return s.first == go->name(); }))
                shown.push_back({go->name(), engine.time().time});
    }
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].first, "c");
    EXPECT_EQ(shown[1].first, "b");
    EXPECT_EQ(shown[2].first, "a");
    EXPECT_NEAR(shown[1].second - shown[0].second, 0.4, 0.03);
    EXPECT_NEAR(shown[2].second - shown[1].second, 0.4, 0.03);
    // Each later notice pushed the earlier ones up by a slot.
    EXPECT_NEAR(Y(c), 60, 1e-3);
    // A slot is one notice height. c was shown first and lifted twice, 2 x 30 = 60; b was lifted
    // once; a came last and stays at 0.
    EXPECT_NEAR(Y(b), 30, 1e-3);
    EXPECT_NEAR(Y(a), 0, 1e-3);
    EXPECT_NEAR(a->GetComponent<engine::CanvasGroup>()->alpha, 1.0f, 1e-4);
    // The loop ends once the queue is empty, although three notices are still on screen.
    EXPECT_FALSE(nm->isLoop);
}

// d is queued last and so shown first, which makes objs[3] the oldest on screen when a's turn
// comes.
TEST_F(NoticeManagerTest, AFourthNoticeRemovesTheOldestAtOnce) {
    std::vector<engine::GameObject*> objs;
    for (const char* n : {"a", "b", "c", "d"}) objs.push_back(Make(n)->gameObject());
    for (auto* go : objs) nm->ShowNotice(go->transform()->RefAs<engine::RectTransform>().get());
    // d, c and b are up by 1.0 s; at a's turn (1.2 s) d goes before the
    // others rise, and a shows 0.2 s later.
    RunTo(1.15);
    EXPECT_EQ(nm->ShownCount(), 3);
    EXPECT_TRUE(objs[3]->activeSelf());
    // Held as a Ref because the object may be freed by the next check; the raw pointer in objs
    // could not be tested after that.
    engine::Ref<engine::GameObject> oldest = objs[3]->ref();
    RunTo(1.25);
    EXPECT_TRUE(!oldest || oldest->IsDestroyPending());
    // Between the removal of d and the showing of a only c and b are up. The count drops to 2
    // before it returns to 3, so it does not pass through 4.
    EXPECT_EQ(nm->ShownCount(), 2);
    EXPECT_FALSE(objs[0]->activeSelf());
    RunTo(1.5);
    EXPECT_TRUE(objs[0]->activeSelf());
    EXPECT_EQ(nm->ShownCount(), 3);
}

// Drawn: the stack on screen, each notice in its slot by its colour; a
// fourth notice takes the oldest's place off the screen.
TEST_F(NoticeManagerTest, TheStackOnScreenHasTheNewestOnTopAndAtMostThree) {
    velto_test::ScreenSnapshot screen(800, 600);
    // One colour per notice lets a single pixel tell which of them sits in a slot.
    const engine::Color colours[] = {engine::Color::FromBytes(255, 0, 0), engine::Color::FromBytes(0, 255, 0),
                                     engine::Color::FromBytes(0, 0, 255), engine::Color::FromBytes(255, 255, 0)};
    std::vector<engine::GameObject*> objs;
    for (int i = 0; i < 4; ++i) {
        engine::RectTransform* rt = Make(std::string(1, static_cast<char>('a' + i)));
        // The image draws under the CanvasGroup that Make left at alpha 0, so a full colour on
        // screen also shows that the fade-in has finished.
        rt->gameObject()->AddComponent<engine::Image>()->SetColor(colours[i]);
        objs.push_back(rt->gameObject());
    }
    // The slot of anchored y, at the screen's centre column (notices are 30 high).
    auto slot = [&](float y) { return screen.At(400, 300 + static_cast<int>(y)); };
    // Red a is queued first and blue c last. c is shown first and pushed up twice to 60, while a
    // arrives last and takes slot 0.
    for (int i = 0; i < 3; ++i) nm->ShowNotice(objs[i]->transform()->RefAs<engine::RectTransform>().get());
    RunTo(1.5);
    screen.Render(world, "notice-stack.png");
    EXPECT_TRUE(velto_test::Is(slot(0), 255, 0, 0, 2)) << "the first shown, lowest";
    EXPECT_TRUE(velto_test::Is(slot(30), 0, 255, 0, 2));
    EXPECT_TRUE(velto_test::Is(slot(60), 0, 0, 255, 2)) << "the newest on top";
    EXPECT_TRUE(velto_test::Is(slot(90), 0, 0, 0, 2)) << "nothing above";
    EXPECT_TRUE(velto_test::Is(slot(-30), 0, 0, 0, 2)) << "nothing below";

    nm->ShowNotice(objs[3]->transform()->RefAs<engine::RectTransform>().get());
    // At 2.1 s blue c, up since about 0.2 s, has not yet had its two seconds. That it is missing
    // is therefore the work of the fourth notice and not of its own timeout.
    RunTo(1.5 + 0.6);
    screen.Render(world, "notice-stack-four.png");
    // Yellow d enters at 0, and the two that remain have moved up a slot: a from 0 to 30, b from
    // 30 to 60.
    EXPECT_TRUE(velto_test::Is(slot(0), 255, 255, 0, 2)) << "the fourth, lowest";
    EXPECT_TRUE(velto_test::Is(slot(30), 255, 0, 0, 2));
    EXPECT_TRUE(velto_test::Is(slot(60), 0, 255, 0, 2));
    EXPECT_TRUE(velto_test::Is(slot(90), 0, 0, 0, 2)) << "the oldest has gone";
    EXPECT_EQ(nm->ShownCount(), 3);
}

// Follows one notice through its life: active at about 0.2 s, still in its slot at 2.2 s, leaving
// at 2.38 s and freed by 2.6 s.
TEST_F(NoticeManagerTest, ASingleNoticeStaysTwoSecondsThenRisesFadesAndGoes) {
    engine::GameObject* a = Make("a")->gameObject();
    nm->ShowNotice(a->transform()->RefAs<engine::RectTransform>().get());
    RunTo(0.25);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_LT(Y(a), 0.0f);  // sliding up into its slot
    RunTo(2.2);
    EXPECT_NEAR(Y(a), 0, 1e-3);
    RunTo(2.38);
    // Position and alpha are sampled at the same moment, so the rise and the fade have to run
    // together and not one after the other.
    EXPECT_GT(Y(a), 5.0f);
    EXPECT_LT(a->GetComponent<engine::CanvasGroup>()->alpha, 0.9f);
    // The Ref reads as empty once the object is freed; the pointer a must not be used after the
    // next RunTo.
    engine::Ref<engine::GameObject> held = a->ref();
    RunTo(2.6);
    EXPECT_FALSE(held);  // destroyed and freed
    EXPECT_EQ(nm->ShownCount(), 0);
}

// The mend: Clear stops the loop by its handle and destroys what it drops
// from the queue; a new notice after it starts one loop only.
TEST_F(NoticeManagerTest, ClearDuringTheWaitLeavesNothingAndNoLoop) {
    engine::GameObject* a = Make("a")->gameObject();
    engine::GameObject* b = Make("b")->gameObject();
    nm->ShowNotice(a->transform()->RefAs<engine::RectTransform>().get());
    nm->ShowNotice(b->transform()->RefAs<engine::RectTransform>().get());
    RunTo(0.3);  // b shown, the loop waits
    ASSERT_TRUE(b->activeSelf());
    engine::Ref<engine::GameObject> aRef = a->ref(), bRef = b->ref();
    nm->ClearAllNotices();
    EXPECT_FALSE(nm->isLoop);
    // Destruction takes effect with a frame, so one Step is needed before the Refs read empty.
    Step(0.01);
    EXPECT_FALSE(aRef);
    EXPECT_FALSE(bRef);
    // No task may be left over: a loop that survived here would run beside the one the next
    // ShowNotice starts.
    EXPECT_EQ(engine.tasks().Count(), 0u);
    engine::GameObject* c = Make("c")->gameObject();
    engine::GameObject* d = Make("d")->gameObject();
    nm->ShowNotice(c->transform()->RefAs<engine::RectTransform>().get());
    nm->ShowNotice(d->transform()->RefAs<engine::RectTransform>().get());
    // Two calls but one task, because the second notice joins the queue of the loop that is
    // already running.
    EXPECT_EQ(engine.tasks().Count(), 1u);
    RunTo(1.5);
    EXPECT_TRUE(c->activeSelf());
    EXPECT_EQ(nm->ShownCount(), 2);
}

TEST_F(NoticeManagerTest, NoneIsLoggedAndObjectsGoneOrPlainAreHandled) {
    nm->ShowNotice(nullptr);
    EXPECT_EQ(log.Lines().back().text, "Notice Transform is null!");
    EXPECT_FALSE(nm->isLoop);
    // Queued in the order plain, gone, first, and so taken in reverse: first is shown, gone is
    // destroyed while it waits and has to be skipped, and plain comes last.
    engine::GameObject* plain = Make("plain", false)->gameObject();
    engine::GameObject* gone = Make("gone")->gameObject();
    engine::GameObject* first = Make("first")->gameObject();
    nm->ShowNotice(plain->transform()->RefAs<engine::RectTransform>().get());
    nm->ShowNotice(gone->transform()->RefAs<engine::RectTransform>().get());
    nm->ShowNotice(first->transform()->RefAs<engine::RectTransform>().get());
    world.Destroy(gone);
    RunTo(0.3);
    EXPECT_TRUE(first->activeSelf());
    // Destroyed from outside while on screen: it stops holding its slot.
    world.Destroy(first);
    RunTo(1.5);
    EXPECT_TRUE(plain->activeSelf());  // shown, not animated or counted
    // Nothing counts here: first was destroyed, gone was not shown, and plain has no Notice
    // component.
    EXPECT_EQ(nm->ShownCount(), 0);
    EXPECT_TRUE(nm->_noticeList.empty());
}

}  // namespace
