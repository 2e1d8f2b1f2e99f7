/*
 * Checks the link between a UI panel and its Lua script in both directions: C++ raises events on a
 * bridge and a Lua stub records them, while Lua snippets drive controls whose state is then read
 * in C++. A Step runs the frame that delivers updates, delayed calls and animation. The later
 * fixtures load a panel from a bundle built in memory, return it and take it again, to show that
 * script listeners go and host listeners stay. Results come back through Lua globals, so a name
 * set in one snippet is read by later ones.
 */
#include "host/ui/UILuaBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/animation/Animation.h"
#include "engine/bundle/AnimationClip.h"

#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/input/Input.h"
#include "engine/input/TouchScript.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "host/ui/SuperText.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/bundle/BundleFile.h"
#include "engine/bundle/ObjectTemplate.h"
#include "host/resources/MemoryDataManager.h"
#include "host/script/LuaHostFixture.h"
#include "host/ui/ProgressBar.h"
#include "host/ui/Tab.h"
#include "host/ui/UIEffect.h"
#include "host/ui/UIEventListener.h"

namespace {

// Sends the JSON through compiling and loading, so a mistake in either step fails the test with
// its error text. EXPECT is used since the ASSERT macros need a function returning void.
std::shared_ptr<engine::AnimationClip> Clip(const std::string& name, const std::string& source) {
    std::string compiled, error;
    EXPECT_TRUE(engine::CompileAnimationClip(source, compiled, &error)) << error;
    engine::AnimationClipData data;
    EXPECT_TRUE(engine::LoadCompiledAnimationClip(compiled, data, &error)) << error;
    return std::make_shared<engine::AnimationClip>(name, std::move(data));
}

// Slides the panel in over a second and says so at its end.
const char* kOpen = R"({"wrapMode": "Once", "curves": [{"property": "anchoredPosition",
    "keys": [{"time": 0, "value": [0, -100]}, {"time": 1, "value": [0, 0]}]}],
    "events": [{"time": 1, "function": "OnAnimationEvent", "parameter": "opened"}]})";
// One turn in 2 s, looped. The test that plays it has no object called Child, so just the length
// and wrap mode matter there.
const char* kSpin = R"({"wrapMode": "Loop", "curves": [{"path": "Child", "property": "rotation",
    "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 2, "value": [0, 0, 360]}]}]})";

