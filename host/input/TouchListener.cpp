/*
 * Turns a gesture event value into a call of the matching virtual handler and passes its answer
 * back, so the dispatcher needs only one entry point.
 */
#include "host/input/TouchListener.h"

bool TouchListener::Handle(engine::GestureEvent e, const Gesture& g) {
    using E = engine::GestureEvent;
    switch (e) {
        case E::TouchStart: return On_TouchStart(g);
        case E::TouchDown: return On_TouchDown(g);
        case E::TouchUp: return On_TouchUp(g);
        case E::SimpleTap: return On_SimpleTap(g);
        case E::LongTapStart: return On_LongTapStart(g);
        case E::LongTapEnd: return On_LongTapEnd(g);
        case E::SwipeStart: return On_SwipeStart(g);
        case E::Swipe: return On_Swipe(g);
        case E::SwipeEnd: return On_SwipeEnd(g);
        case E::Twist: return On_Twist(g);
        case E::Pinch: return On_Pinch(g);
        case E::PinchEnd: return On_PinchEnd(g);
    }
    // Reached only by a value outside the cases above; it counts as not consumed, so the next
    // listener is asked.
    return false;
}
