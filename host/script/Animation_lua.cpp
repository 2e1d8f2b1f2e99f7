// The legacy animation component as scripts see it: states by name, each
// with its time, speed, length and wrap mode.
#include <optional>
#include <string>

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "host/script/LuaRegistry.h"
#include "host/script/lua/Lua.h"

// Publishes animation clips, states, the legacy animation component and the animator to Lua.
// Scripts get a state by name from the component and then change its time, speed, wrap mode or
// enabled flag directly on the engine's object. Wrap modes travel as plain integers, checked on
// the way in.
void RegisterAnimationLua(lua_State* L) {
    lua::Class<engine::AnimationClip>(L, "AnimationClip")
        .Property("name", [](engine::AnimationClip& c) { return c.name(); })
        .Property("length", [](engine::AnimationClip& c) { return c.length(); });

    using S = engine::AnimationState;
    auto wrapOf = [](S& s) { return static_cast<int>(s.wrapMode); };
    auto setWrap = [](S& s, int mode) {
        // Checked before the cast, so the enum never holds a value outside the list: 4 passes, 3
        // raises a script error and leaves the state unchanged.
        if (!engine::IsWrapMode(mode)) throw lua::Error("wrap mode " + std::to_string(mode) + " is none of 0, 1, 2, 4, 8");
        s.wrapMode = static_cast<engine::WrapMode>(mode);
    };
    lua::Class<S>(L, "AnimationState")
        .Property("name", [](S& s) { return s.name(); })
        .Property("clip", [](S& s) { return s.clip().get(); })
        .Property("time", [](S& s) { return s.time; }, [](S& s, float t) { s.time = t; })
        .Property("normalizedTime", &S::normalizedTime, &S::SetNormalizedTime)
        .Property("speed", [](S& s) { return s.speed; }, [](S& s, float v) { s.speed = v; })
        .Property("length", &S::length)
        .Property("wrapMode", wrapOf, setWrap)
        .Property("enabled", [](S& s) { return s.enabled; }, [](S& s, bool v) { s.enabled = v; });

    // These numbers must stay in step with engine::WrapMode, since the wrapMode property casts
    // straight between the two.
    lua::Constants(L, "WrapMode").Set("Default", 0).Set("Once", 1).Set("Loop", 2).Set("PingPong", 4).Set(
        "ClampForever", 8);

    using A = engine::Animation;
    // For Play and Stop an omitted name selects the overload without arguments.
    lua::Class<A, engine::Component>(L, "Animation")
        .Method("Play", [](A& a, std::optional<std::string> name) { return name ? a.Play(*name) : a.Play(); })
        .Method("Stop",
                [](A& a, std::optional<std::string> name) {
                    if (name) a.Stop(*name);
                    else a.Stop();
                })
        .Method("IsPlaying", [](A& a, const std::string& name) { return a.IsPlaying(name); })
        .Property("isPlaying", &A::isPlaying)
        .Method("Sample", &A::Sample)
        .Method("GetClipCount", &A::GetClipCount)
        .Method("GetState", [](A& a, const std::string& name) { return a.GetState(name); })
        .Method("AddClip",
                [](A& a, engine::AnimationClip* clip, const std::string& name) {
                    // A null clip gives false without reaching AddClip. The script passes a raw
                    // pointer, so shared_from_this recovers the shared ownership AddClip takes;
                    // the clip must already be held by a shared_ptr. The cast turns the base
                    // pointer it returns back into a clip.
                    return clip && a.AddClip(std::static_pointer_cast<engine::AnimationClip>(clip->shared_from_this()),
                                             name);
                })
        .Method("RemoveClip", &A::RemoveClip)
        .Property("clip", [](A& a) { return a.clip.get(); });

    using M = engine::Animator;
    lua::Class<M, engine::Component>(L, "Animator")
        .Method("SetTrigger", &M::SetTrigger)
        .Method("ResetTrigger", &M::ResetTrigger)
        .Method("GetTrigger", &M::GetTrigger)
        .Property("hasController", &M::hasController)
        .Property("currentState", [](M& m) { return m.currentState(); });
}
