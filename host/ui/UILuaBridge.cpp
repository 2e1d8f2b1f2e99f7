/*
 * Gives panel scripts helpers for finding controls, converting positions, playing animations and
 * listening to sliders. The position helpers share PanelCanvas, IsOverlay, CameraOf and
 * TargetRect, which choose the canvas, the camera and the rectangle to measure in; CrossInfo
 * builds on their result to place a marker on a rectangle's border. The animation helpers set a
 * state's speed and time before playing it and answer how long the play will last. Slider
 * listeners are recorded with their ids so that OnDestroy can take them off again.
 */
#include "host/ui/UILuaBridge.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "engine/animation/Animation.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UIBehaviour.h"
#include "host/resources/ResourceManager.h"
#include "host/base/DebugInfo.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

const ScriptFunction kUILuaBridgeInvoke{"UILuaBridgeInvoke", "the UI bridge, event name, up to 8 values",
                                       "UI panel events (\"Update\", \"FixedUpdate\", \"UpdatePerSecond\", \"close\", "
                                       "\"OnAnimationEvent\", the video events, ...)"};

UILuaBridge::UILuaBridge() {
    // An int is widened to float, and an argument of another type counts as 0, so the handler runs
    // in any case.
    RegisterMethod("SliderValueChange", [this](const engine::MethodArg& arg) {
        if (const float* v = std::get_if<float>(&arg)) SliderValueChange(*v);
        else if (const int* i = std::get_if<int>(&arg)) SliderValueChange(static_cast<float>(*i));
        else SliderValueChange(0.0f);
    });
    RegisterMethod("OnAnimationEvent", [this](const engine::MethodArg& arg) {
        const std::string* s = std::get_if<std::string>(&arg);
        OnAnimationEvent(s ? *s : std::string());
    });
}

const std::vector<std::string>& UILuaBridge::_ctrlNames() {
    // The order is the priority GetMainComponent uses: an object with both a Button and an Image
    // answers its Button, because Button comes earlier.
    static const std::vector<std::string> names = {"Tab",    "Button", "SuperText", "Text",     "InputField", "Toggle",
                                                   "Slider", "Dropdown", "Image",   "RawImage", "ProgressBar", "Switch"};
    return names;
}

engine::Component* UILuaBridge::GetMainComponent(std::string_view namePath) {
    engine::GameObject* child = gameObject() ? gameObject()->Find(namePath) : nullptr;
    if (!child) {
        DebugInfo::Log("没有找到" + std::string(namePath), LogLevel::Normal);
        return nullptr;
    }
    // Kinds form the outer loop, so the list's priority outweighs the order of components on the
    // object. The type name must match exactly; when none does, the transform is the answer.
    const std::vector<engine::UIBehaviour*> controls = child->GetComponents<engine::UIBehaviour>();
    for (const std::string& kind : _ctrlNames())
        for (engine::UIBehaviour* c : controls)
            if (c->typeName() == kind) return c;
    return child->transform();
}

void UILuaBridge::SetBtnSpriteState(engine::Button* btn, const std::string&, const std::string& pressIcon,
                                    const std::string& disabledIcon) {
    if (!btn) return;
    // The button's state is replaced as a whole, so an empty icon name drops the sprite set
    // earlier instead of keeping it.
    engine::SpriteState state;
    auto* rm = ResourceManager::Instance();
    if (!pressIcon.empty() && rm) state.pressedSprite = rm->LoadSprite(pressIcon);
    if (!disabledIcon.empty() && rm) state.disabledSprite = rm->LoadSprite(disabledIcon);
    btn->spriteState = state;
}

engine::Canvas* UILuaBridge::PanelCanvas() const {
    if (!gameObject()) return nullptr;
    if (auto* c = gameObject()->GetComponent<engine::Canvas>()) return c;
    return engine::FindCanvas(gameObject());
}

