/*
 * Passes gesture reports from a recogniser to a sorted list of touch listeners. Enabling
 * subscribes one callback per gesture event; each callback calls Dispatch, which asks the
 * listeners in list order until one answers true. Adding and removing change only the list, so
 * listeners stay registered while the dispatcher is disabled. Subscription ids belong to the
 * recogniser that issued them, so they are given back before another one is set.
 */
#include "host/input/TouchDispatcher.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace {

float PhysicsTime() { return engine::Engine::HasCurrent() ? float(engine::Time().fixedTime) : 0.0f; }

}  // namespace

void TouchDispatcher::AddTouchListener(TouchListener* touchListener, int priority) {
    if (!touchListener || touchListener->IsDestroyed()) return;
    std::erase_if(_touchListeners, [](const Entry& e) { return !e.first; });
    for (auto it = _touchListeners.rbegin(); it != _touchListeners.rend(); ++it)
        if (it->first.get() == touchListener) return;  // the first registration stays
    // Removal does not lower the counter, so a listener removed and added again gets a new number.
    // On a fresh dispatcher, priorities 5, 9, 5 added in that order get sublevels 1, 2, 3, and the
    // list is sorted to 9/2, 5/3, 5/1.
    ++_CurrentSubLevel;
    _touchListeners.emplace_back(touchListener->RefAs<TouchListener>(), OrderT{priority, _CurrentSubLevel});
    std::sort(_touchListeners.begin(), _touchListeners.end(), [](const Entry& a, const Entry& b) {
        if (a.second.priority != b.second.priority) return a.second.priority > b.second.priority;
        return a.second.sublevel > b.second.sublevel;
    });
}

void TouchDispatcher::RemoveTouchListener(TouchListener* touchListener) {
    if (!touchListener) return;
    auto it = std::find_if(_touchListeners.begin(), _touchListeners.end(),
                           [touchListener](const Entry& e) { return e.first.get() == touchListener; });
    if (it != _touchListeners.end()) _touchListeners.erase(it);
    std::erase_if(_touchListeners, [](const Entry& e) { return !e.first; });
}

void TouchDispatcher::Dispatch(engine::GestureEvent e, const engine::Gesture& g) {
    // A registration is known by its sublevel, which no other one shares.
    const std::vector<Entry> walk = _touchListeners;
    for (const Entry& entry : walk) {
        TouchListener* listener = entry.first.get();
        if (!listener) continue;
        const int sub = entry.second.sublevel;
        // Matching the sublevel and not the pointer also skips a listener that was removed and
        // added again during this walk: its new entry waits for the next report.
        const bool still = std::any_of(_touchListeners.begin(), _touchListeners.end(),
                                       [sub](const Entry& x) { return x.second.sublevel == sub; });
        if (!still) continue;
        if (listener->Handle(e, g)) break;
    }
    _LastTouchEventTime = PhysicsTime();
}

void TouchDispatcher::SetGestures(engine::TouchGestures* gestures) {
    Unsubscribe();
    gestures_ = gestures;
    if (isActiveAndEnabled()) Subscribe();
}

void TouchDispatcher::Subscribe() {
    // Both OnEnable and SetGestures lead here; without this check a second call would deliver each
    // report twice.
    if (!subscriptions_.empty()) return;
    engine::TouchGestures& g = gestures_ ? *gestures_ : engine::TouchGestures::Shared();
    for (int i = 0; i < engine::kGestureEventCount; ++i) {
        const auto e = engine::GestureEvent(i);
        // The callback holds a reference it must resolve, so a report that comes after the
        // dispatcher is gone does nothing.
        auto self = RefAs<TouchDispatcher>();
        subscriptions_.push_back(g.Subscribe(e, [self, e](const engine::Gesture& gesture) {
            if (TouchDispatcher* d = self.get()) d->Dispatch(e, gesture);
        }));
    }
}

void TouchDispatcher::Unsubscribe() {
    engine::TouchGestures& g = gestures_ ? *gestures_ : engine::TouchGestures::Shared();
    for (int id : subscriptions_) g.Unsubscribe(id);
    subscriptions_.clear();
}

void TouchDispatcher::OnEnable() { Subscribe(); }
void TouchDispatcher::OnDisable() { Unsubscribe(); }

void TouchDispatcher::Start() {
    StageAllSceneSingletonVisible<TouchDispatcher>::Start();
    _LastTouchEventTime = PhysicsTime();
}
