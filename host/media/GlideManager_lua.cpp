/*
 * Binds the animation manager, its tween handles and the rotate and ease enumerations for scripts.
 * Most operations go straight to the manager or through a small lambda that fills in an optional
 * last argument. DOSequence takes a varying number of arguments, so it reads the Lua stack itself
 * and gathers them into a vector. The handle's setters return the handle, which lets a script
 * chain calls on what an operation gave it.
 */
#include <optional>
#include <vector>

#include "engine/tween/TweenRunner.h"
#include "host/media/GlideManager.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

namespace {

// DOSequence(t1, t2 [, t3 [, t4]] [, loop]): tweens (a nil among them is
// left out) and the loop flag last.
engine::TweenHandle Sequence(GlideManager& self, lua::StackArgs args) {
    std::vector<engine::TweenHandle> tweens;
    bool loop = false;
    for (int k = 0; k < args.count; ++k) {
        const int idx = args.first + k;
        // Only a boolean in the last place is the loop flag. It is tested before the tween limit,
        // so four tweens followed by a flag, five arguments in all, are accepted.
        if (lua_isboolean(args.L, idx) && k == args.count - 1) {
            loop = lua_toboolean(args.L, idx) != 0;
            continue;
        }
        // Checked before adding, so a fifth argument that is not a closing flag is refused.
        if (tweens.size() == 4) throw lua::Error("DOSequence takes two to four tweens and a loop flag");
        // The handle is copied into the vector. An empty one stands in for nil and keeps its place
        // in the count; the manager later drops it as inactive.
        if (auto* h = lua::Stack<engine::TweenHandle*>::Get(args.L, idx)) tweens.push_back(*h);
        else tweens.emplace_back();  // a none tween
    }
    if (tweens.size() < 2) throw lua::Error("DOSequence takes two to four tweens and a loop flag");
    return self.DOSequence(tweens, loop);
}

}  // namespace

// The enumerations let scripts write names where the bound methods take plain integers, as SetEase
// and DORotate do.
void RegisterGlideManagerLua(lua_State* L) {
    lua::Enum<engine::RotateMode>(L, "RotateMode")
        .Value("Fast", engine::RotateMode::Fast)
        .Value("FastBeyond360", engine::RotateMode::FastBeyond360)
        .Value("WorldAxisAdd", engine::RotateMode::WorldAxisAdd)
        .Value("LocalAxisAdd", engine::RotateMode::LocalAxisAdd);
    lua::Enum<engine::Ease>(L, "Ease")
        .Value("Linear", engine::Ease::Linear)
        .Value("InQuad", engine::Ease::InQuad)
        .Value("OutQuad", engine::Ease::OutQuad)
        .Value("InOutQuad", engine::Ease::InOutQuad)
        .Value("OutCubic", engine::Ease::OutCubic)
        .Value("OutQuart", engine::Ease::OutQuart)
        .Value("InElastic", engine::Ease::InElastic)
        .Value("OutElastic", engine::Ease::OutElastic)
        .Value("OutBack", engine::Ease::OutBack)
        .Value("OutBounce", engine::Ease::OutBounce);

    // A tween's handle. Every call on a finished or killed tween does nothing.
    using H = engine::TweenHandle;
    // Kill without an argument does not complete the tween.
    lua::Class<H>(L, "TweenHandle")
        .Method("Kill", [](H& h, std::optional<bool> complete) { h.Kill(complete.value_or(false)); })
        .Method("Pause", [](H& h) { h.Pause(); })
        .Method("Play", [](H& h) { h.Play(); })
        .Method("Restart", [](H& h) { h.Restart(); })
        .Method("IsPlaying", [](H& h) { return h.IsPlaying(); })
        .Method("IsActive", [](H& h) { return h.IsActive(); })
        .Method("OnComplete",
                [](H& h, lua::Function fn) -> H {
                    // Nil takes this branch because wrapping it would leave a callback that calls
                    // nil when the tween completes. Otherwise the function moves into the
                    // callback, which then owns it for as long as the callback exists.
                    if (fn.IsNil()) h.OnComplete(nullptr);
                    else h.OnComplete([fn = std::move(fn)] { fn(); });
                    return h;
                })
        .Method("SetEase",
                [](H& h, int ease) -> H {
                    // The integer comes from a script, so an unknown one is reported as a Lua
                    // error before the cast.
                    if (!engine::IsEase(ease)) throw lua::Error("SetEase: no ease " + std::to_string(ease));
                    return h.SetEase(static_cast<engine::Ease>(ease));
                })
        .Method("SetLoops", [](H& h, int loops) -> H { return h.SetLoops(loops); })
        .Method("SetUpdate", [](H& h, bool unscaled) -> H { return h.SetUnscaled(unscaled); })
        .Property("Duration", [](H& h) { return h.Duration(); })
        .Property("Elapsed", [](H& h) { return h.Elapsed(); });

    // C++ pointers to methods would require every argument, so the operations with an optional
    // last one are wrapped. Left out, loop and snapping are false and the rotate mode is 0, fast.
    // DoMoveWithMore still takes its second object, so time stays the third argument.
    lua::glue::Manager<GlideManager>(L, "GlideManager")
        .Method("DoMoveWithMore",
                [](GlideManager& self, engine::GameObject* icon, engine::GameObject* second, float time,
                   std::optional<bool> loop) { self.DoMoveWithMore(icon, second, time, loop.value_or(false)); })
        .Method("DOSequence", &Sequence)
        .Method("onSkipToBottomShow", &GlideManager::onSkipToBottomShow)
        .Method("DoText", &GlideManager::DoText)
        .Method("DoScale", &GlideManager::DoScale)
        .Method("DoAnchorMove",
                [](GlideManager& self, engine::GameObject* element, glm::vec2 from, glm::vec2 to, float time,
                   std::optional<bool> loop) { return self.DoAnchorMove(element, from, to, time, loop.value_or(false)); })
        .Method("DOAnchorPosY",
                [](GlideManager& self, engine::GameObject* element, float endValue, float duration,
                   std::optional<bool> snapping) {
                    return self.DOAnchorPosY(element, endValue, duration, snapping.value_or(false));
                })
        .Method("DORotate",
                [](GlideManager& self, engine::GameObject* obj, glm::vec3 endValue, float duration,
                   std::optional<int> mode) { return self.DORotate(obj, endValue, duration, mode.value_or(0)); })
        .Method("DOShark", [](GlideManager& self, engine::GameObject* obj, float duration, std::optional<bool> loop) {
            return self.DOShark(obj, duration, loop.value_or(false));
        });
}
