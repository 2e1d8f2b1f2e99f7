/*
 * Plays small JSON clips on a rig in a test world and checks poses, events and playing states
 * after an exact number of engine steps. Each clip source is compiled, loaded and added to an
 * Animation under a state name; Play starts that state, and stepping the world moves its time,
 * writes the curve values to the target objects and calls the event methods. Most tests share one
 * rig and one rising clip, so an expected value is the clip time put through a straight line.
 * Later tests build the components from templates and drive states by triggers, and the last one
 * feeds the compiler broken sources.
 */
#include "engine/animation/Animation.h"

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/Animator.h"

#include "engine/bundle/ObjectTemplate.h"
#include "engine/bundle/TemplateRef.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace {

using nlohmann::json;
// A power of two, so step times add up without rounding error: 16 steps are exactly 0.25 s. That
// lets the tests compare poses tightly and place a frame right on a key or event time.
constexpr double kStep = 1.0 / 64.0;

// Takes the source through both halves, text to compiled form and compiled form to data, so each
// test that plays a clip also covers the round trip. The checks are EXPECT because ASSERT can't be
// used in a function that returns a value.
std::shared_ptr<engine::AnimationClip> Clip(const std::string& name, const std::string& source) {
    std::string compiled, error;
    EXPECT_TRUE(engine::CompileAnimationClip(source, compiled, &error)) << error;
    engine::AnimationClipData data;
    EXPECT_TRUE(engine::LoadCompiledAnimationClip(compiled, data, &error)) << error;
    return std::make_shared<engine::AnimationClip>(name, std::move(data));
}

// The arm's height is 8 times the clip time, and the root's scale goes from 1 to 3 by 0.5 s, then
// holds. The longest curve makes the clip 1 s long. The empty path means the object that holds the
// Animation.
const char* kRise = R"({"wrapMode": "Once", "curves": [
    {"path": "Arm", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 8, 0]}]},
    {"path": "", "property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 0.5, "value": [3, 3, 3]}]}],
    "events": [{"time": 0, "function": "OnBegin"}, {"time": 0.5, "function": "OnHalf"}]})";

// Members are initialised in the order they stand, after the fixture base that supplies the world:
// obj must come before arm, its child, and before anim. The child's name has to stay "Arm", since
// the clips find it by that path.
struct AnimationTest : velto_test::EngineFixture, ::testing::Test {
    engine::GameObject* obj = world.CreateObject("rig");
    engine::GameObject* arm = world.CreateObject("Arm", obj);
    engine::Animation* anim = obj->AddComponent<engine::Animation>();
    engine::ScopedLogCapture log;
    int begins = 0, halves = 0;
    AnimationTest() {
        auto* receiver = obj->AddComponent<engine::Component>();
        receiver->RegisterMethod("OnBegin", [this] { ++begins; });
        receiver->RegisterMethod("OnHalf", [this] { ++halves; });
    }
    // Turns seconds into whole steps, so 0.25 becomes 16. Rounding instead of truncating keeps a
    // quotient just under a whole number from losing a step.
    void Seconds(double s) { Step(kStep, static_cast<int>(std::lround(s / kStep))); }
};

TEST_F(AnimationTest, PlaysAStateWithItsCurvesAndEvents) {
    ASSERT_TRUE(anim->AddClip(Clip("rise", kRise), "rise"));
    // A null clip is refused with false and the state added before it stays usable.
    EXPECT_FALSE(anim->AddClip(nullptr, "nothing"));
    auto* s = anim->GetState("rise");
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->length(), 1.0f);
    EXPECT_TRUE(anim->Play("rise"));
    Seconds(0.25);
    // At 0.25 s the arm is at 8 * 0.25 = 2, and the scale is halfway through its half second: 1 +
    // 2 * 0.5 = 2. The event at time 0 has fired although no frame crossed it from below.
    EXPECT_FLOAT_EQ(arm->transform()->localPosition.y, 2.0f);
    EXPECT_FLOAT_EQ(obj->transform()->localScale.x, 2.0f);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(halves, 0);
    Seconds(0.5);
    EXPECT_EQ(halves, 1);
    EXPECT_FLOAT_EQ(obj->transform()->localScale.x, 3.0f);  // held after its last key
    // The clock now stands at 1.25 s, past the 1 s clip, so the end has been handled and no event
    // may repeat.
    Seconds(0.5);
    EXPECT_FALSE(anim->IsPlaying("rise"));  // once: stops at its end with its last pose
    EXPECT_FLOAT_EQ(arm->transform()->localPosition.y, 8.0f);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(halves, 1);
}