// No canvas counts as overlay, so callers then work without a camera.
bool UILuaBridge::IsOverlay(const engine::Canvas* c) {
    return !c || c->rootCanvas()->renderMode == engine::RenderMode::ScreenSpaceOverlay;
}

engine::Camera* UILuaBridge::CameraOf(const engine::Canvas* c) { return c ? c->rootCanvas()->worldCamera.get() : nullptr; }

// Null, or a transform that is not a RectTransform, falls back to the panel's own rectangle.
engine::RectTransform* UILuaBridge::TargetRect(engine::Transform* t) const {
    if (auto* rt = dynamic_cast<engine::RectTransform*>(t)) return rt;
    return gameObject() ? dynamic_cast<engine::RectTransform*>(gameObject()->transform()) : nullptr;
}

glm::vec3 UILuaBridge::GetLocalPositionInRectangle(engine::Transform* parentTran, glm::vec3 screenPoint) {
    engine::RectTransform* rect = TargetRect(parentTran);
    engine::Canvas* canvas = PanelCanvas();
    if (!rect || !canvas) return glm::vec3(0.0f);
    const glm::vec2 sp(screenPoint.x, screenPoint.y);
    // The space of the result depends on the canvas: a world point on the rectangle's plane for a
    // camera canvas, a point local to the rectangle for an overlay one.
    if (!IsOverlay(canvas)) {
        glm::vec3 world(0.0f);
        engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, sp, CameraOf(canvas), world);
        return world;
    }
    glm::vec2 local(0.0f);
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, sp, nullptr, local);
    return {local.x, local.y, 0.0f};
}

glm::vec2 UILuaBridge::GetLocalPositionInRectangle(engine::GameObject* subObj, engine::Transform* parentTran) {
    if (!subObj) return glm::vec2(0.0f);
    engine::Canvas* canvas = PanelCanvas();
    engine::Camera* cam = IsOverlay(canvas) ? nullptr : CameraOf(canvas);
    glm::vec3 screen = subObj->transform()->position();
    // Without a camera the object's position is used as the screen point as it stands.
    if (cam) {
        screen = cam->WorldToScreenPoint(screen);
        screen.z = 0.0f;
    }
    const glm::vec3 p = GetLocalPositionInRectangle(parentTran, screen);
    return {p.x, p.y};
}

// Unlike the overload that takes the transform first, this one answers a local point for both
// kinds of canvas.
glm::vec2 UILuaBridge::GetLocalPositionInRectangle(glm::vec3 screenPoint, engine::Transform* parentTran) {
    engine::RectTransform* rect = TargetRect(parentTran);
    engine::Canvas* canvas = PanelCanvas();
    if (!rect || !canvas) return glm::vec2(0.0f);
    glm::vec2 local(0.0f);
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, {screenPoint.x, screenPoint.y},
                                                                    CameraOf(canvas), local);
    return local;
}

glm::vec3 UILuaBridge::GetWorldPosition(engine::Transform* trans) {
    engine::Camera* main = engine::Camera::main();
    if (!trans || !main) return glm::vec3(0.0f);
    const glm::vec3 camPos = main->transform()->position();
    // Distance along the main camera's view axis, not straight-line distance, as
    // ScreenToWorldPoint expects. The UI camera supplies the screen point and the main camera
    // projects it back at this depth; an object at -5 is placed 5 in front.
    const float depth = glm::dot(main->forward(), trans->position() - camPos);
    engine::Canvas* canvas = PanelCanvas();
    engine::Camera* uiCam = IsOverlay(canvas) ? nullptr : CameraOf(canvas);
    const glm::vec2 screen = engine::RectTransformUtility::WorldToScreenPoint(uiCam, trans->position());
    return main->ScreenToWorldPoint({screen.x, screen.y, std::fabs(depth)});
}