// Stands in for the game script: a bridge event is kept as its name, whether it came from
// panelBridge, and the arguments joined by commas, so Invoke("Custom", 1, "two") is kept as
// Custom:true:1,two. table.concat takes strings and numbers, so other argument types would raise
// an error here.
const velto_test::Scripts kPanelScript = {{"Lua/GameLogic/Main.lua", R"(
heard = {}
function UILuaBridgeInvoke(bridge, event, ...)
  heard[#heard + 1] = event .. ':' .. tostring(bridge == panelBridge) .. ':' .. table.concat({...}, ',')
end
function Main() end
)"}};

// The scripts are started before the bridge is put in the panelBridge global, which the stub looks
// up at each call. The panel gets a RectTransform because the tests cast its transform to one.
struct UILuaBridgeTest : ::testing::Test, velto_test::LuaHostFixture {
    UILuaBridgeTest() : LuaHostFixture(kPanelScript) {
        EXPECT_TRUE(host().StartScripts());
        panel = world.CreateObject("Panel");
        panel->ReplaceTransform<engine::RectTransform>();
        bridge = panel->AddComponent<UILuaBridge>();
        state().SetGlobal("panelBridge", bridge);
    }
    engine::GameObject* Child(const char* path) {
        auto* o = world.CreateObject(path, panel);
        o->ReplaceTransform<engine::RectTransform>();
        return o;
    }
    // Reads and clears the record, so a check sees just the events since the previous call.
    std::string Heard() {
        std::string s = Eval<std::string>("table.concat(heard, ' ')");
        Lua("heard = {}");
        return s;
    }
    engine::GameObject* panel = nullptr;
    UILuaBridge* bridge = nullptr;
};

TEST_F(UILuaBridgeTest, MainComponentFollowsTheKindOrderNotTheComponentOrder) {
    auto* both = Child("Both");
    both->AddComponent<engine::Image>();
    auto* button = both->AddComponent<engine::Button>();
    EXPECT_EQ(bridge->GetMainComponent("Both"), button);
    auto* layoutOnly = Child("Layout");
    layoutOnly->AddComponent<engine::LayoutElement>();
    // A LayoutElement is not among the wanted kinds, so the transform is returned in its place; a
    // path that leads nowhere gives null and a log entry.
    EXPECT_EQ(bridge->GetMainComponent("Layout"), layoutOnly->transform());
    EXPECT_EQ(bridge->GetMainComponent("No/Such"), nullptr);
    EXPECT_TRUE(log.Contains("没有找到No/Such"));
    // From Lua too: the button comes as a Button.
    EXPECT_TRUE(Eval<bool>("panelBridge:GetMainComponent('Both').typeName == 'Button'"));
}

TEST_F(UILuaBridgeTest, ANameFieldAndADropdownAreDrivenFromLua) {
    auto* field = Child("Name")->AddComponent<engine::InputField>();
    auto* label = Child("Name/Text")->AddComponent<engine::Text>();
    field->textComponent = label->RefAs<engine::Text>();
    // The limit cuts 'abcdefg' to 'abcd' before listeners run, so they hear one change with the
    // cut text.
    field->characterLimit = 4;
    auto* bet = Child("Bet")->AddComponent<engine::Dropdown>();
    auto* caption = Child("Bet/Label")->AddComponent<engine::Text>();
    bet->captionText = caption->RefAs<engine::Text>();
    // The dropdown's value counts from 0 and Lua's options table from 1, hence the + 1: value 1
    // reads options[2], which is '20'. SetValueWithoutNotify changes value and caption but adds
    // nothing to bets, which keeps just the 2.
    Lua(R"(
      local name = panelBridge:GetMainComponent('Name')
      names = {}
      name.onValueChanged:AddListener(function(text) names[#names + 1] = text end)
      name.text = 'abcdefg'
      kind = name.typeName
      local bet = panelBridge:GetMainComponent('Bet')
      bet:AddOptions({'10', '20', '50'})
      bets = {}
      bet.onValueChanged:AddListener(function(i) bets[#bets + 1] = i end)
      bet.value = 2
      bet:SetValueWithoutNotify(1)
      shown = bet.options[bet.value + 1] .. ' ' .. bet.typeName
    )");
    EXPECT_EQ(Eval<std::string>("kind"), "InputField");
    EXPECT_EQ(field->text(), "abcd");  // the limit holds for scripts too
    EXPECT_EQ(label->text(), "abcd");
    EXPECT_EQ(Eval<std::string>("table.concat(names, ',')"), "abcd");
    EXPECT_EQ(Eval<std::string>("table.concat(bets, ',')"), "2");
    EXPECT_EQ(Eval<std::string>("shown"), "20 Dropdown");
    EXPECT_EQ(bet->value(), 1);
    EXPECT_EQ(caption->text(), "20");
    // A negative limit is stored as 0.
    Lua("panelBridge:GetMainComponent('Name').characterLimit = -3");
    EXPECT_EQ(field->characterLimit, 0);
}

TEST_F(UILuaBridgeTest, AScrollViewsBarIsBoundAndHeardFromLua) {
    auto* view = Child("List")->AddComponent<engine::ScrollRect>();
    auto* bar = Child("Bar")->AddComponent<engine::Scrollbar>();
    state().SetGlobal("view", view);
    state().SetGlobal("bar", bar);
    // 0.25 has an exact binary form, so the float prints as 0.25 in Lua; a value such as 0.1 could
    // show rounding digits.
    Lua("values = {} bar.onValueChanged:AddListener(function(v) values[#values + 1] = v end) "
        "view.verticalScrollbar = bar bar.value = 0.25");
    EXPECT_EQ(view->verticalScrollbar(), bar);
    // The same control must compare equal in Lua however it is reached, and an unset scrollbar
    // reads as nil.
    EXPECT_TRUE(Eval<bool>("view.verticalScrollbar == bar and view.horizontalScrollbar == nil"));
    EXPECT_EQ(Eval<std::string>("table.concat(values, ',')"), "0.25");
}

TEST_F(UILuaBridgeTest, PanelEventsReachLuaWithTheBridge) {
    bridge->Invoke("Custom", 1, "two");
    bridge->close();
    EXPECT_EQ(Heard(), "Custom:true:1,two close:true:");
    // The flag is on for one frame, so one Update is expected.
    bridge->EnabledUpdate = true;
    Step(0.02);
    bridge->EnabledUpdate = false;
    EXPECT_EQ(Heard(), "Update:true:");
    Lua("panelBridge.EnabledUpdatePerSecond = true");
    // 50 steps of 0.02 s make one second and so one event. The flag stays on, but no frame runs
    // after this, so the next check hears just FromLua.
    Step(0.02, 50);
    EXPECT_EQ(Heard(), "UpdatePerSecond:true:");
    Lua("panelBridge:Invoke('FromLua', 3)");
    EXPECT_EQ(Heard(), "FromLua:true:3");
}

TEST_F(UILuaBridgeTest, DelayedCallsFromLuaPairWithTheirOwner) {
    // The amounts 1, 10 and 100 tell from the sum which calls ran. Of the owner's two calls the
    // later one is left, and after StopDelayCall() without an owner the call made without one is
    // gone too; a sum of 10 after 0.3 s confirms it.
    Lua("owner = {} calls = 0 "
        "panelBridge:DelayCall(0.1, function() calls = calls + 1 end, owner) "
        "panelBridge:DelayCall(0.2, function() calls = calls + 10 end, owner) "
        "panelBridge:DelayCall(0.1, function() calls = calls + 100 end) "
        "panelBridge:StopDelayCall()");
    EXPECT_EQ(bridge->DelayCallCount(), 1u);
    Step(0.05, 6);
    EXPECT_EQ(Eval<int>("calls"), 10);
}

TEST_F(UILuaBridgeTest, ButtonSpritesDropTheHighlightAndSkipEmptyPaths) {
    auto* btn = Child("Btn")->AddComponent<engine::Button>();
    btn->spriteState.highlightedSprite = std::make_shared<engine::Sprite>();
    btn->spriteState.pressedSprite = std::make_shared<engine::Sprite>();
    // The given highlight path is not used, and empty paths end as null sprites instead of keeping
    // the old ones.
    bridge->SetBtnSpriteState(btn, "a/high", "", "");
    EXPECT_EQ(btn->spriteState.highlightedSprite, nullptr);
    EXPECT_EQ(btn->spriteState.pressedSprite, nullptr);
    EXPECT_EQ(btn->spriteState.disabledSprite, nullptr);
    bridge->SetBtnSpriteState(nullptr, "", "", "");  // no button: nothing
    // Lua may pass nil for a path as well as an empty string.
    Lua("panelBridge:SetBtnSpriteState(panelBridge:GetMainComponent('Btn'), 'x', nil, '')");
}

TEST_F(UILuaBridgeTest, CrossInfoPlacesTheIndicatorOnTheFrameBorder) {
    // p is measured from the frame's centre, top is how far the upper edge is lowered, and
    // expected holds the border point in x and y and the angle in degrees in z.
    struct Case { const char* what; glm::vec2 p; float top; glm::vec3 expected; };
    const float w = 100, h = 50;  // a 200 x 100 frame
    const float nan = std::nanf("");
    // All zeros is the result for a point inside the frame or on its border. The inside check uses
    // the full half height, the crossing the lowered one: with top 10, (0, 45) still counts as
    // inside, but the line to (-60, 200) is cut at y = 40, giving x = -60 * 40 / 200 = -12. For
    // (200, 60) the side is met first, at x = 100 and y = 60 * 100 / 200 = 30, and the angle is
    // -90 minus atan(200 / 60), about 73.3 degrees.
    const Case cases[] = {
        {"inside", {10, 10}, 0, {0, 0, 0}},
        {"on the side border", {w, 0}, 0, {0, 0, 0}},
        {"above the lowered top, inside the full height", {0, 45}, 10, {0, 0, 0}},
        {"straight right", {300, 0}, 0, {w, 0, -180}},
        {"straight up", {0, 200}, 0, {0, h, -90}},
        {"upper right, through the side", {200, 60}, 0, {w, 30, -90 - 73.300755f}},
        {"upper left, through the top", {-60, 200}, 10, {-12, 40, 16.699244f - 90}},
        {"lower left, through the side", {-200, -60}, 0, {-w, -30, 90 - 73.300755f}},
        {"lower right, through the bottom", {60, -200}, 0, {15, -h, 16.699244f - 270}},
        {"not a number", {nan, 10}, 0, {0, 0, -90}},
        // The top may not drop to the centre or below: the top edge stays above it.
        {"large top offset", {0, 200}, 1000, {0, 0.05f, -90}},
    };
    for (const auto& c : cases) {
        const glm::vec3 r = UILuaBridge::CrossInfo({2 * w, 2 * h}, c.top, c.p);
        EXPECT_NEAR(r.x, c.expected.x, 1e-2f) << c.what;
        EXPECT_NEAR(r.y, c.expected.y, 1e-2f) << c.what;
        EXPECT_NEAR(r.z, c.expected.z, 1e-2f) << c.what;
        EXPECT_FALSE(std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.z)) << c.what;
    }
}

TEST_F(UILuaBridgeTest, PositionConversionsOnOverlayAndCameraCanvases) {
    engine::Input::SetScreenSize(800, 600);
    auto* canvas = panel->AddComponent<engine::Canvas>();
    canvas->UpdateCanvas();
    auto* target = Child("Target");
    auto* rt = dynamic_cast<engine::RectTransform*>(target->transform());
    rt->SetSizeDelta({100, 100});
    // The overlay canvas is centred at (400, 300), which puts Target's centre at (450, 320), so
    // screen (460, 330) is (10, 10) in Target's own space.
    rt->SetAnchoredPosition({50, 20});
    canvas->UpdateCanvas();
    // Overlay: screen pixels straight into the rectangle's local space.
    glm::vec3 p = bridge->GetLocalPositionInRectangle(rt, glm::vec3(460, 330, 0));
    EXPECT_NEAR(p.x, 10, 1e-3f);
    EXPECT_NEAR(p.y, 10, 1e-3f);
    // The typed null pointers pick the overload; a null target transform means the panel itself,
    // while a null source object gives zero.
    glm::vec2 q = bridge->GetLocalPositionInRectangle(glm::vec3(400, 300, 0), static_cast<engine::Transform*>(nullptr));
    EXPECT_NEAR(q.x, 0, 1e-3f);
    EXPECT_NEAR(q.y, 0, 1e-3f);
    EXPECT_EQ(bridge->GetLocalPositionInRectangle(static_cast<engine::GameObject*>(nullptr), rt), glm::vec2(0.0f));
    glm::vec2 sub = bridge->GetLocalPositionInRectangle(target, static_cast<engine::Transform*>(nullptr));
    EXPECT_NEAR(sub.x, 50, 1e-3f);
    EXPECT_NEAR(sub.y, 20, 1e-3f);
    // No camera at all: world points give zero.
    EXPECT_EQ(bridge->GetLocalPositionInRectangleByWorldPosition({1, 2, 3}), glm::vec3(0.0f));

    // A camera canvas: a world point on the rectangle's plane.
    auto* camGo = world.CreateObject("MainCamera");
    camGo->tag = "MainCamera";
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->orthographic = true;
    // Half the view height is 3 units over 300 pixels, so 100 pixels are one world unit. The
    // camera at z = -10 with a plane distance of 10 puts the canvas at z = 0.
    cam->orthographicSize = 3;
    camGo->transform()->localPosition = {0, 0, -10};
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam->RefAs<engine::Camera>();
    canvas->planeDistance = 10;
    canvas->UpdateCanvas();
    const glm::vec3 w = bridge->GetLocalPositionInRectangle(static_cast<engine::Transform*>(nullptr), glm::vec3(400, 300, 0));
    EXPECT_NEAR(w.x, 0, 1e-3f);
    EXPECT_NEAR(w.y, 0, 1e-3f);
    EXPECT_NEAR(w.z, 0, 1e-3f);
    // Local canvas units still match pixels: 500 - 400 = 100, although the canvas now spans just 8
    // world units.
    q = bridge->GetLocalPositionInRectangle(glm::vec3(500, 300, 0), static_cast<engine::Transform*>(nullptr));
    EXPECT_NEAR(q.x, 100, 1e-2f);
    // On a camera canvas a world point comes back as the point on the
    // panel's plane the main camera sees it at.
    glm::vec3 l = bridge->GetLocalPositionInRectangleByWorldPosition({0, 0, 0});
    EXPECT_NEAR(l.x, 0, 1e-2f);
    EXPECT_NEAR(l.y, 0, 1e-2f);
    // The result is in world units, not canvas units: x stays 1, and with an orthographic camera
    // the depth of 5 does not shift it.
    l = bridge->GetLocalPositionInRectangleByWorldPosition({1, 0, 5});
    EXPECT_NEAR(l.x, 1, 1e-2f);
    // The world point under a UI element, at the element's depth.
    const glm::vec3 under = bridge->GetWorldPosition(rt);
    EXPECT_NEAR(under.x, rt->position().x, 1e-3f);
    EXPECT_NEAR(under.y, rt->position().y, 1e-3f);
    // From Lua, the overloads by argument kinds.
    state().SetGlobal("target", rt);
    // Screen x 500 is 100 right of the centre and Target sits at 50, so 50 is left. The world
    // origin lies inside the 100 x 100 frame, so the angle on the next line is 0.
    EXPECT_NEAR(Eval<float>("panelBridge:GetLocalPositionInRectangle({x=500, y=300, z=0}, target).x"), 50, 1e-2f);
    EXPECT_NEAR(Eval<float>("panelBridge:GetCrossInfoByWorldPosition({x=100, y=100}, 0, {x=0, y=0, z=0}).z"), 0, 1e-3f);
}

TEST_F(UILuaBridgeTest, SliderListenersGoWithTheBridge) {
    auto* slider = Child("Slider")->AddComponent<engine::Slider>();
    state().SetGlobal("slider", slider);
    Lua("got = {} panelBridge:OnValueChangle(slider, function(v) got[#got + 1] = v end) "
        "panelBridge.changleLister = function(v) got[#got + 1] = -v end");
    // The two paths are kept apart by sign: SetValue reaches the listener on the slider, while
    // SliderValueChange calls the function held in changleLister, which stores -0.25.
    slider->SetValue(0.5f);
    bridge->SliderValueChange(0.25f);
    EXPECT_EQ(Eval<std::string>("table.concat(got, ',')"), "0.5,-0.25");
    EXPECT_TRUE(Eval<bool>("type(panelBridge.changleLister) == 'function'"));
    // The slider outlives the bridge, so a listener left on it would still call into the panel's
    // script. The Step gives the destruction a frame to take effect.
    world.Destroy(bridge);
    Step(0.02);
    EXPECT_EQ(slider->onValueChanged.listenerCount(), 0);
}

TEST_F(UILuaBridgeTest, AnimationsPlayForwardOrBackwardAndSample) {
    auto* rt = static_cast<engine::RectTransform*>(panel->transform());
    auto* anim = panel->AddComponent<engine::Animation>();
    // Keeps the clips still until a call below starts them.
    anim->playAutomatically = false;
    anim->AddClip(Clip("open", kOpen), "open");
    anim->AddClip(Clip("spin", kSpin), "spin");
    // Backward from the start: from the end, the whole length left; the
    // looping state does not count.
    EXPECT_FLOAT_EQ(bridge->PlayAnimation(anim, true), 1.0f);
    EXPECT_FLOAT_EQ(anim->GetState("open")->time, 1.0f);
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(0, 0));
    // 0.5 s back from time 1 is time 0.5, halfway between y = -100 and y = 0.
    Step(0.25, 2);
    EXPECT_NEAR(rt->anchoredPosition().y, -50.0f, 1e-3f);
    anim->Stop();
    // Only loops: nothing ends, 0.
    auto* loops = Child("Loops")->AddComponent<engine::Animation>();
    loops->AddClip(Clip("spin", kSpin), "spin");
    EXPECT_FLOAT_EQ(bridge->PlayAnimation(loops, false), 0.0f);
    EXPECT_FLOAT_EQ(bridge->PlayAnimation(nullptr, false), 0.0f);
    // One state by name on the bridge's own object, whatever its wrap mode.
    EXPECT_FLOAT_EQ(bridge->PlayAnimation("spin", false), 2.0f);
    EXPECT_FLOAT_EQ(bridge->PlayAnimation("missing", false), 0.0f);
    anim->Stop();
    // A list: other kinds count as none, the longest result wins.
    auto* button = Child("Btn")->AddComponent<engine::Button>();
    // The loop-only animation gives 0, the button and the null add nothing, and anim's open clip
    // gives 1.0.
    EXPECT_FLOAT_EQ(bridge->PlayAnimations({loops, button, nullptr, anim}, false), 1.0f);
    EXPECT_FLOAT_EQ(bridge->PlayAnimations({}, false), 0.0f);
    anim->Stop();
    // Sampling at -1 poses the clip's end without playing.
    rt->SetAnchoredPosition(glm::vec2(5, 5));
    bridge->SampleAnimation("open", -1);
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(0, 0));
    // The pose is written at once, with no Step: the middle of the clip is y = -50.
    bridge->SampleAnimation("open", 0.5f);
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(0, -50));
    EXPECT_FALSE(anim->isPlaying());
    bridge->SampleAnimation("missing", 0.5f);  // nothing
    // From Lua, and the clip's event reaches Lua through the bridge.
    Heard();
    state().SetGlobal("anim", anim);
    // With the second argument left out the clip plays forward; 5 steps of 0.25 s carry it past
    // the event at 1 s, which is heard once.
    EXPECT_FLOAT_EQ(Eval<float>("panelBridge:PlayAnimation(anim)"), 1.0f);
    Step(0.25, 5);
    EXPECT_EQ(Heard(), "OnAnimationEvent:true:opened");
    EXPECT_FLOAT_EQ(Eval<float>("panelBridge:PlayAnimation('open', true)"), 1.0f);
    EXPECT_FLOAT_EQ(Eval<float>("panelBridge:PlayAnimations({anim}, true)"), 1.0f);
    Lua("panelBridge:SampleAnimation('open', 0)");
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(0, -100));
}

TEST_F(UILuaBridgeTest, ClipEventsOfAChildReachThePanelsBridge) {
    auto* child = Child("Child");
    auto* anim = child->AddComponent<engine::Animation>();
    // Without curves the length is given in the source. The object holding the animation has no
    // bridge of its own, so the event has to go up to the panel's.
    anim->AddClip(Clip("flash", R"({"length": 0.5, "events": [{"time": 0.25, "function": "OnAnimationEvent",
        "parameter": "flashed"}]})"), "flash");
    anim->Play("flash");
    Heard();
    Step(0.1, 5);
    EXPECT_EQ(Heard(), "OnAnimationEvent:true:flashed");
}