TEST_F(AnimationTest, SpeedTimeSampleAndLoops) {
    anim->AddClip(Clip("rise", kRise), "rise");
    auto* s = anim->GetState("rise");
    s->wrapMode = engine::WrapMode::Loop;
    s->speed = 2;
    anim->Play("rise");
    Seconds(0.75);  // 1.5 s of clip: the second round, halfway
    EXPECT_TRUE(anim->IsPlaying("rise"));
    // The time is wrapped into the clip: 1.5 - 1 = 0.5. OnBegin fired at 0 and again at the wrap;
    // OnHalf fired at 0.5 and at 1.5, so an event exactly at the time a frame reaches counts in
    // that frame.
    EXPECT_NEAR(s->time, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(arm->transform()->localPosition.y, 4.0f);
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(halves, 2);
    // Setting the time and sampling shows that pose at once.
    s->time = 0.125f;
    // No step lies between setting the time and the check: 8 * 0.125 = 1 must come from this call
    // alone.
    anim->Sample();
    EXPECT_FLOAT_EQ(arm->transform()->localPosition.y, 1.0f);
    anim->Stop();
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(AnimationTest, PlayingOneStateLeavesTheOthersPlaying) {
    anim->AddClip(Clip("rise", kRise), "rise");
    anim->AddClip(Clip("spin", R"({"wrapMode": "ClampForever", "curves": [{"path": "Arm", "property": "rotation",
        "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 0, 90]}]}]})"),
                  "spin");
    anim->Play("rise");
    Seconds(0.25);
    anim->Play("spin");
    Seconds(0.5);
    EXPECT_TRUE(anim->IsPlaying("rise"));
    EXPECT_TRUE(anim->IsPlaying("spin"));
    // The first state has run 0.75 s (8 * 0.75 = 6) and the second 0.5 s (half of 90 degrees).
    // They drive different properties of the same arm, so both results show at once.
    EXPECT_FLOAT_EQ(arm->transform()->localPosition.y, 6.0f);
    EXPECT_NEAR(arm->transform()->localEulerAngles().z, 45.0f, 1e-3f);
    Seconds(1.0);
    EXPECT_TRUE(anim->IsPlaying("spin"));  // clamped at its end, still playing
    EXPECT_NEAR(arm->transform()->localEulerAngles().z, 90.0f, 1e-3f);
    EXPECT_FALSE(anim->Play("missing"));
}

TEST_F(AnimationTest, UserInterfaceClipsAnimateAnchorsSizeColourAndAlpha) {
    auto* panel = world.CreateObject("panel");
    auto* rt = panel->ReplaceTransform<engine::RectTransform>();
    auto* image = panel->AddComponent<engine::Image>();
    auto* group = panel->AddComponent<engine::CanvasGroup>();
    auto* a = panel->AddComponent<engine::Animation>();
    // The curves have no path and so act on the panel itself. Halfway, each number is the mean of
    // its two keys, for example a width of (10 + 30) / 2 = 20. These values and the step are exact
    // in binary, which is why the vectors can be compared with EXPECT_EQ.
    a->AddClip(Clip("show", R"({"curves": [
        {"property": "anchoredPosition", "keys": [{"time": 0, "value": [0, -100]}, {"time": 1, "value": [0, 0]}]},
        {"property": "sizeDelta", "keys": [{"time": 0, "value": [10, 10]}, {"time": 1, "value": [30, 50]}]},
        {"property": "color", "keys": [{"time": 0, "value": [1, 0, 0, 1]}, {"time": 1, "value": [0, 0, 1, 1]}]},
        {"property": "alpha", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}]})"),
               "show");
    a->Play("show");
    Seconds(0.5);
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(0, -50));
    EXPECT_EQ(rt->sizeDelta(), glm::vec2(20, 30));
    EXPECT_FLOAT_EQ(image->color().r, 0.5f);
    EXPECT_FLOAT_EQ(image->color().b, 0.5f);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
}

