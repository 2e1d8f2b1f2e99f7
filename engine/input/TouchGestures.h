#pragma once
// Gestures from the raw touches of engine::Input: touch start / down / up,
// simple tap, long tap, swipes, pinch and twist, each an event with any
// number of subscribers.
//
// Units of the gesture record: positions are screen pixels (origin
// bottom-left, y up; the fingers' midpoint while two take part); delta pinch
// is the change of the distance between the two fingers in pixels since the
// last report (positive when they move apart); twist angle is the change of
// the fingers' direction in degrees since the last report (positive
// counter-clockwise, y up). The first pinch (twist) report of a gesture
// carries everything since the fingers came down, so the reports of one
// gesture sum to its whole change.
//
// One finger: touch start when it goes down; touch down every frame it is
// held; swipe start once it has moved swipeThreshold pixels from where it
// began, then swipe every frame it moves, swipe end when it lifts; long-tap
// start once it has been held longTapTime seconds without swiping, long-tap
// end when it lifts; simple tap when it lifts before either; touch up last.
// Two fingers: touch start with a count of 2 when the second comes down
// (a one-finger swipe or long tap of the first ends there); pinch once the
// distance has changed pinchThreshold pixels, twist once the direction has
// turned twistThreshold degrees (either or both, then a report every frame
// it changes); with neither, a swipe of the midpoint; when a finger lifts:
// pinch end, swipe end, touch up (count 2). A finger left down after that
// only reports touch down and, when it lifts, touch up: it makes no new
// gesture. Fingers past the second are not followed.
//
// A finger that begins on a user-interface raycast target (uiHit answers an
// object) takes no part in any gesture unless gesturesOverUI is on, so a
// drag on a button never pans the scene.
//
// The window's mouse stands in for two fingers: each wheel notch is a pinch
// report of wheelPinchPixels (away from the user = apart), followed by a
// pinch end once the wheel has rested wheelPinchEndDelay seconds; moving the
// mouse with the right button held reports twists of rightDragDegreesPerPixel
// per pixel moved sideways (right = clockwise).
//
// Subscribers are called in the order they subscribed, over a copy of the
// list: one removed during a report is not called afterwards, one added
// first sees the next report.
#include <array>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Ref.h"

namespace engine {

class GameObject;

enum class GestureEvent {
    TouchStart,
    TouchDown,
    TouchUp,
    SimpleTap,
    LongTapStart,
    LongTapEnd,
    SwipeStart,
    Swipe,
    SwipeEnd,
    Twist,
    Pinch,
    PinchEnd,
};
constexpr int kGestureEventCount = 12;
const char* GestureEventName(GestureEvent e);

struct Gesture {
    GestureEvent type = GestureEvent::TouchStart;
    int fingerIndex = 0;             // the (first) finger's id
    int touchCount = 1;              // fingers taking part
    glm::vec2 position{0.0f};        // screen pixels; the midpoint for two
    glm::vec2 startPosition{0.0f};   // where the gesture began
    glm::vec2 deltaPosition{0.0f};   // since the previous report of this gesture
    float deltaPinch = 0.0f;         // pixels of finger distance, positive apart
    float twistAngle = 0.0f;         // degrees, positive counter-clockwise
    double actionTime = 0.0;         // seconds since the gesture began
    double deltaTime = 0.0;          // seconds since the previous report
    bool isOverGui = false;          // began on a user-interface raycast target
    Ref<GameObject> pickedObject;    // what uiHit or scenePick answered at the start
};

struct GestureSettings {
    float swipeThreshold = 10.0f;        // pixels from the start before a drag is a swipe
    double longTapTime = 1.0;            // seconds held still before a long tap
    float pinchThreshold = 5.0f;         // pixels of distance change before a pinch
    float twistThreshold = 5.0f;         // degrees of turn before a twist
    bool gesturesOverUI = false;         // fingers starting on UI make gestures too
    float wheelPinchPixels = 20.0f;      // pinch per wheel notch
    double wheelPinchEndDelay = 0.25;    // seconds of a resting wheel before pinch end
    float rightDragDegreesPerPixel = 0.5f;
};

class TouchGestures {
public:
    using Handler = std::function<void(const Gesture&)>;

    // The process's recogniser (what the host's touch system drives).
    static TouchGestures& Shared();

    GestureSettings settings;
    // The user-interface object a screen point hits, or none.
    std::function<GameObject*(glm::vec2)> uiHit;
    // The scene object a screen point picks (for the record), or none.
    std::function<GameObject*(glm::vec2)> scenePick;

    // Returns an id for Unsubscribe (never 0).
    int Subscribe(GestureEvent e, Handler h);
    void Unsubscribe(int id);
    size_t subscriberCount(GestureEvent e) const;

    // One pass over this frame's input (engine::Input), at `now` seconds.
    void Process(double now);
    // Forgets the fingers being followed (subscribers stay).
    void Reset();

private:
    struct Finger {
        int id = 0;
        glm::vec2 start{0.0f}, last{0.0f};
        double startTime = 0.0;
        bool accepted = false;
        bool overGui = false;
        Ref<GameObject> picked;
    };
    struct Single {
        bool active = false;
        bool swiping = false, longTap = false;
        double lastReport = 0.0;
        int finger = 0;
    };
    struct Pair {
        bool active = false;
        bool pinching = false, twisting = false, swiping = false;
        float startDistance = 0.0f, lastDistance = 0.0f;
        float startAngle = 0.0f, lastAngle = 0.0f;
        glm::vec2 startMid{0.0f}, lastMid{0.0f};
        double startTime = 0.0, lastReport = 0.0;
        int a = 0, b = 0;
    };

    Finger* Find(int id);
    void Raise(GestureEvent e, Gesture g);
    Gesture Record(const Finger& f, glm::vec2 pos, double now) const;
    void EndSingle(double now, bool lifted);
    void EndPair(double now, glm::vec2 mid);
    void ProcessMouse(double now);

    std::vector<Finger> fingers_;
    Single single_;
    Pair pair_;
    // Fingers left down after a two-finger gesture: they make no new one.
    std::vector<int> spent_;
    double wheelLast_ = -1.0;
    bool wheelPinching_ = false;
    bool rightHeld_ = false;
    glm::vec2 rightLast_{0.0f};

    struct Sub {
        int id;
        GestureEvent e;
        Handler h;
    };
    std::vector<Sub> subs_;
    int nextId_ = 1;
};

}  // namespace engine
