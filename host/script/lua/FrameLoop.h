#pragma once
// The per-frame Lua loop: Lua functions called every frame (after the
// components' Update and the frame tasks), after LateUpdate, and every
// fixed step, with the matching delta time. Listeners added during a pass
// run from the next one; removal during a pass takes effect at once.
#include <array>
#include <vector>

#include "host/script/lua/Function.h"

namespace engine {
class Engine;
}

namespace lua {

class State;

class FrameLoop {
public:
    enum class Beat { Update = 0, LateUpdate = 1, FixedUpdate = 2 };

    FrameLoop() = default;
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // Hooks into the engine's frame; Stop (or destruction) unhooks. The
    // engine must outlive the running loop.
    void Start(engine::Engine& engine);
    void Stop();
    bool IsRunning() const { return engine_ != nullptr; }

    // Returns the listener's id (0 when fn is empty).
    int Add(Beat beat, Function fn);
    bool Remove(int id);
    size_t Count(Beat beat) const;

    // One pass over a beat's listeners (what the engine hooks call).
    void Run(Beat beat, double deltaTime);

    // Publishes the class to Lua: loop:AddUpdate(fn), AddLateUpdate(fn),
    // AddFixedUpdate(fn) give an id; loop:Remove(id).
    static void Bind(lua_State* L, const char* className = "FrameLoop");

private:
    struct Listener {
        int id;
        Function fn;
        bool removed = false;
    };
    std::array<std::vector<Listener>, 3> beats_;
    int nextId_ = 1;
    int passDepth_ = 0;
    engine::Engine* engine_ = nullptr;
    std::array<int, 3> hooks_{};
};

}  // namespace lua