TEST_F(UILuaBridgeTest, AScriptedTapOnARichTextLinkReachesLua) {
    // The panel as the game has it: a canvas over an 800 x 600 screen, the
    // engine's own input fed by a touch script, the handler in Lua.
    engine::Input::Attach(engine);  // the engine's input, polled each frame
    engine::Input::SetScreenSize(800, 600);
    panel->AddComponent<engine::Canvas>();
    panel->AddComponent<engine::GraphicRaycaster>();
    world.CreateObject("EventSystem")->AddComponent<engine::EventSystem>();
    auto* rich = Child("Rich")->AddComponent<SuperText>();
    auto* rt = static_cast<engine::RectTransform*>(rich->transform());
    rt->SetSizeDelta({400, 100});
    rich->fontSize = 20;
    rich->SetText("领取<a href=reward color=#ff0000 click_color=#00ff00>奖励</a>吧");
    Step(0.02);  // the canvas update measures the link
    ASSERT_EQ(rich->m_HrefInfos.size(), 1u);
    // Link boxes are relative to the text's position, so adding it gives the screen point to tap.
    const glm::vec2 at = glm::vec2(rt->position()) + rich->m_HrefInfos[0].boxes.at(0).center();
    state().SetGlobal("rich", rich);
    Lua("clicked = {} rich.onHrefClick:AddListener(function(name) clicked[#clicked + 1] = name end)");
    std::string why;
    // The second tap at (5, 5) lies outside the 400 x 100 text at the centre of the screen.
    auto script = engine::TouchScript::Parse("t=0.1 tap " + std::to_string(static_cast<int>(at.x)) + " " +
                                                 std::to_string(static_cast<int>(at.y)) + "\nt=0.3 tap 5 5\n",
                                             &why);
    ASSERT_TRUE(script) << why;
    {
        engine::TouchScriptPlayer player(engine, *script);
        // 0.5 s of frames covers both taps, at 0.1 s and 0.3 s. The player is gone at the end of
        // the block, before the input is reset.
        Step(0.02, 25);
        EXPECT_TRUE(player.finished());
    }
    EXPECT_EQ(Eval<std::string>("table.concat(clicked, ',')"), "reward");  // the tap off the link: nothing
    // Input is static and still attached to this engine; without the reset that link would outlast
    // the fixture.
    engine::Input::Reset();
}

}  // namespace

