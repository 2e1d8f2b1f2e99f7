#pragma once
// Process-wide input state: this frame's touches, the mouse and the screen size.
//
// Screen coordinates are pixels with the origin at the bottom-left corner and
// y pointing up; pixel rows and columns map to whole coordinates (the top row
// of a 640-high screen is y = 639).
//
// Everything that produces input (the SDL backend, the scripted-touch player,
// tests) calls the Inject* functions. Injected events are queued and applied
// at the start of the next frame by the hook that Attach installs in
// Phase::Input, so every component sees one consistent state for a whole frame.
//
// The mouse and finger 0 are one pointer: pressing mouse button 0 begins
// touch 0, moving with it held moves touch 0, releasing ends it; injecting
// touch 0 presses and moves mouse button 0 likewise. So code written against
// touches works with the mouse in a window, and code reading the mouse works
// with scripted touches.
#include <functional>
#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // --- this frame's state (read by components) ---
    static int touchCount();
    // i in [0, touchCount()); touches are ordered by when they began.
    static const Touch& GetTouch(int i);
    static const std::vector<Touch>& touches();
    static glm::vec2 mousePosition();
    // button 0 = primary, 1 = secondary, 2 = middle; other numbers are false.
    static bool GetMouseButton(int button);      // held this frame
    static bool GetMouseButtonDown(int button);  // went down this frame
    static bool GetMouseButtonUp(int button);    // went up this frame
    // Wheel notches turned this frame (positive away from the user).
    static float mouseScrollDelta();
    static int screenWidth();
    static int screenHeight();
    // Text typed this frame, UTF-8; "\b" stands for a backspace and "\n"
    // for return. Empty when nothing was typed.
    static const std::string& inputString();

    // --- injection (applied at the start of the next frame) ---
    static void InjectMouseMove(glm::vec2 position);
    static void InjectMouseButton(int button, bool down, glm::vec2 position);
    // phase: Began, Moved, Ended or Canceled (Stationary is derived, ignored here).
    static void InjectTouch(int fingerId, TouchPhase phase, glm::vec2 position);
    static void InjectMouseWheel(float notches);
    // Typed text (the keyboard's characters, "\b" backspace, "\n" return).
    static void InjectText(std::string_view utf8);
    static void SetScreenSize(int width, int height);

    // --- frame plumbing ---
    // Clears all state and installs the Phase::Input hook on the engine;
    // returns the hook id (engine.RemoveHook(id) detaches).
    static int Attach(Engine& engine);
    // Applies the queued events: ends last frame's Ended/Canceled touches,
    // marks the rest Stationary, then applies events in order. An event that
    // would hide an earlier one of this frame (a touch that began and ended
    // in one frame, a click shorter than a frame) waits for the next frame
    // with everything queued after it, so no tap is lost and order is kept.
    static void BeginFrame();
    // Forgets every touch, button and queued event (the screen size stays).
    static void Reset();

    // Producers polled at the start of BeginFrame, in the order added, before
    // the queue is applied: what they inject then counts for this frame, so
    // the result does not depend on the order of engine hooks. Returns an id.
    static int AddSource(std::function<void()> poll);
    static void RemoveSource(int id);
};

}  // namespace engine
