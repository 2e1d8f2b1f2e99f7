/*
 * Checks the order in which touch listeners are called and what stops the walk. Probe listeners
 * write their labels to a shared log and can consume an event or change the listener list from
 * inside a call. Most tests call Dispatch directly, so the log shows the order alone. The last
 * test sends injected touches through the gesture recogniser to cover the subscription and the
 * time stamp.
 */
#include "host/input/TouchDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"

using engine::GestureEvent;

namespace {

// Shared by all probes, so it shows the order between them. The fixture and Swipe() clear it, but
// Dispatch does not, so tests that dispatch by themselves have to clear it when it matters.
std::vector<std::string> g_log;

class Probe : public TouchListener {
public:
    std::string label;
    std::set<GestureEvent> consumes;
    std::function<void()> onSwipe;  // runs inside the swipe handler
    bool On_Swipe(const Gesture&) override {
        g_log.push_back(label);
        // Runs after the label is logged and before the result is returned, so the list can change
        // while the dispatcher is still walking it.
        if (onSwipe) onSwipe();
        return consumes.count(GestureEvent::Swipe) > 0;
    }
    bool On_Pinch(const Gesture&) override {
        g_log.push_back(label);
        return consumes.count(GestureEvent::Pinch) > 0;
    }
};

struct TouchDispatcherTest : ::testing::Test, velto_test::EngineFixture {
    engine::TouchGestures gestures;
    TouchDispatcher* d = nullptr;
    TouchDispatcherTest() {
        g_log.clear();
        d = world.CreateObject("TouchDispatcher")->AddComponent<TouchDispatcher>();
        d->SetGestures(&gestures);
    }
    // Terminate runs in the destructor's body, while the gestures member that the dispatcher was
    // given still exists.
    ~TouchDispatcherTest() override { d->Terminate(); }
    Probe* Make(const std::string& label) {
        // Every probe sits on its own object, so a case can destroy one listener without touching
        // the others.
        auto* p = world.CreateObject(label)->AddComponent<Probe>();
        p->label = label;
        return p;
    }
    std::vector<std::string> Swipe() {
        g_log.clear();
        d->Dispatch(GestureEvent::Swipe, {});
        return g_log;
    }
};

using Names = std::vector<std::string>;

TEST_F(TouchDispatcherTest, OrderTable) {
    struct Case {
        const char* what;
        std::function<void(TouchDispatcherTest&)> setUp;
        Names expected;
    };
    const Case cases[] = {
        {"higher priority first, whatever the order of registration",
         [](TouchDispatcherTest& t) {
             t.d->AddTouchListener(t.Make("low"), 100);
             t.d->AddTouchListener(t.Make("high"), 2000);
         },
         {"high", "low"}},
        {"equal priorities: the later registration first",
         [](TouchDispatcherTest& t) {
             t.d->AddTouchListener(t.Make("first"), 5);
             t.d->AddTouchListener(t.Make("second"), 5);
         },
         {"second", "first"}},
        {"the camera control's priority comes before the scene's",
         [](TouchDispatcherTest& t) {
             t.d->AddTouchListener(t.Make("scene"), 2000);
             t.d->AddTouchListener(t.Make("camera"), 199999);
         },
         {"camera", "scene"}},
        {"a consumer stops the walk",
         [](TouchDispatcherTest& t) {
             auto* a = t.Make("a");
             a->consumes = {GestureEvent::Swipe};
             t.d->AddTouchListener(t.Make("b"), 1);
             // Registered last but with the higher priority, so a is asked first, and b is never
             // reached.
             t.d->AddTouchListener(a, 2);
         },
         {"a"}},
        {"a second registration keeps the first place",
         [](TouchDispatcherTest& t) {
             auto* a = t.Make("a");
             t.d->AddTouchListener(a, 1);
             t.d->AddTouchListener(t.Make("b"), 2);
             // If this call took effect, priority 9 would put a ahead of b. The old entry stays as
             // it was, at priority 1.
             t.d->AddTouchListener(a, 9);
         },
         {"b", "a"}},
        {"removed and re-added: ahead of equal priorities",
         [](TouchDispatcherTest& t) {
             auto* a = t.Make("a");
             t.d->AddTouchListener(a, 3);
             t.d->AddTouchListener(t.Make("b"), 3);
             // Without the removal the order would be b, a, as b registered later at the same
             // priority. Adding a again gives it the newest place.
             t.d->RemoveTouchListener(a);
             t.d->AddTouchListener(a, 3);
         },
         {"a", "b"}},
        {"a destroyed listener is skipped",
         [](TouchDispatcherTest& t) {
             auto* a = t.Make("a");
             t.d->AddTouchListener(a, 3);
             t.d->AddTouchListener(t.Make("b"), 1);
             // Destroyed while still registered: the dispatcher has to cope with an entry whose
             // listener is gone.
             t.world.DestroyImmediate(a->gameObject());
         },
         {"b"}},
        {"none and unknown listeners are ignored",
         [](TouchDispatcherTest& t) {
             t.d->AddTouchListener(nullptr, 3);
             t.d->RemoveTouchListener(nullptr);
             t.d->RemoveTouchListener(t.Make("stranger"));
             t.d->AddTouchListener(t.Make("b"), 1);
         },
         {"b"}},
        {"removal mid-dispatch: the removed one is not called, none is repeated",
         [](TouchDispatcherTest& t) {
             auto* a = t.Make("a");
             auto* b = t.Make("b");
             auto* c = t.Make("c");
             t.d->AddTouchListener(c, 1);
             t.d->AddTouchListener(b, 2);
             t.d->AddTouchListener(a, 3);
             // a and b are captured by value because they are locals of a set-up function that has
             // returned by the time the swipe runs. The fixture outlives the call, so a reference
             // to it will do.
             a->onSwipe = [&t, b, a] {
                 // The walk is at a, with b and c still to come. b drops out, and neither a at its
                 // new place nor the late one joins this walk, which leaves only c.
                 t.d->RemoveTouchListener(b);
                 t.d->RemoveTouchListener(a);
                 t.d->AddTouchListener(a, 100);  // seen from the next report on
                 t.d->AddTouchListener(t.Make("late"), 50);
             };
         },
         {"a", "c"}},
        {"destroyed mid-dispatch is skipped",
         [](TouchDispatcherTest& t) {
             auto* a = t.Make("a");
             auto* b = t.Make("b");
             t.d->AddTouchListener(b, 1);
             t.d->AddTouchListener(a, 2);
             a->onSwipe = [&t, b] { t.world.DestroyImmediate(b->gameObject()); };
         },
         {"a"}},
    };
    for (const auto& c : cases) {
        // Walks a copy, because each removal changes the dispatcher's own list. The cases share
        // one dispatcher, so listeners of the case before have to go first.
        for (auto& e : std::vector<TouchDispatcher::Entry>(d->touchListeners()))
            d->RemoveTouchListener(e.first.get());
        c.setUp(*this);
        EXPECT_EQ(Swipe(), c.expected) << c.what;
    }
}

TEST_F(TouchDispatcherTest, ConsumingOneEventLetsOthersThrough) {
    auto* a = Make("a");
    a->consumes = {GestureEvent::Swipe};
    d->AddTouchListener(Make("b"), 1);
    d->AddTouchListener(a, 2);
    EXPECT_EQ(Swipe(), Names{"a"});
    g_log.clear();
    d->Dispatch(GestureEvent::Pinch, {});
    // b comes second here though a consumed the swipe: consuming depends on what the handler
    // returns for this event, not on the listener.
    EXPECT_EQ(g_log, (Names{"a", "b"}));
}

TEST_F(TouchDispatcherTest, AddedDuringAReportSeesTheNext) {
    auto* a = Make("a");
    Probe* late = nullptr;
    a->onSwipe = [&] {
        // The check makes the probe only once. Without it the second swipe would register another
        // one.
        if (!late) d->AddTouchListener(late = Make("late"), 1);
    };
    d->AddTouchListener(a, 2);
    EXPECT_EQ(Swipe(), Names{"a"});
    EXPECT_EQ(Swipe(), (Names{"a", "late"}));
}

// The order past 100,000 registrations (where a key of priority x 100000 +
// sublevel would let a later, lower-priority registration overtake).
TEST_F(TouchDispatcherTest, OrderHoldsPastAHundredThousandRegistrations) {
    auto* churn = Make("churn");
    // Each round adds and removes the same probe, so the list stays short while the registration
    // counter keeps growing.
    for (int i = 0; i < 100005; ++i) {
        d->AddTouchListener(churn, 0);
        d->RemoveTouchListener(churn);
    }
    EXPECT_GT(d->currentSubLevel(), 100000);
    d->AddTouchListener(Make("high"), 2);
    // Under such a combined key, high would get about 200000 + 100000 = 300000 and low about
    // 100000 + 300000 = 400000, so low would wrongly come first.
    for (int i = 0; i < 200000; ++i) {
        d->AddTouchListener(churn, 0);
        d->RemoveTouchListener(churn);
    }
    d->AddTouchListener(Make("low"), 1);
    d->AddTouchListener(Make("camera"), 199999);
    d->AddTouchListener(Make("scene"), 2000);
    EXPECT_EQ(Swipe(), (Names{"camera", "scene", "high", "low"}));
}

TEST_F(TouchDispatcherTest, EveryReportSetsTheLastTouchTimeFromTheGestures) {
    Step(0.02, 10);
    // Ten frames have passed and the time still dates from the first, so frames without a touch do
    // not move it.
    EXPECT_LE(d->LastTouchEventTime(), 0.02 + 1e-6);  // set on the first frame
    // An empty list: only the time moves. Gestures arrive through the recogniser.
    engine::Gesture g;
    d->Dispatch(GestureEvent::TouchUp, g);
    EXPECT_NEAR(d->LastTouchEventTime(), engine.time().fixedTime, 1e-6);
    auto* a = Make("a");
    d->AddTouchListener(a, 1);
    engine::Input::Attach(engine);
    // Injected touches become gestures only when the recogniser runs, so it is hooked into the
    // input phase of each frame.
    engine.AddHook(engine::Phase::Input, [this] { gestures.Process(engine.time().unscaledTime); });
    engine::Input::InjectTouch(0, engine::TouchPhase::Began, {10, 10});
    Step(0.02);
    // 90 pixels to the right of where the finger went down, which the recogniser reports as a
    // swipe.
    engine::Input::InjectTouch(0, engine::TouchPhase::Moved, {100, 10});
    Step(0.02);
    EXPECT_EQ(g_log, Names{"a"});  // the swipe reached the listener
    d->SetEnabled(false);
    engine::Input::InjectTouch(0, engine::TouchPhase::Moved, {200, 10});
    Step(0.02);
    EXPECT_EQ(g_log, Names{"a"});  // disabled: unsubscribed
    // The input state is static and would carry the finger, still down, into the next test.
    engine::Input::Reset();
}

}  // namespace
