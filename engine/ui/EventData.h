#pragma once
// What pointer and selection events carry.
#include <glm/glm.hpp>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {

class Camera;
class EventSystem;
class GraphicRaycaster;

struct RaycastResult {
    Ref<GameObject> gameObject;
    Ref<GraphicRaycaster> module;
    float distance = 0.0f;
    int depth = 0;
    int sortingLayer = 0;
    int sortingOrder = 0;
    glm::vec3 worldPosition{0.0f};
    glm::vec3 worldNormal{0.0f};
    glm::vec2 screenPosition{0.0f};
    bool isValid() const { return gameObject.get() != nullptr; }
};

class BaseEventData {
public:
    explicit BaseEventData(EventSystem* system = nullptr) : eventSystem(system) {}
    virtual ~BaseEventData() = default;
    // A handler marks the event used so others may skip it.
    bool used() const { return used_; }
    void Use() { used_ = true; }
    void Reset() { used_ = false; }
    EventSystem* eventSystem;

private:
    bool used_ = false;
};

enum class InputButton { Left = 0, Right = 1, Middle = 2 };

class PointerEventData : public BaseEventData {
public:
    using BaseEventData::BaseEventData;

    int pointerId = 0;
    InputButton button = InputButton::Left;
    glm::vec2 position{0.0f};       // screen pixels, y up
    glm::vec2 delta{0.0f};          // since last frame
    glm::vec2 pressPosition{0.0f};
    glm::vec2 scrollDelta{0.0f};    // y > 0: away from the user
    double clickTime = 0.0;         // unscaled time of the last press
    int clickCount = 0;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    bool dragging = false;

    Ref<GameObject> pointerEnter;     // object the pointer is over
    Ref<GameObject> pointerPress;     // object that took the press
    Ref<GameObject> lastPress;        // the previous press (for double clicks)
    Ref<GameObject> rawPointerPress;  // object under the press, handler or not
    Ref<GameObject> pointerDrag;      // object receiving the drag
    Ref<GameObject> dragOrigin;       // object under the press that began the drag
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Ref<GameObject>> hovered;

    Camera* enterEventCamera() const;
    Camera* pressEventCamera() const;
    bool IsPointerMoving() const { return glm::dot(delta, delta) > 0.0f; }
    bool IsScrolling() const { return glm::dot(scrollDelta, scrollDelta) > 0.0f; }
    // Changing the pressed object remembers the previous one in lastPress.
    void SetPointerPress(GameObject* go) {
        if (pointerPress.get() == go) return;
        lastPress = pointerPress;
        pointerPress = go ? go->ref() : Ref<GameObject>();
    }
};

}  // namespace engine
