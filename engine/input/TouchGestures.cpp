/*
 * Turns the touches and mouse state that Input holds for the current frame into gesture events for
 * subscribers. Process does one pass: it registers new fingers, advances the one-finger or the
 * two-finger gesture, serves leftover fingers, forgets lifted ones and ends with the mouse. At
 * most one of single_ and pair_ is active, and both refer by id to fingers_, whose entries keep
 * the position of the previous pass. Events go out synchronously through Raise, so handlers run in
 * the middle of a pass. Process has to run each frame, because a finger is picked up only while
 * its phase is Began.
 */
#include "engine/input/TouchGestures.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

// The direction from a to b in degrees, counter-clockwise from the positive x axis. It jumps by
// 360 where it passes 180, so two results are compared through Turn and not by plain subtraction.
float Angle(glm::vec2 a, glm::vec2 b) {
    const glm::vec2 d = b - a;
    return std::atan2(d.y, d.x) * 57.29577951308232f;
}

// The turn from `from` to `to`, in (-180, 180].
float Turn(float from, float to) {
    // fmod keeps the sign of the difference, so one correction by 360 is enough. From 170 to -170
    // the difference is -340, which becomes a turn of 20.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

float Distance(glm::vec2 a, glm::vec2 b) {
    const glm::vec2 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

const Touch* TouchOf(int id) {
    for (const auto& t : Input::touches())
        if (t.fingerId == id) return &t;
    return nullptr;
}

bool Lifted(const Touch* t) { return !t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled; }

}  // namespace

const char* GestureEventName(GestureEvent e) {
    static const char* names[kGestureEventCount] = {
        "On_TouchStart", "On_TouchDown", "On_TouchUp",    "On_SimpleTap", "On_LongTapStart", "On_LongTapEnd",
        "On_SwipeStart", "On_Swipe",     "On_SwipeEnd",   "On_Twist",     "On_Pinch",        "On_PinchEnd"};
    const int i = static_cast<int>(e);
    return i >= 0 && i < kGestureEventCount ? names[i] : "";
}

TouchGestures& TouchGestures::Shared() {
    static TouchGestures g;
    return g;
}

int TouchGestures::Subscribe(GestureEvent e, Handler h) {
    const int id = nextId_++;
    subs_.push_back({id, e, std::move(h)});
    return id;
}

void TouchGestures::Unsubscribe(int id) {
    std::erase_if(subs_, [id](const Sub& s) { return s.id == id; });
}

size_t TouchGestures::subscriberCount(GestureEvent e) const {
    return static_cast<size_t>(std::count_if(subs_.begin(), subs_.end(), [e](const Sub& s) { return s.e == e; }));
}

void TouchGestures::Raise(GestureEvent e, Gesture g) {
    g.type = e;
    // Walk a copy of the ids: a handler may subscribe or unsubscribe.
    std::vector<int> ids;
    for (const auto& s : subs_)
        if (s.e == e) ids.push_back(s.id);
    for (int id : ids) {
        // Gone since the walk began: skipped.
        auto it = std::find_if(subs_.begin(), subs_.end(), [id](const Sub& s) { return s.id == id; });
        if (it == subs_.end()) continue;
        Handler h = it->h;  // the handler may unsubscribe itself while it runs
        h(g);
    }
}

TouchGestures::Finger* TouchGestures::Find(int id) {
    for (auto& f : fingers_)
        if (f.id == id) return &f;
    return nullptr;
}

Gesture TouchGestures::Record(const Finger& f, glm::vec2 pos, double now) const {
    Gesture g;
    g.fingerIndex = f.id;
    g.touchCount = 1;
    g.position = pos;
    g.startPosition = f.start;
    g.actionTime = now - f.startTime;
    g.isOverGui = f.overGui;
    g.pickedObject = f.picked;
    return g;
}

// Raises no end events for a gesture that is under way. rightLast_ can keep its old value, because
// with rightHeld_ false the next held frame writes it before reading it.
void TouchGestures::Reset() {
    fingers_.clear();
    single_ = {};
    pair_ = {};
    spent_.clear();
    wheelLast_ = -1.0;
    wheelPinching_ = false;
    rightHeld_ = false;
}

// lifted is false when a second finger takes over: a swipe or long tap is closed, but neither a
// tap nor a touch up follows. The tap is raised only if the gesture became neither swipe nor long
// tap.
void TouchGestures::EndSingle(double now, bool lifted) {
    if (!single_.active) return;
    Finger* f = Find(single_.finger);
    single_.active = false;
    if (!f) return;
    Gesture g = Record(*f, f->last, now);
    g.deltaTime = now - single_.lastReport;
    if (single_.swiping) Raise(GestureEvent::SwipeEnd, g);
    if (single_.longTap) Raise(GestureEvent::LongTapEnd, g);
    if (lifted && !single_.swiping && !single_.longTap) Raise(GestureEvent::SimpleTap, g);
    if (lifted) Raise(GestureEvent::TouchUp, g);
}

// pair_.a and pair_.b keep their values after this, and Process reads them to find a finger that
// is still down. A twist has no end event, so a pair that only twisted closes with touch up alone.
void TouchGestures::EndPair(double now, glm::vec2 mid) {
    if (!pair_.active) return;
    pair_.active = false;
    Gesture g;
    g.fingerIndex = pair_.a;
    g.touchCount = 2;
    g.position = mid;
    g.startPosition = pair_.startMid;
    g.actionTime = now - pair_.startTime;
    g.deltaTime = now - pair_.lastReport;
    if (const Finger* f = Find(pair_.a)) g.pickedObject = f->picked;
    if (pair_.pinching) Raise(GestureEvent::PinchEnd, g);
    if (pair_.swiping) Raise(GestureEvent::SwipeEnd, g);
    Raise(GestureEvent::TouchUp, g);
}

void TouchGestures::Process(double now) {
    // New fingers, in the order they began.
    for (const auto& t : Input::touches()) {
        // Find guards against a second pass in the same frame, when the phase is still Began but
        // the finger is already registered.
        if (t.phase != TouchPhase::Began || Find(t.fingerId)) continue;
        Finger f;
        f.id = t.fingerId;
        f.start = f.last = t.position;
        f.startTime = now;
        if (uiHit) {
            if (GameObject* hit = uiHit(t.position)) {
                f.overGui = true;
                f.picked = hit->ref();
            }
        }
        if (!f.picked && scenePick) {
            if (GameObject* hit = scenePick(t.position)) f.picked = hit->ref();
        }
        f.accepted = !f.overGui || settings.gesturesOverUI;
        // Rejected fingers are stored too; they stay out of gestures because their ids never reach
        // single_, pair_ or spent_.
        fingers_.push_back(f);
        if (!f.accepted) continue;

        // This choice is made once, in the pass where the finger begins. A finger that comes down
        // while a spent one is held therefore stays ignored after the spent one lifts.
        if (!single_.active && !pair_.active && spent_.empty()) {
            single_ = {};
            single_.active = true;
            single_.finger = f.id;
            single_.lastReport = now;
            Raise(GestureEvent::TouchStart, Record(f, f.start, now));
        } else if (single_.active && !pair_.active) {
            // The second finger: the one-finger gesture gives way to a pair.
            const int first = single_.finger;
            EndSingle(now, false);
            // If the first finger came down in an earlier pass, its last still holds the previous
            // position here, so what it moved in this frame counts as movement of the new pair.
            const Finger* a = Find(first);
            const Finger* b = Find(f.id);
            pair_ = {};
            pair_.active = true;
            pair_.a = first;
            pair_.b = f.id;
            pair_.startDistance = pair_.lastDistance = Distance(a->last, b->last);
            pair_.startAngle = pair_.lastAngle = Angle(a->last, b->last);
            pair_.startMid = pair_.lastMid = (a->last + b->last) * 0.5f;
            pair_.startTime = pair_.lastReport = now;
            Gesture g = Record(*a, pair_.startMid, now);
            g.touchCount = 2;
            g.startPosition = pair_.startMid;
            g.actionTime = 0.0;
            Raise(GestureEvent::TouchStart, g);
        }
        // A third finger, or one beside a spent finger, is not followed.
    }

    // The one-finger gesture.
    if (single_.active) {
        Finger* f = Find(single_.finger);
        const Touch* t = TouchOf(single_.finger);
        if (f && t) {
            const glm::vec2 delta = t->position - f->last;
            f->last = t->position;
            Gesture g = Record(*f, t->position, now);
            g.deltaPosition = delta;
            g.deltaTime = now - single_.lastReport;
            // The last movement counts too when the finger lifts with it.
            const bool lifted = Lifted(t);
            if (!lifted) Raise(GestureEvent::TouchDown, g);
            // The test uses the distance from the start, not the path length. With a threshold of
            // 10, a finger going from x = 100 to 104 reports no swipe, and at 112 it raises swipe
            // start and swipe, both with a delta of 12. Once a long tap has begun, no swipe can
            // start.
            if (!single_.swiping && !single_.longTap && Distance(f->start, t->position) >= settings.swipeThreshold) {
                single_.swiping = true;
                g.deltaPosition = t->position - f->start;  // the first swipe carries the whole way
                Raise(GestureEvent::SwipeStart, g);
                Raise(GestureEvent::Swipe, g);
            } else if (single_.swiping && (delta.x != 0.0f || delta.y != 0.0f)) {
                Raise(GestureEvent::Swipe, g);
            } else if (!lifted && !single_.swiping && !single_.longTap && now - f->startTime >= settings.longTapTime) {
                single_.longTap = true;
                Raise(GestureEvent::LongTapStart, g);
            }
            single_.lastReport = now;
            if (lifted) EndSingle(now, true);
        } else {
            single_.active = false;
        }
    }

    // The two-finger gesture.
    if (pair_.active) {
        Finger* fa = Find(pair_.a);
        Finger* fb = Find(pair_.b);
        const Touch* ta = TouchOf(pair_.a);
        const Touch* tb = TouchOf(pair_.b);
        if (fa && fb && ta && tb) {
            fa->last = ta->position;
            fb->last = tb->position;
            const glm::vec2 mid = (ta->position + tb->position) * 0.5f;
            Gesture g = Record(*fa, mid, now);
            g.touchCount = 2;
            g.startPosition = pair_.startMid;
            g.actionTime = now - pair_.startTime;
            g.deltaTime = now - pair_.lastReport;
            g.deltaPosition = mid - pair_.lastMid;
            const bool lifted = Lifted(ta) || Lifted(tb);
            if (!lifted) Raise(GestureEvent::TouchDown, g);
            // The last movement counts too when a finger lifts with it.
            const float dist = Distance(ta->position, tb->position);
            const float ang = Angle(ta->position, tb->position);
            // Small changes add up against the start distance until they reach the threshold. With
            // a start of 200 and a threshold of 5, a distance of 203 reports nothing, 206 reports
            // a pinch of 6, and 210 then reports 4.
            if (!pair_.pinching && std::fabs(dist - pair_.startDistance) >= settings.pinchThreshold) {
                pair_.pinching = true;
                pair_.lastDistance = pair_.startDistance;
            }
            if (!pair_.twisting && std::fabs(Turn(pair_.startAngle, ang)) >= settings.twistThreshold) {
                pair_.twisting = true;
                pair_.lastAngle = pair_.startAngle;
            }
            if (pair_.pinching && dist != pair_.lastDistance) {
                Gesture p = g;
                p.deltaPinch = dist - pair_.lastDistance;
                pair_.lastDistance = dist;
                Raise(GestureEvent::Pinch, p);
            }
            if (pair_.twisting) {
                // Only the turn since the last twist report, wrapped by Turn, so the fingers can
                // rotate past 180 degrees without a jump of a full circle.
                const float turn = Turn(pair_.lastAngle, ang);
                if (turn != 0.0f) {
                    Gesture tw = g;
                    tw.twistAngle = turn;
                    pair_.lastAngle = ang;
                    Raise(GestureEvent::Twist, tw);
                }
            }
            // A swipe already begun falls silent once a pinch or twist starts, but pair_.swiping
            // stays set, so EndPair still raises its swipe end.
            if (!pair_.pinching && !pair_.twisting) {
                if (!pair_.swiping && Distance(pair_.startMid, mid) >= settings.swipeThreshold) {
                    pair_.swiping = true;
                    Gesture sw = g;
                    sw.deltaPosition = mid - pair_.startMid;
                    Raise(GestureEvent::SwipeStart, sw);
                    Raise(GestureEvent::Swipe, sw);
                } else if (pair_.swiping && (g.deltaPosition.x != 0.0f || g.deltaPosition.y != 0.0f)) {
                    Raise(GestureEvent::Swipe, g);
                }
            }
            pair_.lastMid = mid;
            pair_.lastReport = now;
            if (lifted) {
                EndPair(now, mid);
                for (int id : {pair_.a, pair_.b}) {
                    const Touch* t = TouchOf(id);
                    // The finger still held becomes spent and is served by the loop below in this
                    // same pass, where its delta is zero because last was already updated.
                    if (!Lifted(t)) spent_.push_back(id);
                }
            }
        } else {
            pair_.active = false;
        }
    }

    // Spent fingers: touch down while held, touch up when lifted.
    for (size_t i = 0; i < spent_.size();) {
        Finger* f = Find(spent_[i]);
        const Touch* t = TouchOf(spent_[i]);
        if (!f) {
            spent_.erase(spent_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Gesture g = Record(*f, t ? t->position : f->last, now);
        // Has to be taken before last is overwritten below, or the delta would be zero.
        g.deltaPosition = t ? t->position - f->last : glm::vec2(0.0f);
        if (t) f->last = t->position;
        if (Lifted(t)) {
            Raise(GestureEvent::TouchUp, g);
            spent_.erase(spent_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Raise(GestureEvent::TouchDown, g);
        ++i;
    }

    // Fingers that lifted are forgotten.
    std::erase_if(fingers_, [](const Finger& f) { return Lifted(TouchOf(f.id)); });

    ProcessMouse(now);
}

void TouchGestures::ProcessMouse(double now) {
    const glm::vec2 mouse = Input::mousePosition();
    Gesture g;
    g.touchCount = 2;
    g.position = g.startPosition = mouse;

    const float wheel = Input::mouseScrollDelta();
    if (wheel != 0.0f) {
        wheelPinching_ = true;
        wheelLast_ = now;
        g.deltaPinch = wheel * settings.wheelPinchPixels;
        Raise(GestureEvent::Pinch, g);
    } else if (wheelPinching_ && now - wheelLast_ >= settings.wheelPinchEndDelay) {
        wheelPinching_ = false;
        Raise(GestureEvent::PinchEnd, g);
    }

    const bool right = Input::GetMouseButton(1);
    if (right && !rightHeld_) {
        // The first held frame only records where the drag begins; without this the first twist
        // would include the way from an old position.
        rightLast_ = mouse;
    } else if (right) {
        const float dx = mouse.x - rightLast_.x;
        rightLast_ = mouse;
        if (dx != 0.0f) {
            g.twistAngle = -dx * settings.rightDragDegreesPerPixel;
            Raise(GestureEvent::Twist, g);
        }
    }
    rightHeld_ = right;
}

}  // namespace engine
