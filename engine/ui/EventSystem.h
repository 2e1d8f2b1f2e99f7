#pragma once
// Turns pointers into events on user-interface objects. Each frame it reads
// the pointer source, hits the canvases at every pointer and sends: enter
// and exit as the object under a pointer changes; down on press (bubbling
// to the first handler), up and click on release (click only when released
// over the object that took the press and no drag began); initialise-
// potential-drag on press, begin-drag once the pointer has moved
// pixelDragThreshold pixels, drag, drop and end-drag; scroll. It also keeps
// the selected object. Only the current (first enabled) event system acts.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/ui/EventData.h"
#include "engine/ui/PointerSource.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class EventSystem : public UIBehaviour {
public:
    std::string_view typeName() const override { return "EventSystem"; }

    static EventSystem* current();

    int pixelDragThreshold = 10;
    double doubleClickTime = 0.3;

    EventSystem();
    // Default: the engine's input (InputPointerSource).
    void SetPointerSource(std::shared_ptr<IPointerSource> source);
    IPointerSource* pointerSource() const { return source_.get(); }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // One pass over the pointers (Update calls it on the current system).
    void Process();

    // Every hit at the point, topmost first.
    void RaycastAll(glm::vec2 screenPoint, std::vector<RaycastResult>& results);
    // Work a raycast filter asks for while a raycast runs (it may only
    // answer then): done once that raycast is over, before the pointer's
    // events are sent.
    static void CallAfterRaycast(std::function<void()> fn);
    bool IsPointerOverGameObject() const;
    bool IsPointerOverGameObject(int pointerId) const;
    // The state of a pointer being tracked, or none.
    PointerEventData* GetPointerEventData(int pointerId);

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* go);
    void SetSelectedGameObject(GameObject* go, BaseEventData& data);
    bool alreadySelecting() const { return selecting_; }

private:
    void ProcessPointer(const PointerInput& p);
    void Hits(glm::vec2 screenPoint, std::vector<RaycastResult>& results);
    void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter);
    void DeselectIfSelectionChanged(GameObject* currentOver, BaseEventData& data);

    std::shared_ptr<IPointerSource> source_;
    std::map<int, std::unique_ptr<PointerEventData>> pointers_;
    std::map<int, bool> down_;
    // Kept after a finger lifts, so a quick second tap counts as a double.
    struct LastClick { Ref<GameObject> press; double time = 0; int count = 0; };
    std::map<int, LastClick> lastClicks_;
    Ref<GameObject> selected_;
    bool selecting_ = false;
};

}  // namespace engine