namespace {

// A pooled panel with a button, and a script that records the bridge events
// and tells the bridges apart.
const velto_test::Scripts kPoolScript = {{"Lua/GameLogic/Main.lua", R"(
heard = {}
function UILuaBridgeInvoke(bridge, event, ...)
  heard[#heard + 1] = event .. ':' .. (bridge == fresh and 'fresh' or bridge == old and 'old' or '?')
end
function Main() end
)"}};

// Builds the bundle in memory from a one-button template. The scripts ask for its entry as
// 2D/Gui/shop, so the entry path and bundle name have to stay in step with that request.
velto_test::Assets PooledPanel() {
    engine::BundleWriter w;
    std::string compiled, error;
    EXPECT_TRUE(engine::CompileTemplate(
        R"({"name": "Shop", "children": [{"name": "Buy", "components": [{"type": "Button"}]}]})", compiled, &error))
        << error;
    w.Add("assets/standaloneresources/uilayout/shop.prefab", engine::AssetKind::Template, compiled);
    return {{"uilayout.xab", w.Serialize()}};
}

// The assets come in as a parameter so that a derived fixture can supply others. MemoryDataManager
// is created before the scripts start and is one shared instance, so the destructor ends it, if it
// is still there, to keep it out of the next test.
struct PooledPanelTest : ::testing::Test, velto_test::LuaHostFixture {
    explicit PooledPanelTest(velto_test::Assets panel = PooledPanel()) : LuaHostFixture(kPoolScript, std::move(panel)) {
        MemoryDataManager::Create();
        EXPECT_TRUE(host().StartScripts());
        Lua("RM = ResourceManager.Instance");
    }
    ~PooledPanelTest() override {
        if (auto* m = MemoryDataManager::Instance()) m->Terminate();
    }
    std::string Heard() {
        std::string s = Eval<std::string>("table.concat(heard, ' ')");
        Lua("heard = {}");
        return s;
    }
};

// Returned and taken again in one frame: the panel gets a fresh bridge, each
// event arrives once, the old bridge is gone for Lua, its delayed call never
// runs, and the listeners the script added to the panel's controls are gone
// while those the host wired stay.
TEST_F(PooledPanelTest, ARecycledPanelComesBackLikeANewOne) {
    // The late flag shows whether the delayed call ran, and adding 1 or 10 to clicks tells the
    // button's listener from the UIEventListener's.
    Lua("panel = RM:GetGameObject(nil, '2D/Gui/shop', true) "
        "old = UILuaBridge.Attach(panel) old.EnabledUpdate = true "
        "late = false old:DelayCall(0.1, function() late = true end) "
        "clicks = 0 buy = panel:Find('Buy') "
        "buy:GetComponent('Button'):AddClick(function() clicks = clicks + 1 end) "
        "UIEventListener.Get(buy).onClick = function() clicks = clicks + 10 end");
    auto* panel = state().GetGlobal<engine::GameObject*>("panel").value_or(nullptr);
    ASSERT_NE(panel, nullptr);
    auto* button = panel->Find("Buy")->GetComponent<engine::Button>();
    int hostClicks = 0;
    // Added from C++ on the same event as the script's AddClick, so the panel's return has to tell
    // the two apart.
    button->onClick.AddListener([&] { ++hostClicks; });
    auto* listener = panel->Find("Buy")->GetComponent<UIEventListener>();
    ASSERT_NE(listener, nullptr);
    Step(0.02);
    EXPECT_EQ(Heard(), "Update:old");

    // One Lua chunk returns and takes the panel with no frame between, so the old bridge cannot
    // count on a later Step to be cleared away. fresh is set before the next Update, since the
    // stub tells bridges apart by these globals.
    Lua("ResourceManager.UnloadGameObject(panel) "
        "again = RM:GetGameObject(nil, '2D/Gui/shop', true) "
        "fresh = UILuaBridge.Attach(again) fresh.EnabledUpdate = true "
        "sameObject = again == panel freshBridge = fresh ~= old");
    EXPECT_TRUE(Eval<bool>("sameObject"));
    EXPECT_TRUE(Eval<bool>("freshBridge"));
    // A second bridge left on the object could double the events.
    EXPECT_EQ(panel->GetComponents<UILuaBridge>().size(), 1u);
    // Ten frames give ten Updates from the new bridge, and their 0.2 s also passes the old call's
    // 0.1 s delay.
    Step(0.02, 10);
    EXPECT_EQ(Heard(), "Update:fresh Update:fresh Update:fresh Update:fresh Update:fresh Update:fresh Update:fresh "
                       "Update:fresh Update:fresh Update:fresh");
    EXPECT_FALSE(Eval<bool>("late"));
    // Lua still holds the old reference, and using it must raise an error instead of reaching the
    // new bridge.
    const std::string error = RunError("old:Invoke('Ping')");
    EXPECT_NE(error.find("destroyed"), std::string::npos) << error;

    // Raised directly, so one host click and no script click are expected; the UIEventListener is
    // kept but its onClick is empty.
    button->onClick.Invoke();
    EXPECT_EQ(Eval<int>("clicks"), 0);
    EXPECT_EQ(hostClicks, 1);
    EXPECT_FALSE(static_cast<bool>(listener->onClick));
}

}  // namespace

namespace {

// Has one child for each widget kind whose script listeners are checked; the bundle entry is
// requested as 2D/Gui/board.
velto_test::Assets PooledControls() {
    engine::BundleWriter w;
    std::string compiled, error;
    EXPECT_TRUE(engine::CompileTemplate(R"({"name": "Board", "children": [
        {"name": "Tab", "components": [{"type": "Tab"}]},
        {"name": "Link", "components": [{"type": "SuperText"}]},
        {"name": "Bar", "components": [{"type": "ProgressBar"}]},
        {"name": "Fx", "components": [{"type": "UIEffect"}]}]})",
                                        compiled, &error))
        << error;
    w.Add("assets/standaloneresources/uilayout/board.prefab", engine::AssetKind::Template, compiled);
    return {{"uilayout.xab", w.Serialize()}};
}

