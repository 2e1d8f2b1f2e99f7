/*
 * Turns injected mouse, touch, wheel and text events into input state that holds still for a
 * frame. The Inject calls only append to a queue; BeginFrame, which Attach hooks into the input
 * phase, polls the sources, clears the one-frame values and applies the queue in order. An event
 * that would hide a change this frame must still show waits for the next frame, together with
 * everything behind it. The mutex guards the queue alone, so the getters and BeginFrame belong on
 * one thread.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <stdexcept>

#include "engine/core/Engine.h"

namespace engine {
namespace {

constexpr int kButtons = 3;
// The mouse's primary button and this finger are one pointer.
constexpr int kMouseFinger = 0;

// Which fields count depends on the kind; a wheel event carries its notches in position.x.
struct Event {
    enum class Kind { MouseMove, MouseButton, Touch, Wheel, Text } kind;
    int id = 0;  // button or finger
    bool down = false;
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0.0f};
    std::string text;
};

struct State {
    std::vector<Touch> touches;
    glm::vec2 mouse{0.0f};
    // `held` lasts from press to release, while `down` and `up` are cleared at the start of each
    // frame.
    std::array<bool, kButtons> held{}, down{}, up{};
    float wheel = 0.0f;
    std::string typed;
    int width = 1136, height = 640;
    std::mutex queueMutex;
    std::vector<Event> queue;
    std::vector<std::pair<int, std::function<void()>>> sources;
    int nextSource = 1;
};

State& S() {
    static State s;
    return s;
}

// A lifted touch stays listed until the next frame, so the finger id alone does not find a live
// one.
Touch* FindActive(State& s, int finger) {
    for (auto& t : s.touches)
        if (t.fingerId == finger && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
    return nullptr;
}

bool EndedThisFrame(const State& s, int finger) {
    for (auto& t : s.touches)
        if (t.fingerId == finger && (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled)) return true;
    return false;
}

// Returns false when the event must wait for the next frame.
bool ApplyTouch(State& s, int finger, TouchPhase phase, glm::vec2 pos) {
    Touch* t = FindActive(s, finger);
    switch (phase) {
        case TouchPhase::Began:
            if (t) {
                // Two presses in one frame: the second waits, and next frame it is applied as a
                // move.
                if (t->phase == TouchPhase::Began) return false;
                // A second press of a finger that is down: treat it as a move.
                return ApplyTouch(s, finger, TouchPhase::Moved, pos);
            }
            // Waiting here keeps a finger from appearing twice in the list when it lifts and
            // presses again within a frame.
            if (EndedThisFrame(s, finger)) return false;
            s.touches.push_back({finger, pos, glm::vec2(0.0f), TouchPhase::Began});
            if (finger == kMouseFinger) {
                s.held[0] = true;
                s.down[0] = true;
                s.mouse = pos;
            }
            return true;
        case TouchPhase::Moved:
            if (!t) return true;  // stray move of a finger that is not down
            // The move waits so that readers see Began for a whole frame.
            if (t->phase == TouchPhase::Began) return false;
            t->phase = TouchPhase::Moved;
            // Moves within a frame add up: from 10 to 14 and then to 20 gives a delta of 10.
            t->deltaPosition += pos - t->position;
            t->position = pos;
            if (finger == kMouseFinger) s.mouse = pos;
            return true;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            if (!t) return true;
            if (t->phase == TouchPhase::Began) return false;  // let Began be seen for a frame
            t->phase = phase;
            t->deltaPosition += pos - t->position;
            t->position = pos;
            if (finger == kMouseFinger) {
                s.held[0] = false;
                s.up[0] = true;
                s.mouse = pos;
            }
            return true;
        case TouchPhase::Stationary:
            return true;
    }
    return true;
}

bool Apply(State& s, const Event& e) {
    switch (e.kind) {
        case Event::Kind::MouseMove:
            // With the primary button held, a mouse move is a drag of the shared pointer, so the
            // touch must move too.
            if (s.held[0]) return ApplyTouch(s, kMouseFinger, TouchPhase::Moved, e.position);
            s.mouse = e.position;
            return true;
        case Event::Kind::MouseButton:
            if (e.id == 0)
                return ApplyTouch(s, kMouseFinger, e.down ? TouchPhase::Began : TouchPhase::Ended, e.position);
            if (e.id < 0 || e.id >= kButtons) return true;
            // Each of these buttons changes at most once a frame, so a quick click shows its press
            // in one frame and its release in the next.
            if (s.down[e.id] || s.up[e.id]) return false;
            // A repeated press or release changes nothing and raises no flag.
            if (s.held[e.id] != e.down) {
                s.held[e.id] = e.down;
                (e.down ? s.down : s.up)[e.id] = true;
            }
            s.mouse = e.position;
            return true;
        case Event::Kind::Touch:
            return ApplyTouch(s, e.id, e.phase, e.position);
        case Event::Kind::Wheel:
            s.wheel += e.position.x;
            return true;
        case Event::Kind::Text:
            s.typed += e.text;
            return true;
    }
    return true;
}

void Push(Event e) {
    auto& s = S();
    std::lock_guard lock(s.queueMutex);
    s.queue.push_back(e);
}

bool ValidButton(int b) { return b >= 0 && b < kButtons; }

}  // namespace

int Input::touchCount() { return static_cast<int>(S().touches.size()); }

// The reference points into the live list, so it must not be kept past the next BeginFrame or
// Reset.
const Touch& Input::GetTouch(int i) {
    auto& t = S().touches;
    if (i < 0 || i >= static_cast<int>(t.size())) throw std::out_of_range("Input::GetTouch: no touch at this index");
    return t[static_cast<size_t>(i)];
}

const std::vector<Touch>& Input::touches() { return S().touches; }
glm::vec2 Input::mousePosition() { return S().mouse; }
bool Input::GetMouseButton(int b) { return ValidButton(b) && S().held[b]; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && S().down[b]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && S().up[b]; }
float Input::mouseScrollDelta() { return S().wheel; }
int Input::screenWidth() { return S().width; }
int Input::screenHeight() { return S().height; }

void Input::InjectMouseMove(glm::vec2 position) { Push({Event::Kind::MouseMove, 0, false, TouchPhase::Moved, position, {}}); }

void Input::InjectMouseButton(int button, bool down, glm::vec2 position) {
    Push({Event::Kind::MouseButton, button, down, TouchPhase::Began, position, {}});
}

void Input::InjectTouch(int fingerId, TouchPhase phase, glm::vec2 position) {
    Push({Event::Kind::Touch, fingerId, false, phase, position, {}});
}

void Input::InjectText(std::string_view utf8) {
    if (utf8.empty()) return;
    Event e{Event::Kind::Text, 0, false, TouchPhase::Moved, glm::vec2(0.0f), std::string(utf8)};
    Push(std::move(e));
}

const std::string& Input::inputString() { return S().typed; }

void Input::InjectMouseWheel(float notches) {
    Push({Event::Kind::Wheel, 0, false, TouchPhase::Moved, glm::vec2(notches, 0.0f), {}});
}

void Input::SetScreenSize(int width, int height) {
    auto& s = S();
    s.width = std::max(0, width);
    s.height = std::max(0, height);
}

int Input::Attach(Engine& engine) {
    // Clears leftover state and queued events, so the engine's first frame starts with no touch or
    // button down.
    Reset();
    return engine.AddHook(Phase::Input, [] { BeginFrame(); });
}

void Input::BeginFrame() {
    auto& s = S();
    // A source may add or remove sources while polled: iterate over a copy.
    auto sources = s.sources;
    // Polling comes before the queue is taken, so events a source injects can count in this same
    // frame. Because of the copy, a source removed during the loop still gets its call.
    for (auto& [id, poll] : sources) poll();

    // Ended touches were visible for one frame and go now. This must come before the queue is
    // applied, or a finger pressing again would be held back once more.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = glm::vec2(0.0f);
    }
    s.down = {};
    s.up = {};
    s.wheel = 0.0f;
    s.typed.clear();

    std::vector<Event> queue;
    {
        std::lock_guard lock(s.queueMutex);
        // Swapping under the lock keeps it short: events are applied without it, and injecting
        // threads do not wait.
        queue.swap(s.queue);
    }
    // Stops at the first held-back event even if later ones could apply, which keeps their order.
    // With press, release and text "a" queued together, this frame applies the press and the next
    // one the release and the text.
    size_t i = 0;
    while (i < queue.size() && Apply(s, queue[i])) ++i;
    if (i < queue.size()) {
        std::lock_guard lock(s.queueMutex);
        // Held-back events go before anything injected meanwhile.
        s.queue.insert(s.queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(i), queue.end());
    }
}

// Sources and the screen size stay as they are.
void Input::Reset() {
    auto& s = S();
    s.touches.clear();
    s.mouse = glm::vec2(0.0f);
    s.held = {};
    s.down = {};
    s.up = {};
    s.wheel = 0.0f;
    s.typed.clear();
    std::lock_guard lock(s.queueMutex);
    s.queue.clear();
}

int Input::AddSource(std::function<void()> poll) {
    auto& s = S();
    s.sources.emplace_back(s.nextSource, std::move(poll));
    // Ids count up from 1 and are not reused, so removing an old id cannot hit a newer source.
    return s.nextSource++;
}

void Input::RemoveSource(int id) {
    std::erase_if(S().sources, [id](const auto& src) { return src.first == id; });
}

}  // namespace engine
