#pragma once
// The bridge on a panel's root object: the panel's life signals reach Lua
// through "UILuaBridgeInvoke"(bridge, event, values...), and Lua finds the
// panel's controls by path, swaps button sprites, converts positions
// between world, screen and panel space, places edge indicators and
// listens to sliders.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Delegate.h"
#include "host/resources/IRecycle.h"
#include "host/script/LuaBridge.h"
#include "host/script/ScriptFunction.h"

namespace engine {
class Animation;
class Button;
class Camera;
class Canvas;
class RectTransform;
class Slider;
class Transform;
}  // namespace engine

using onChangleValue = engine::Delegate<float>;

extern const ScriptFunction kUILuaBridgeInvoke;

class UILuaBridge : public LuaBridge, public IPanelRecycled {
public:
    // Registers the methods templates and clips call by name:
    // "SliderValueChange" (a slider's value) and "OnAnimationEvent" (the
    // event's parameter).
    UILuaBridge();

    // The slider listener SliderValueChange calls; none by default.
    onChangleValue changleLister;

    // The control kinds GetMainComponent recognises, in priority order; a
    // component matches only its own kind, never a kind it derives from.
    static const std::vector<std::string>& _ctrlNames();

    // The main control of the child at `namePath` (children joined by
    // slashes): the first kind of _ctrlNames present on it, else its
    // transform; none (logged) when there is no such child.
    engine::Component* GetMainComponent(std::string_view namePath);

    // "UILuaBridgeInvoke"(this bridge, name, up to 8 values).
    template <class... A>
        requires(sizeof...(A) <= 8)
    void Invoke(std::string_view name, A&&... values) {
        kUILuaBridgeInvoke(this, name, std::forward<A>(values)...);
    }
    void close() { Invoke("close"); }
    void OnAnimationEvent(const std::string& name) { Invoke("OnAnimationEvent", name); }

    // The button's pressed and disabled sprites from paths (none or empty:
    // none); the highlighted sprite always ends as none.
    void SetBtnSpriteState(engine::Button* btn, const std::string& hightIcon, const std::string& pressIcon,
                           const std::string& disabledIcon);

    // A scene object's position in a rectangle (none: the bridge's own).
    glm::vec2 GetLocalPositionInRectangle(engine::GameObject* subObj, engine::Transform* parentTran);
    // A screen point into a rectangle: a world point on its plane through
    // the canvas camera, or for an overlay canvas its local point (z 0).
    glm::vec3 GetLocalPositionInRectangle(engine::Transform* parentTran, glm::vec3 screenPoint);
    // A screen point into a rectangle's local space, through the canvas
    // camera whatever the render mode.
    glm::vec2 GetLocalPositionInRectangle(glm::vec3 screenPoint, engine::Transform* parentTran);
    // The world point in front of the main camera under a UI element.
    glm::vec3 GetWorldPosition(engine::Transform* trans);
    // A world point projected into the bridge's rectangle; zero without a camera.
    glm::vec3 GetLocalPositionInRectangleByWorldPosition(glm::vec3 position);
    // Where an indicator for an off-panel target sits on a frame of `size`
    // centred on the panel: (x, y, rotation in degrees); zero inside.
    glm::vec3 GetCrossInfoByWorldPosition(glm::vec2 size, float topOffset, glm::vec3 position);
    // The edge placement for a point already in panel space.
    static glm::vec3 CrossInfo(glm::vec2 size, float topOffset, glm::vec2 point);

    // Plays every state of `anim` forward or backward (from its end when it
    // is at its start); the longest time left among the states that play
    // once, 0 when none does.
    float PlayAnimation(engine::Animation* anim, bool bReverse = false);
    // One state of the animation component on the bridge's own object; the
    // time it has left whatever its wrap mode, 0 without it.
    float PlayAnimation(const std::string& name, bool bReverse);
    // PlayAnimation on each animation component of the list (other entries
    // count as none); the longest result, 0 for none.
    float PlayAnimations(const std::vector<engine::Component*>& anims, bool bReverse = false);
    // Poses the bridge's object at `time` of the state's clip without
    // playing it; -1 is the clip's end.
    void SampleAnimation(const std::string& name, float time);

    // Adds a value-changed listener to the slider; removed with the bridge.
    void OnValueChangle(engine::Slider* sider, onChangleValue lister);
    // The target of a slider event wired in the panel's template.
    void SliderValueChange(float t);

    void LuaUpdate() override { Invoke("Update"); }
    void LuaFixedUpdate() override { Invoke("FixedUpdate"); }
    void LuaUpdatePerSecond() override { Invoke("UpdatePerSecond"); }
    void OnDestroy() override;
    // A pooled panel's return removes its bridge at once (its delayed calls
    // and Lua references go with it): the script attaches a fresh one.
    void OnPanelRecycled() override;

private:
    // The canvas the conversions go through: the one on the panel, else
    // the nearest above it; none when there is none.
    engine::Canvas* PanelCanvas() const;
    static engine::Camera* CameraOf(const engine::Canvas* c);
    static bool IsOverlay(const engine::Canvas* c);
    engine::RectTransform* TargetRect(engine::Transform* t) const;

    std::vector<std::pair<engine::Ref<engine::Slider>, int>> _sliderListeners;
};