struct PooledControlsTest : PooledPanelTest {
    PooledControlsTest() : PooledPanelTest(PooledControls()) {}
};

// The events of the host's own widgets: what a script added to a tab's
// click callback, a rich text's link, a progress bar's or a frame effect's
// completion goes with the panel's return; the host's listeners stay.
TEST_F(PooledControlsTest, ARecycledPanelDropsTheScriptListenersOfItsWidgets) {
    // heard becomes a number here, in place of the list that the stub and Heard() rely on, so this
    // test must not raise bridge events or call Heard().
    Lua("panel = RM:GetGameObject(nil, '2D/Gui/board', true) heard = 0 "
        "local function hear() heard = heard + 1 end "
        "panel:Find('Tab'):GetComponent('Tab').onClickCallBack:AddListener(hear) "
        "panel:Find('Link'):GetComponent('SuperText').onHrefClick:AddListener(hear) "
        "panel:Find('Bar'):GetComponent('ProgressBar').mComplete:AddListener(hear) "
        "panel:Find('Fx'):GetComponent('UIEffect').mComplete:AddListener(hear)");
    auto* panel = state().GetGlobal<engine::GameObject*>("panel").value_or(nullptr);
    ASSERT_NE(panel, nullptr);
    auto* tab = panel->Find("Tab")->GetComponent<Tab>();
    auto* link = panel->Find("Link")->GetComponent<SuperText>();
    auto* bar = panel->Find("Bar")->GetComponent<ProgressBar>();
    auto* fx = panel->Find("Fx")->GetComponent<UIEffect>();
    ASSERT_TRUE(tab && link && bar && fx);
    int host = 0;
    // The host listens on the same four events, so a raise adds 4 on both sides while the script's
    // listeners are there.
    tab->m_onClickCallBack.AddListener([&] { ++host; });
    link->m_OnHrefClick->AddListener([&](std::string) { ++host; });
    bar->mComplete->AddListener([&] { ++host; });
    fx->mComplete->AddListener([&] { ++host; });
    auto raiseAll = [&] {
        tab->m_onClickCallBack.Invoke();
        link->m_OnHrefClick->Invoke("reward");
        bar->mComplete->Invoke();
        fx->mComplete->Invoke();
    };
    raiseAll();
    EXPECT_EQ(Eval<int>("heard"), 4);
    EXPECT_EQ(host, 4);

    Lua("ResourceManager.UnloadGameObject(panel) again = RM:GetGameObject(nil, '2D/Gui/board', true) "
        "sameObject = again == panel");
    EXPECT_TRUE(Eval<bool>("sameObject"));
    // The second raise brings host to 8, while heard stays at 4 because the script's listeners
    // went with the return.
    raiseAll();
    EXPECT_EQ(Eval<int>("heard"), 4) << "a script's listener outlived the panel's return";
    EXPECT_EQ(host, 8);
}

}  // namespace