TEST_F(AnimationTest, TemplatesPlayTheirClipOnTheFirstFrame) {
    engine::RegisterAnimationComponentType();
    auto rise = Clip("rise", kRise);
    // The loader holds a reference to the local clip, so it has to be cleared before this test
    // returns. It is needed only while the template is instantiated.
    engine::SetTemplateAssetLoader([&](const std::string& path) -> std::shared_ptr<engine::Asset> {
        return path == "Common/Animations/rise.anim" ? rise : nullptr;
    });
    engine::TemplateNode node;
    ASSERT_TRUE(engine::ParseTemplate(json::parse(R"({"name": "R", "children": [{"name": "Arm"}],
        "components": [{"type": "Animation", "clip": {"asset": "Common/Animations/rise.anim"}, "wrapMode": 2}]})"),
                                      node));
    auto* made = engine::InstantiateTemplate(world, node);
    engine::SetTemplateAssetLoader(nullptr);
    auto* a = made->GetComponent<engine::Animation>();
    ASSERT_TRUE(a);
    // Nothing here calls Play: the component starts its clip by itself once the world steps.
    Seconds(0.25);
    EXPECT_TRUE(a->IsPlaying("rise"));
    // The clip says "Once"; the template's wrapMode of 2 wins over it and gives Loop.
    EXPECT_EQ(a->GetState("rise")->EffectiveWrap(), engine::WrapMode::Loop);
    EXPECT_GT(made->Find("Arm")->transform()->localPosition.y, 1.0f);
}

TEST_F(AnimationTest, EventsCarryTheirParameterToTheNearestReceiverAbove) {
    // The arm's clip calls "OnDone" with "door"; the arm has no receiver, its
    // parent (the rig) has one.
    std::vector<std::string> got;
    obj->GetComponent<engine::Component>()->RegisterMethod("OnDone", [&](const engine::MethodArg& a) {
        got.push_back(std::holds_alternative<std::string>(a) ? std::get<std::string>(a) : "<none>");
    });
    auto* armAnim = arm->AddComponent<engine::Animation>();
    // Without curves the clip takes its 1 s from "length". Both events lie inside it, and the
    // second has no parameter, so the receiver gets an argument that holds no string.
    armAnim->AddClip(Clip("wave", R"({"length": 1, "events": [{"time": 0.5, "function": "OnDone", "parameter": "door"},
        {"time": 0.75, "function": "OnDone"}]})"), "wave");
    armAnim->Play("wave");
    Seconds(1.0);
    EXPECT_EQ(got, (std::vector<std::string>{"door", "<none>"}));
    // The parameter survives compiling and loading.
    EXPECT_EQ(armAnim->GetState("wave")->clip()->data().events[0].parameter, "door");
}

TEST_F(AnimationTest, StoppedStatesStartFromTheirTimeAndSamplingMovesNothing) {
    anim->AddClip(Clip("rise", kRise), "rise");
    auto* s = anim->GetState("rise");
    // A time set on a stopped state is kept by Play, which also applies the pose at once: 8 * 0.5
    // = 4 before any step.
    s->time = 0.5f;
    anim->Play("rise");
    EXPECT_FLOAT_EQ(arm->transform()->localPosition.y, 4.0f);
    anim->Stop();
    s->speed = -1;
    anim->Play("rise");  // backward from 0: from the end
    EXPECT_FLOAT_EQ(s->time, 1.0f);
    anim->Stop();
    EXPECT_TRUE(anim->SampleState("rise", 0.25f));
    EXPECT_FLOAT_EQ(arm->transform()->localPosition.y, 2.0f);
    EXPECT_FALSE(anim->IsPlaying("rise"));
    // Sampling at 0.25 s moved the arm but left the state's own time at 0, where Stop had put it.
    EXPECT_FLOAT_EQ(s->time, 0.0f);
    EXPECT_TRUE(anim->SampleState("rise", 7.0f));  // clamped to the clip
    EXPECT_FLOAT_EQ(arm->transform()->localPosition.y, 8.0f);
    EXPECT_FALSE(anim->SampleState("missing", 0));
}

