#pragma once
// A component that takes gestures from the touch dispatcher. Each handler
// answers whether it consumed the report: true keeps it from the listeners
// after this one. The base answers false to everything.
#include "engine/core/Component.h"
#include "engine/input/TouchGestures.h"

using Gesture = engine::Gesture;  // the gesture record

class TouchListener : public engine::Component {
public:
    virtual bool On_TouchStart(const Gesture&) { return false; }
    virtual bool On_TouchDown(const Gesture&) { return false; }
    virtual bool On_TouchUp(const Gesture&) { return false; }
    virtual bool On_SimpleTap(const Gesture&) { return false; }
    virtual bool On_LongTapStart(const Gesture&) { return false; }
    virtual bool On_LongTapEnd(const Gesture&) { return false; }
    virtual bool On_SwipeStart(const Gesture&) { return false; }
    virtual bool On_Swipe(const Gesture&) { return false; }
    virtual bool On_SwipeEnd(const Gesture&) { return false; }
    virtual bool On_Twist(const Gesture&) { return false; }
    virtual bool On_Pinch(const Gesture&) { return false; }
    virtual bool On_PinchEnd(const Gesture&) { return false; }

    // The handler for an event.
    bool Handle(engine::GestureEvent e, const Gesture& g);
};
