#pragma once
// Hands each gesture report of the recogniser to the registered touch
// listeners, highest priority first (later registrations first among equal
// priorities), until one consumes it.
//
// The order is the pair (priority, sublevel) compared as a pair, largest
// first: the same order as a key priority x 100000 + sublevel in wide
// arithmetic, without its limits (it stays right past 100,000
// registrations and for priorities near the int range). So a scene's camera
// control (199999) is served before its scene (2000).
//
// Reports are walked over a snapshot of the list: a listener may add or
// remove listeners (or switch scenes) while a report runs. A listener
// removed or destroyed since the walk began is skipped; one added meanwhile
// first sees the next report. Destroyed listeners' entries are dropped
// whenever the list changes.
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/TouchGestures.h"
#include "host/base/StageAllSceneSingletonVisible.h"
#include "host/input/TouchListener.h"

class TouchDispatcher : public VeltoEngine::StageAllSceneSingletonVisible<TouchDispatcher> {
public:
    struct OrderT {
        int priority = 0;
        int sublevel = 0;
    };
    using Entry = std::pair<engine::Ref<TouchListener>, OrderT>;

    void AddTouchListener(TouchListener* touchListener, int priority);
    void RemoveTouchListener(TouchListener* touchListener);
    float LastTouchEventTime() const { return _LastTouchEventTime; }
    void SetLastTouchEventTime(float t) { _LastTouchEventTime = t; }

    const std::vector<Entry>& touchListeners() const { return _touchListeners; }
    int currentSubLevel() const { return _CurrentSubLevel; }

    // One report of a gesture event (what the recogniser's events call).
    void Dispatch(engine::GestureEvent e, const engine::Gesture& g);

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    // The recogniser it subscribes to (the shared one unless a test sets another).
    void SetGestures(engine::TouchGestures* gestures);

private:
    void Subscribe();
    void Unsubscribe();

    std::vector<Entry> _touchListeners;
    int _CurrentSubLevel = 0;
    float _LastTouchEventTime = 0.0f;
    engine::TouchGestures* gestures_ = nullptr;
    std::vector<int> subscriptions_;
};
