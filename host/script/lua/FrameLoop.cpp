/*
 * Keeps one list of Lua functions per beat and runs a list when the matching engine hook fires or
 * Run is called directly. Start registers three hooks that feed Run with the engine's delta times,
 * and Stop takes them back. Remove only flags an entry, and Run sweeps flagged entries once no
 * pass is active, so Lua callbacks may add, remove or start another pass meanwhile.
 */
#include "host/script/lua/FrameLoop.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "host/script/lua/Class.h"

namespace lua {

FrameLoop::~FrameLoop() { Stop(); }

void FrameLoop::Start(engine::Engine& engine) {
    // A running loop ignores a second Start, even with another engine; Stop has to come first.
    if (engine_) return;
    engine_ = &engine;
    hooks_[0] = engine.AddHook(engine::Phase::PostUpdate, [this] { Run(Beat::Update, engine_->time().deltaTime); });
    hooks_[1] = engine.AddHook(engine::Phase::Render, [this] { Run(Beat::LateUpdate, engine_->time().deltaTime); });
    hooks_[2] = engine.AddHook(engine::Phase::FixedStep,
                               [this] { Run(Beat::FixedUpdate, engine_->time().fixedDeltaTime); });
}

void FrameLoop::Stop() {
    if (!engine_) return;
    for (int id : hooks_) engine_->RemoveHook(id);
    engine_ = nullptr;
}

int FrameLoop::Add(Beat beat, Function fn) {
    // Ids start at 1, so 0 can't collide with a listener.
    if (fn.IsNil()) return 0;
    const int id = nextId_++;
    beats_[static_cast<size_t>(beat)].push_back({id, std::move(fn)});
    return id;
}

bool FrameLoop::Remove(int id) {
    for (auto& list : beats_)
        for (auto& l : list)
            if (l.id == id && !l.removed) {
                // Erasing here would shift the entries that Run is indexing. A second Remove of
                // the same id returns false.
                l.removed = true;
                return true;
            }
    return false;
}

size_t FrameLoop::Count(Beat beat) const {
    const auto& list = beats_[static_cast<size_t>(beat)];
    return static_cast<size_t>(std::count_if(list.begin(), list.end(), [](const Listener& l) { return !l.removed; }));
}

void FrameLoop::Run(Beat beat, double deltaTime) {
    auto& list = beats_[static_cast<size_t>(beat)];
    ++passDepth_;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        if (list[i].removed) continue;
        Function fn = list[i].fn;  // the list may grow while it runs
        fn(deltaTime);
    }
    // The depth is shared by all beats: a nested pass leaves flagged entries for a later outermost
    // pass over their list.
    if (--passDepth_ == 0)
        list.erase(std::remove_if(list.begin(), list.end(), [](const Listener& l) { return l.removed; }), list.end());
}

void FrameLoop::Bind(lua_State* L, const char* className) {
    Class<FrameLoop>(L, className)
        .Method("AddUpdate", [](FrameLoop& loop, Function fn) { return loop.Add(Beat::Update, std::move(fn)); })
        .Method("AddLateUpdate", [](FrameLoop& loop, Function fn) { return loop.Add(Beat::LateUpdate, std::move(fn)); })
        .Method("AddFixedUpdate",
                [](FrameLoop& loop, Function fn) { return loop.Add(Beat::FixedUpdate, std::move(fn)); })
        .Method("Remove", &FrameLoop::Remove);
}

}  // namespace lua
