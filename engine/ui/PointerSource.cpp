/*
 * Supplies pointer states either from the engine's input or from calls made by hand. Both sources
 * append to the caller's list without clearing it. The manual source keeps its pointers by id
 * between reads, so a press lasts until it is released or removed.
 */
#include "engine/ui/PointerSource.h"

#include "engine/input/Input.h"

namespace engine {

void InputPointerSource::GetPointers(std::vector<PointerInput>& out) {
    bool mouseListed = false;
    for (const auto& t : Input::touches()) {
        PointerInput p;
        p.id = t.fingerId;
        p.position = t.position;
        // A touch that has ended is still listed, but as not down, so the release can be noticed.
        p.down = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
        // Finger 0 is the mouse: with hovering on, it stays after release.
        p.hovers = mouseHover_ && t.fingerId == 0;
        mouseListed = mouseListed || t.fingerId == 0;
        out.push_back(p);
    }
    // Adds the mouse when no touch stands for it, so hovering works with no button held and finger
    // 0 is not listed twice.
    if (mouseHover_ && !mouseListed) {
        PointerInput p;
        p.id = 0;
        p.position = Input::mousePosition();
        p.hovers = true;
        out.push_back(p);
    }
}

void ManualPointerSource::Press(int id, glm::vec2 position) {
    // Creates the pointer if the id is new; an existing one keeps its hover state.
    auto& p = pointers_[id];
    p.id = id;
    p.position = position;
    p.down = true;
}

void ManualPointerSource::Move(int id, glm::vec2 position) {
    auto it = pointers_.find(id);
    // Unknown ids are ignored, so moving does not create a pointer.
    if (it != pointers_.end()) it->second.position = position;
}

void ManualPointerSource::Release(int id) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    // A hovering pointer outlives the release, like a mouse; others vanish, like a lifted finger.
    if (it->second.hovers) it->second.down = false;
    else pointers_.erase(it);
}

void ManualPointerSource::Hover(int id, glm::vec2 position) {
    auto& p = pointers_[id];
    p.id = id;
    p.position = position;
    p.hovers = true;
}

void ManualPointerSource::Remove(int id) { pointers_.erase(id); }

void ManualPointerSource::Scroll(int id, glm::vec2 position, glm::vec2 delta) {
    auto& p = pointers_[id];
    p.id = id;
    p.position = position;
    p.hovers = true;
    // Adds up between reads: two scrolls of 1 are reported as 2.
    p.scrollDelta += delta;
}

void ManualPointerSource::GetPointers(std::vector<PointerInput>& out) {
    for (auto& [id, p] : pointers_) {
        out.push_back(p);
        // Cleared once handed out, so the same scroll is not reported twice.
        p.scrollDelta = {0, 0};
    }
}

}  // namespace engine
