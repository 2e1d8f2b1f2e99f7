/*
 * Returns a used instance to its pool, restored for the next hand-out. OnRecycle calls the virtual
 * Reset, and when that succeeds moves the object from the active to the ready list. The base
 * version parks the object and copies transforms and active flags from the template; the UI
 * version instead notifies panel parts and drops script listeners, and the effect version adds
 * renderer and particle state. The pool is held weakly, so recycling fails once it is gone.
 */
#include "host/resources/IRecycle.h"

#include "engine/particles/ParticleSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "host/base/DebugInfo.h"

bool IRecycle::OnRecycle() {
    auto pool = Pool.lock();
    engine::GameObject* obj = gameObject();
    if (!pool || !obj) return false;
    if (pool->InInactive(obj)) return true;  // already back: one instance, one hand-out
    // Remembered because Reset may already have moved the object under the pool's parent when it
    // fails.
    engine::GameObject* oldParent = obj->parent();
    if (!Reset()) {
        obj->SetParent(oldParent, false);
        return false;
    }
    // Leaves the active list before joining the ready one, so the object is not listed in both.
    pool->RemoveActive(obj);
    pool->PushReady(obj);
    return true;
}

void IRecycle::Park(GameObjectPool& pool) {
    // Timed calls of the last use end here: one still pending (a delayed
    // show of a hidden effect) must not reach the parked object.
    std::vector<engine::Component*> all;
    gameObject()->GetComponentsInChildren<engine::Component>(all, true);
    // Done for inactive children too, since a hidden part may be the one with a call waiting.
    for (auto* c : all) c->CancelInvoke();
    gameObject()->SetActive(false);
    gameObject()->SetParent(pool.Parent, false);
}

bool IRecycle::Reset() {
    auto pool = Pool.lock();
    if (!pool) return false;
    engine::GameObject* tpl = pool->PrefabGameObject.get();
    if (!tpl) return false;
    Park(*pool);
    std::vector<engine::Transform*> mine, theirs;
    gameObject()->GetComponentsInChildren<engine::Transform>(mine, true);
    tpl->GetComponentsInChildren<engine::Transform>(theirs, true);
    // Transforms are paired by position in the two walks. If a child was added or removed during
    // use, the pairs would no longer match, so the object is refused.
    if (mine.size() != theirs.size()) return false;
    for (size_t i = 0; i < mine.size(); ++i) {
        // LoadGameObject skips a zero position or rotation, so values left from the last use would
        // otherwise show up in the next.
        mine[i]->localPosition = theirs[i]->localPosition;
        mine[i]->localRotation = theirs[i]->localRotation;
        mine[i]->localScale = theirs[i]->localScale;
        const bool want = theirs[i]->gameObject()->activeSelf();
        // Set only on a difference, which spares needless activation changes.
        if (mine[i]->gameObject()->activeSelf() != want) mine[i]->gameObject()->SetActive(want);
    }
    return true;
}

namespace {

template <class C, class F>
void ForEachUnder(engine::GameObject* root, F f) {
    // The matches are gathered, inactive children included, before f runs on the first of them.
    std::vector<C*> found;
    root->GetComponentsInChildren<C>(found, true);
    for (C* c : found) f(*c);
}

}  // namespace

// Does not call the base Reset: transforms and child active flags stay as the last use left them,
// and a panel whose children changed is still accepted.
bool UIRecycle::Reset() {
    auto pool = Pool.lock();
    if (!pool) return false;
    // Without its template the pool was cleared: the panel is not taken back.
    if (!pool->PrefabGameObject) return false;
    Park(*pool);
    engine::GameObject* panel = gameObject();
    // Panel parts are told first, while the script listeners are still attached.
    ForEachUnder<engine::Component>(panel, [](engine::Component& c) {
        if (auto* part = dynamic_cast<IPanelRecycled*>(&c)) part->OnPanelRecycled();
    });
    // A reused panel is the same object, so handlers from the last use would fire again beside the
    // newly added ones.
    ForEachUnder<engine::Button>(panel, [](engine::Button& b) { DropScriptListeners(b.onClick); });
    ForEachUnder<engine::Toggle>(panel, [](engine::Toggle& t) { DropScriptListeners(t.onValueChanged); });
    ForEachUnder<engine::Slider>(panel, [](engine::Slider& s) { DropScriptListeners(s.onValueChanged); });
    ForEachUnder<engine::Scrollbar>(panel, [](engine::Scrollbar& s) { DropScriptListeners(s.onValueChanged); });
    ForEachUnder<engine::ScrollRect>(panel, [](engine::ScrollRect& s) { DropScriptListeners(s.onValueChanged); });
    ForEachUnder<engine::Dropdown>(panel, [](engine::Dropdown& d) { DropScriptListeners(d.onValueChanged); });
    // Input fields have two events that scripts can listen to, and both are emptied.
    ForEachUnder<engine::InputField>(panel, [](engine::InputField& f) {
        DropScriptListeners(f.onValueChanged);
        DropScriptListeners(f.onEndEdit);
    });
    return true;
}

bool EffectRecycle::Reset() {
    // The base goes first: it parks the object and refuses one whose transforms no longer pair up
    // with the template's.
    if (!IRecycle::Reset()) return false;
    auto pool = Pool.lock();
    engine::GameObject* tpl = pool ? pool->PrefabGameObject.get() : nullptr;
    if (!tpl) return true;
    // Effects switch their renderers on and off while they play.
    std::vector<engine::Renderer*> mine, theirs;
    gameObject()->GetComponentsInChildren<engine::Renderer>(mine, true);
    tpl->GetComponentsInChildren<engine::Renderer>(theirs, true);
    // Matching transform counts do not prove matching components, so renderers, and particle
    // systems below, are counted separately before pairing.
    if (mine.size() != theirs.size()) {
        VeltoEngine::DebugInfo::Log("EffectRecycle Error--" + pool->PrefabName, VeltoEngine::LogLevel::Error);
        return false;
    }
    for (size_t i = 0; i < mine.size(); ++i) mine[i]->SetEnabled(theirs[i]->enabled());
    std::vector<engine::ParticleSystem*> myParts, theirParts;
    gameObject()->GetComponentsInChildren<engine::ParticleSystem>(myParts, true);
    tpl->GetComponentsInChildren<engine::ParticleSystem>(theirParts, true);
    if (myParts.size() != theirParts.size()) {
        VeltoEngine::DebugInfo::Log("EffectRecycle Error -- " + pool->PrefabName, VeltoEngine::LogLevel::Error);
        return false;
    }
    // Undoes a loop setting changed during use, so a one-shot effect does not come back looping.
    for (size_t i = 0; i < myParts.size(); ++i) myParts[i]->loop = theirParts[i]->loop;
    return true;
}

void EffectRecycle::OnUse() {
    // Set on the first run from Start; from then on OnEnable replays the effect.
    used_ = true;
    std::vector<engine::ParticleSystem*> parts;
    gameObject()->GetComponentsInChildren<engine::ParticleSystem>(parts, true);
    for (auto* p : parts) p->Play(false);
}

// The first hand-out plays on the first frame (OnUse from Start); every
// later one as it is handed out.
void EffectRecycle::OnEnable() {
    // Before the first OnUse this does nothing, so the first activation does not play the effect
    // twice. Later, any re-enabling restarts it, not just a hand-out.
    if (used_) OnUse();
}