glm::vec3 UILuaBridge::GetLocalPositionInRectangleByWorldPosition(glm::vec3 position) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam && engine::Engine::HasCurrent()) {
        auto all = engine::Camera::allCameras(engine::Engine::Current().world());
        if (!all.empty()) cam = all.front();
    }
    if (!cam) return glm::vec3(0.0f);
    glm::vec3 p = cam->WorldToScreenPoint(position);
    if (p.z < 0) {
        p.x = -p.x;
        p.y = -p.y;
    }
    // The null transform makes TargetRect pick the panel's own rectangle.
    return GetLocalPositionInRectangle(static_cast<engine::Transform*>(nullptr), p);
}

namespace {

constexpr float kDeg2Rad = 0.017453292f;

// Unsigned angle in degrees between two vectors; 0 when either is zero.
float Angle(glm::vec2 a, glm::vec2 b) {
    const float d = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (d < 1e-15f) return 0.0f;
    // Rounding can push the quotient slightly past 1, where acos would give NaN.
    const float c = std::fmax(-1.0f, std::fmin(1.0f, glm::dot(a, b) / d));
    return std::acos(c) * 57.29578f;
}

}  // namespace

// Finds where the line from the rectangle's centre to p crosses the border: x and y are the
// crossing, z the direction to p turned by 180 degrees. For size 200 by 100, no offset and p (200,
// 50), the direction is about 14 degrees, so the answer is about (100, 25, -166). A point inside
// gives zeros.
glm::vec3 UILuaBridge::CrossInfo(glm::vec2 size, float topOffset, glm::vec2 p) {
    const float x = p.x, y = p.y;
    // NaN would fail the inside test and spoil the angles. The -90 is the rotation that a point
    // straight above gets.
    if (std::isnan(x) || std::isnan(y)) return {0.0f, 0.0f, -90.0f};
    const float w = size.x * 0.5f, h = size.y * 0.5f;
    if (-h <= y && y <= h && -w <= x && x <= w) return glm::vec3(0.0f);
    // The lowered top must stay above the centre: a larger offset would
    // make the upper reference vector zero or turn it downward.
    float t = h - topOffset;
    const float minTop = std::fmax(std::fabs(h) * 1e-3f, 1e-4f);
    // Written as a negation so that a NaN offset is caught too. With h = 50, an offset of 60 gives
    // -10, which is raised to 0.05.
    if (!(t >= minTop)) t = minTop;
    const bool left = x < 0, upper = y >= 0;
    const glm::vec2 ref = upper ? glm::vec2(0, t) : glm::vec2(0, -h);
    const glm::vec2 corner(left ? -w : w, upper ? t : -h);
    // Both angles are measured from the vertical, up or down. Once theta reaches the corner's
    // angle kappa, the line leaves through a side, otherwise through the top or bottom. In a 200
    // by 100 rectangle kappa is about 63 degrees: p (50, 100) has a theta of about 27 and crosses
    // the top at x = 25.
    const float kappa = Angle(ref, corner);
    const float theta = Angle(ref, {x, y});
    const bool side = theta >= kappa;
    const float sideY = w * std::tan((90.0f - theta) * kDeg2Rad);
    const float tanT = std::tan(theta * kDeg2Rad);
    if (upper && left) return side ? glm::vec3(-w, sideY, theta - 90) : glm::vec3(-t * tanT, t, theta - 90);
    if (upper) return side ? glm::vec3(w, sideY, -theta - 90) : glm::vec3(t * tanT, t, -theta - 90);
    if (left) return side ? glm::vec3(-w, -sideY, 90 - theta) : glm::vec3(-h * tanT, -h, 90 - theta);
    return side ? glm::vec3(w, -sideY, theta - 270) : glm::vec3(h * tanT, -h, theta - 270);
}

glm::vec3 UILuaBridge::GetCrossInfoByWorldPosition(glm::vec2 size, float topOffset, glm::vec3 position) {
    const glm::vec3 p = GetLocalPositionInRectangleByWorldPosition(position);
    return CrossInfo(size, topOffset, {p.x, p.y});
}