TEST_F(AnimationTest, AnimatorTriggersPlayTheirStatesOneAtATime) {
    engine::RegisterAnimatorComponentType();
    anim->AddClip(Clip("up", kRise), "up");
    anim->AddClip(Clip("down", R"({"wrapMode": "ClampForever", "curves": [{"path": "Arm", "property": "position",
        "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, -8, 0]}]}]})"), "down");
    // The controller as a template gives it.
    engine::TemplateNode node;
    ASSERT_TRUE(engine::ParseTemplate(json::parse(R"({"name": "A", "components": [{"type": "Animator", "controller":
        [{"trigger": "Pressed", "state": "up"}, {"trigger": "Normal", "state": "down"}]}]})"), node));
    // An empty result means every component type in the template is known, which is why the
    // Animator type is registered first.
    ASSERT_TRUE(engine::CheckTemplateTypes(node).empty());
    auto* made = engine::InstantiateTemplate(world, node)->GetComponent<engine::Animator>();
    ASSERT_TRUE(made && made->hasController());
    auto* rigAnimator = obj->AddComponent<engine::Animator>();
    rigAnimator->controller = made->controller;
    rigAnimator->SetTrigger("Unknown");  // no transition takes it: it stays set
    rigAnimator->SetTrigger("Pressed");
    // Triggers are acted on during a step, not inside SetTrigger. A transition that fires uses up
    // its trigger.
    Step(kStep);
    EXPECT_EQ(rigAnimator->currentState(), "up");
    EXPECT_TRUE(anim->IsPlaying("up"));
    EXPECT_FALSE(rigAnimator->GetTrigger("Pressed"));
    EXPECT_TRUE(rigAnimator->GetTrigger("Unknown"));
    rigAnimator->SetTrigger("Normal");
    Step(kStep);
    EXPECT_EQ(rigAnimator->currentState(), "down");
    EXPECT_FALSE(anim->IsPlaying("up"));  // the state it played before stops
    EXPECT_TRUE(anim->IsPlaying("down"));
    rigAnimator->SetTrigger("Pressed");
    // Set and reset within the same frame, the trigger is gone before the step looks at it, so the
    // state stays "down".
    rigAnimator->ResetTrigger("Pressed");
    Step(kStep);
    EXPECT_EQ(rigAnimator->currentState(), "down");
}

// Needs no world, since compiling works on text alone. Each source breaks one rule, and the
// message must contain the given fragment; the rest of its wording is free to change.
TEST(AnimationClipSource, BadSourcesAreRefusedWithTheCause) {
    struct Case {
        const char* source;
        const char* expect;
    };
    const Case cases[] = {
        {"[]", "JSON object"},
        {R"({"curves": [{"property": "wobble", "keys": [{"time": 0, "value": 1}]}]})", "property must be"},
        {R"({"curves": [{"property": "position", "keys": [{"time": 0, "value": [1, 2]}]}]})", "3 number(s)"},
        {R"({"curves": [{"property": "alpha", "keys": [{"time": 1, "value": 1}, {"time": 0, "value": 0}]}]})",
         "not in order"},
        {R"({"events": [{"time": -1, "function": "x"}]})", "no time from 0"},
        {R"({"wrapMode": "Sometimes"})", "wrapMode"},
        {R"({"speed": 2})", "unknown key"},
    };
    for (const auto& c : cases) {
        std::string compiled, error;
        EXPECT_FALSE(engine::CompileAnimationClip(c.source, compiled, &error)) << c.source;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
}

}  // namespace
