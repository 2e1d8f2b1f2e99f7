/*
 * Turns the pointers reported by a source into enter, exit, press, click, drag, drop and scroll
 * events on the objects they hit, and tracks one selected object. Enabled systems share one list,
 * and only the first live one processes input. Each frame Process lays out the canvases once, runs
 * ProcessPointer for each reported pointer, then releases pointers that vanished and finally
 * updates the selection. What a pointer pressed, drags and hovers is kept in its PointerEventData
 * between frames, so the order in which those fields are read and cleared matters.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/UIRenderer.h"

namespace engine {
namespace {

// Enabled systems in the order they were enabled, shared by all worlds. The front one is current.
std::vector<Ref<EventSystem>>& Systems() {
    static std::vector<Ref<EventSystem>> s;
    return s;
}

std::vector<std::function<void()>>& AfterRaycast() {
    static std::vector<std::function<void()>> q;
    return q;
}

// Each round takes the whole queue before calling it, so a callback may queue more without
// disturbing the loop. Those run in the next round of the same call, so a callback must not queue
// itself unconditionally.
void RunAfterRaycast() {
    auto& q = AfterRaycast();
    while (!q.empty()) {
        std::vector<std::function<void()>> now;
        now.swap(q);
        for (auto& fn : now) fn();
    }
}

double Now() { return Engine::HasCurrent() ? Engine::Current().time().unscaledTime : 0.0; }

// The nearest object that is at or above both, or null when they share no ancestor or either is
// null. If one lies above the other, that one is the result.
GameObject* FindCommonRoot(GameObject* a, GameObject* b) {
    if (!a || !b) return nullptr;
    std::set<GameObject*> chain;
    for (GameObject* g = a; g; g = g->parent()) chain.insert(g);
    for (GameObject* g = b; g; g = g->parent())
        if (chain.count(g)) return g;
    return nullptr;
}

// Begin and end of a drag also reach the objects between the one pressed
// and the drag target (a control on the content of a scroll view, an
// element a tutorial waits on), which the target alone would hide. Only
// those that do not drag themselves: they would have been the target.
template <class H>
void SendBelowDragTarget(PointerEventData& data, void (H::*fn)(PointerEventData&)) {
    GameObject* target = data.pointerDrag.get();
    GameObject* origin = data.dragOrigin.get();
    if (!target || !origin) return;
    // The target has to be a true ancestor of the pressed object. Otherwise no objects lie between
    // them, and the walk below would run up to the root.
    bool below = false;
    for (GameObject* g = origin->parent(); g; g = g->parent())
        if (g == target) below = true;
    if (!below) return;
    // Gathered as references before sending, because a handler may destroy or move objects on the
    // path.
    std::vector<Ref<GameObject>> path;
    for (GameObject* g = origin; g && g != target; g = g->parent())
        if (ExecuteEvents::CanHandle<H>(g) && !ExecuteEvents::CanHandle<IDragHandler>(g)) path.push_back(g->ref());
    for (auto& r : path)
        if (GameObject* g = r.get()) ExecuteEvents::Execute<H>(g, data, fn);
}

}  // namespace

Camera* PointerEventData::enterEventCamera() const {
    auto* m = pointerCurrentRaycast.module.get();
    return m ? m->eventCamera() : nullptr;
}

Camera* PointerEventData::pressEventCamera() const {
    auto* m = pointerPressRaycast.module.get();
    return m ? m->eventCamera() : nullptr;
}

EventSystem::EventSystem() : source_(std::make_shared<InputPointerSource>()) {}

EventSystem* EventSystem::current() {
    auto& s = Systems();
    // Drops systems destroyed since the last call, so the front entry is a live one.
    s.erase(std::remove_if(s.begin(), s.end(), [](const Ref<EventSystem>& r) { return !r; }), s.end());
    return s.empty() ? nullptr : s.front().get();
}

void EventSystem::SetPointerSource(std::shared_ptr<IPointerSource> source) {
    // Null brings back the default input source.
    source_ = source ? std::move(source) : std::make_shared<InputPointerSource>();
}

void EventSystem::OnEnable() {
    auto& s = Systems();
    // Enabling twice must not add a second entry; the system keeps its place in the order.
    for (auto& r : s)
        if (r.get() == this) return;
    s.push_back(RefAs<EventSystem>());
}

void EventSystem::OnDisable() {
    auto& s = Systems();
    s.erase(std::remove_if(s.begin(), s.end(), [this](const Ref<EventSystem>& r) { return !r || r.get() == this; }),
            s.end());
}

void EventSystem::Update() {
    // Several enabled systems would otherwise each deliver the same input.
    if (current() == this) Process();
}

void EventSystem::CallAfterRaycast(std::function<void()> fn) {
    if (fn) AfterRaycast().push_back(std::move(fn));
}

void EventSystem::RaycastAll(glm::vec2 sp, std::vector<RaycastResult>& results) {
    World* w = gameObject() ? gameObject()->world() : nullptr;
    if (!w) return;
    // Hits are tested against the rectangles, so these must be up to date first. Callbacks queued
    // during the hit test run once it is over.
    UIRenderer::UpdateCanvases(*w);
    Hits(sp, results);
    RunAfterRaycast();
}

// Without the layout pass: Process runs it once for all pointers.
void EventSystem::Hits(glm::vec2 sp, std::vector<RaycastResult>& results) {
    World* w = gameObject() ? gameObject()->world() : nullptr;
    if (w) RaycastBatches(UIRenderer::CollectBatches(*w), sp, results);
}

bool EventSystem::IsPointerOverGameObject() const {
    for (auto& [id, d] : pointers_)
        if (d->pointerEnter) return true;
    return false;
}

bool EventSystem::IsPointerOverGameObject(int id) const {
    auto it = pointers_.find(id);
    return it != pointers_.end() && it->second->pointerEnter;
}

PointerEventData* EventSystem::GetPointerEventData(int id) {
    auto it = pointers_.find(id);
    return it == pointers_.end() ? nullptr : it->second.get();
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    BaseEventData data(this);
    SetSelectedGameObject(go, data);
}

void EventSystem::SetSelectedGameObject(GameObject* go, BaseEventData& data) {
    // Requests made from inside a select or deselect handler are dropped, not postponed.
    if (selecting_) return;  // a select handler selecting again would recurse
    if (go == selected_.get()) return;
    selecting_ = true;
    // The old object is told while it is still the selected one; the new one is told after
    // selected_ has changed.
    ExecuteEvents::Execute<IDeselectHandler>(selected_.get(), data, &IDeselectHandler::OnDeselect);
    selected_ = go ? go->ref() : Ref<GameObject>();
    ExecuteEvents::Execute<ISelectHandler>(selected_.get(), data, &ISelectHandler::OnSelect);
    selecting_ = false;
}

void EventSystem::DeselectIfSelectionChanged(GameObject* currentOver, BaseEventData& data) {
    // Compares handlers, not the objects hit, so pressing a label inside the selected button keeps
    // the selection. Pressing empty space clears it. Selecting the new object is left to others,
    // such as its press handler.
    GameObject* handler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOver);
    if (handler != selected_.get()) SetSelectedGameObject(nullptr, data);
}

void EventSystem::HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter) {
    // Covers leaving everything and arriving from nothing, including when the object last entered
    // was destroyed. Whatever is still recorded as hovered gets its exit, from a copy so that
    // handlers can't upset the loop.
    if (!newEnter || !data.pointerEnter) {
        auto hovered = data.hovered;
        for (auto& h : hovered) ExecuteEvents::Execute<IPointerExitHandler>(h.get(), data, &IPointerExitHandler::OnPointerExit);
        data.hovered.clear();
        if (!newEnter) {
            data.pointerEnter = nullptr;
            return;
        }
    }
    if (data.pointerEnter.get() == newEnter) return;
    // Objects above both stay hovered and hear nothing. Moving from a label in row A to row B of
    // one list sends exit to the label and to A, then enter to B, and leaves the list alone.
    GameObject* common = FindCommonRoot(data.pointerEnter.get(), newEnter);
    if (GameObject* old = data.pointerEnter.get()) {
        for (GameObject* t = old; t && t != common; t = t->parent()) {
            ExecuteEvents::Execute<IPointerExitHandler>(t, data, &IPointerExitHandler::OnPointerExit);
            auto& hv = data.hovered;
            hv.erase(std::remove_if(hv.begin(), hv.end(), [t](const Ref<GameObject>& r) { return r.get() == t || !r; }), hv.end());
        }
    }
    data.pointerEnter = newEnter->ref();
    for (GameObject* t = newEnter; t && t != common; t = t->parent()) {
        ExecuteEvents::Execute<IPointerEnterHandler>(t, data, &IPointerEnterHandler::OnPointerEnter);
        data.hovered.push_back(t->ref());
    }
}

void EventSystem::ProcessPointer(const PointerInput& p) {
    auto& slot = pointers_[p.id];
    const bool fresh = !slot;
    if (fresh) {
        slot = std::make_unique<PointerEventData>(this);
        slot->pointerId = p.id;
        slot->position = p.position;
        // A finger's data is discarded when it lifts, so its last click is restored here;
        // otherwise a double tap would count as two single ones.
        if (auto it = lastClicks_.find(p.id); it != lastClicks_.end()) {
            slot->lastPress = it->second.press;
            slot->clickTime = it->second.time;
            slot->clickCount = it->second.count;
        }
    }
    PointerEventData& data = *slot;
    // The data object is reused every frame, so a used mark from the last frame has to go.
    data.Reset();
    data.delta = p.position - data.position;
    data.position = p.position;
    data.scrollDelta = p.scrollDelta;
    data.button = InputButton::Left;

    std::vector<RaycastResult> hits;
    Hits(p.position, hits);
    RunAfterRaycast();
    data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    GameObject* over = data.pointerCurrentRaycast.gameObject.get();

    // Press and release are edges between the last frame's state and this one's, so a held button
    // triggers neither.
    const bool wasDown = down_[p.id];
    const bool pressed = p.down && !wasDown;
    const bool released = !p.down && wasDown;
    down_[p.id] = p.down;

    if (pressed) {
        data.eligibleForClick = true;
        // The jump to the pressed position is not movement and must not start a drag in this same
        // frame.
        data.delta = {0, 0};
        data.dragging = false;
        data.useDragThreshold = true;
        data.pressPosition = data.position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        DeselectIfSelectionChanged(over, data);
        if (data.pointerEnter.get() != over) HandlePointerExitAndEnter(data, over);
        GameObject* newPressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, data, &IPointerDownHandler::OnPointerDown);
        // With no press handler, the object that would take the click counts as pressed, so that
        // the release can be matched to it.
        if (!newPressed) newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        const double now = Now();
        // Must precede SetPointerPress, which overwrites lastPress. The time runs from the
        // previous press: with a limit of 0.3, presses on one object at 1.0, 1.2 and 1.6 seconds
        // count 1, 2 and 1.
        if (newPressed && newPressed == data.lastPress.get() && now - data.clickTime < doubleClickTime) ++data.clickCount;
        else data.clickCount = 1;
        data.clickTime = now;
        data.SetPointerPress(newPressed);
        data.rawPointerPress = over ? over->ref() : Ref<GameObject>();
        GameObject* drag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
        // Something that only wants to know where drags begin and end (a
        // tutorial's drag step) gets its drags too when nothing drags.
        if (!drag) drag = ExecuteEvents::GetEventHandler<IBeginDragHandler>(over);
        if (!drag) drag = ExecuteEvents::GetEventHandler<IEndDragHandler>(over);
        data.pointerDrag = drag ? drag->ref() : Ref<GameObject>();
        data.dragOrigin = over ? over->ref() : Ref<GameObject>();
        // Sent at the press, before any movement. A handler may clear useDragThreshold here to
        // have the drag begin with the first motion.
        if (drag)
            ExecuteEvents::Execute<IInitializePotentialDragHandler>(drag, data, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
    }

    if (released) {
        ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress.get(), data, &IPointerUpHandler::OnPointerUp);
        GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        // A click needs press and release to lead to the same handler, so sliding from a button's
        // label to its background still clicks. A drop is tried only when there was no click.
        if (data.pointerPress && data.pointerPress.get() == clickHandler && data.eligibleForClick)
            ExecuteEvents::Execute<IPointerClickHandler>(data.pointerPress.get(), data, &IPointerClickHandler::OnPointerClick);
        else if (data.pointerDrag && data.dragging)
            ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, data, &IDropHandler::OnDrop);
        data.eligibleForClick = false;
        // This also moves the pressed object into lastPress, where the next press looks for a
        // double click.
        data.SetPointerPress(nullptr);
        data.rawPointerPress = nullptr;
        // The drag ends after the drop was delivered, and pointerDrag and dragOrigin are cleared
        // only afterwards because both sends read them.
        if (data.pointerDrag && data.dragging) {
            ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag.get(), data, &IEndDragHandler::OnEndDrag);
            SendBelowDragTarget<IEndDragHandler>(data, &IEndDragHandler::OnEndDrag);
        }
        data.dragging = false;
        data.pointerDrag = nullptr;
        data.dragOrigin = nullptr;
        // A finger that lifts leaves what it was over; a mouse stays.
        HandlePointerExitAndEnter(data, p.hovers ? over : nullptr);
    }

    if (!released) {
        if (p.down || p.hovers) HandlePointerExitAndEnter(data, over);
        if (data.pointerDrag && data.IsPointerMoving()) {
            GameObject* drag = data.pointerDrag.get();
            if (!data.dragging) {
                const glm::vec2 moved = data.position - data.pressPosition;
                const float t = static_cast<float>(pixelDragThreshold);
                // Compares squares to avoid a root: with a threshold of 10, a move of (6, 8) gives
                // 100 against 100 and starts the drag.
                if (!data.useDragThreshold || glm::dot(moved, moved) >= t * t) {
                    ExecuteEvents::Execute<IBeginDragHandler>(drag, data, &IBeginDragHandler::OnBeginDrag);
                    SendBelowDragTarget<IBeginDragHandler>(data, &IBeginDragHandler::OnBeginDrag);
                    data.dragging = true;
                }
            }
            // Checked again because a begin handler may have destroyed or cleared the drag target.
            if (data.dragging && data.pointerDrag) {
                // When something other than the pressed object drags, as with a button inside a
                // scroll view, the pressed one gets its up event now and loses the click. An
                // object that drags itself keeps both for the release.
                if (data.pointerPress.get() != data.pointerDrag.get()) {
                    ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress.get(), data, &IPointerUpHandler::OnPointerUp);
                    data.eligibleForClick = false;
                    data.SetPointerPress(nullptr);
                    data.rawPointerPress = nullptr;
                }
                ExecuteEvents::Execute<IDragHandler>(data.pointerDrag.get(), data, &IDragHandler::OnDrag);
            }
        }
    }

    if (data.IsScrolling()) {
        GameObject* target = ExecuteEvents::GetEventHandler<IScrollHandler>(over);
        ExecuteEvents::Execute<IScrollHandler>(target, data, &IScrollHandler::OnScroll);
    }
}

void EventSystem::Process() {
    std::vector<PointerInput> list;
    if (source_) source_->GetPointers(list);
    // Pointers known from earlier frames count too: one that has just vanished still needs a hit
    // test for its release.
    if (!list.empty() || !pointers_.empty())
        if (World* w = gameObject()->world()) UIRenderer::UpdateCanvases(*w);
    std::set<int> seen;
    for (const auto& p : list) {
        seen.insert(p.id);
        ProcessPointer(p);
    }
    // Pointers that went away are released where they were last seen.
    std::vector<int> gone;
    // Ids are collected first, since erasing while iterating would invalidate the loop.
    for (auto& [id, data] : pointers_)
        if (!seen.count(id)) gone.push_back(id);
    for (int id : gone) {
        PointerInput p;
        p.id = id;
        p.position = pointers_[id]->position;
        p.down = false;
        // A pointer still held gets a full release, with its up, click or drop and end of drag.
        // One that was not held only leaves what it hovered.
        if (down_[id]) ProcessPointer(p);
        else HandlePointerExitAndEnter(*pointers_[id], nullptr);
        auto& d = *pointers_[id];
        // Saved after the release, when lastPress holds the object just let go, and before the
        // data is erased.
        lastClicks_[id] = {d.lastPress, d.clickTime, d.clickCount};
        pointers_.erase(id);
        down_.erase(id);
    }
    // Runs each frame after the pointers, so the event goes to the selection they left behind.
    if (GameObject* sel = selected_.get()) {
        BaseEventData data(this);
        ExecuteEvents::Execute<IUpdateSelectedHandler>(sel, data, &IUpdateSelectedHandler::OnUpdateSelected);
    }
}

}  // namespace engine