namespace {

// Speed and time for a play forward or backward; answers the time left.
float PrepareState(engine::AnimationState& s, bool bReverse) {
    // A reverse play from time 0 starts at the clip's end, while one stopped midway runs back from
    // there. For a clip of length 1 at time 0.4, backward leaves 0.4 and forward 0.6.
    if (bReverse) {
        s.speed = -1;
        if (s.time == 0) s.time = s.length();
        return s.time;
    }
    s.speed = 1;
    return s.length() - s.time;
}

}  // namespace

float UILuaBridge::PlayAnimation(engine::Animation* anim, bool bReverse) {
    if (!anim || anim->IsDestroyed()) return 0;
    float best = 0;
    for (engine::AnimationState* s : anim->states()) {
        const float remaining = PrepareState(*s, bReverse);
        // States with another wrap mode are played but not counted. Once clips with 0.5 and 0.8
        // left give 0.8.
        const bool once = s->EffectiveWrap() == engine::WrapMode::Once;
        anim->Play(s->name());
        if (once && remaining > best) best = remaining;
    }
    return best;
}

float UILuaBridge::PlayAnimation(const std::string& name, bool bReverse) {
    auto* anim = gameObject() ? gameObject()->GetComponent<engine::Animation>() : nullptr;
    engine::AnimationState* s = anim ? anim->GetState(name) : nullptr;
    if (!s) return 0;
    const float remaining = PrepareState(*s, bReverse);
    anim->Play(name);
    // The wrap mode is not considered here. A time already past the clip's length would make the
    // remainder negative, hence the floor of 0.
    return std::max(remaining, 0.0f);
}

float UILuaBridge::PlayAnimations(const std::vector<engine::Component*>& anims, bool bReverse) {
    float best = 0;
    // The animations run side by side, so the longest counts, not the sum. Null entries and
    // components of other types are skipped.
    for (engine::Component* c : anims)
        if (auto* anim = dynamic_cast<engine::Animation*>(c)) best = std::max(best, PlayAnimation(anim, bReverse));
    return best;
}

void UILuaBridge::SampleAnimation(const std::string& name, float time) {
    auto* anim = gameObject() ? gameObject()->GetComponent<engine::Animation>() : nullptr;
    engine::AnimationState* s = anim ? anim->GetState(name) : nullptr;
    if (!s) return;
    // A time of exactly -1 stands for the end of the clip.
    anim->SampleState(name, time == -1.0f ? s->length() : time);
}

void UILuaBridge::OnValueChangle(engine::Slider* sider, onChangleValue lister) {
    if (!sider) return;
    const int id = sider->onValueChanged.AddListener([lister](float v) { lister(v); });
    // The id is the means of removing the listener later, and the Ref lets OnDestroy notice a
    // slider that died first.
    _sliderListeners.emplace_back(sider->RefAs<engine::Slider>(), id);
}

// Reaches changleLister alone; listeners added through OnValueChangle are called by their slider
// directly.
void UILuaBridge::SliderValueChange(float t) {
    if (changleLister) changleLister(t);
}

void UILuaBridge::OnPanelRecycled() {
    engine::GameObject* panel = gameObject();
    if (engine::World* world = panel ? panel->world() : nullptr) {
        world->DestroyImmediate(this);
        // A bridge that never woke (added to a hidden panel) is not told.
        OnDestroy();
    }
}

// Can run a second time when OnPanelRecycled calls it after the destruction, so what it releases
// is emptied as well. Sliders that outlive the bridge would otherwise keep calling into the
// script.
void UILuaBridge::OnDestroy() {
    for (auto& [slider, id] : _sliderListeners)
        if (slider) slider->onValueChanged.RemoveListener(id);
    _sliderListeners.clear();
    changleLister = {};
    LuaBridge::OnDestroy();
}
