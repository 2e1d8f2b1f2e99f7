/*
 * Keeps scene objects in one list in creation order and drives their components from Awake to
 * OnDestroy. Passes walk that list by index, so destruction during a pass only empties a slot, and
 * Compact closes the gaps once no pass is running. Destroy queues work for FlushDestroyed, while
 * DestroyImmediate and LoadScene tear down on the spot; for objects all of these end in
 * DestroyNow. Flags on each component record which calls it has had, so that Awake and Start come
 * once and OnDisable answers an earlier OnEnable.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/InvokeScheduler.h"
#include "engine/core/Log.h"

namespace engine {

World::World() = default;

World::~World() {
    // Tear down without fixed calls: the engine sent OnApplicationQuit before.
    for (auto& o : objects_) {
        if (!o) continue;
        for (auto& c : o->components_) c->destroyed_ = true;
        o->destroyed_ = true;
        // Parent and child links are plain pointers; they are cut before the list lets go of any
        // object.
        o->children_.clear();
        o->parent_ = nullptr;
    }
    objects_.clear();
}

GameObject* World::CreateObject(std::string name, GameObject* parent) {
    auto obj = std::make_shared<GameObject>(this, std::move(name));
    GameObject* raw = obj.get();
    // The slot number lets DestroyNow find the object without a search; Compact must keep it
    // current.
    raw->worldIndex_ = objects_.size();
    objects_.push_back(obj);
    if (parent && !parent->destroyed_) {
        raw->parent_ = parent;
        // The active state is copied directly, with no activation calls, as the object has no
        // components yet. A destroyed parent is ignored and the object becomes a root.
        raw->activeInHierarchy_ = parent->activeInHierarchy_;
        parent->children_.push_back(raw);
    }
    raw->AddComponent<Transform>();
    return raw;
}

// On an inactive object nothing happens yet: OnActivationChanged calls this again when the object
// becomes active, and Awake runs then.
void World::OnComponentAttached(Component* c) {
    auto* o = c->owner_;
    if (!o || c->destroyed_ || !o->activeInHierarchy()) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
    }
    // Checked again because Awake may have disabled or destroyed the component. The flag is set
    // before OnEnable, so a nested call cannot send it twice.
    if (c->enabled_ && !c->enabledCalled_ && !c->destroyed_) {
        c->enabledCalled_ = true;
        c->OnEnable();
    }
}

void World::OnActivationChanged(GameObject* obj, bool nowActive) {
    // Walks a copy, since the calls below may add or remove components.
    auto comps = obj->components_;
    for (auto& c : comps) {
        if (c->destroyed_) continue;
        if (nowActive) {
            OnComponentAttached(c.get());
        } else {
            // A deactivated object's frame tasks end with it (its timed
            // calls by name do not: they fire while it is inactive).
            c->StopAllTasks();
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
        }
    }
    // A child switched off by itself is skipped with its whole subtree: it was inactive before and
    // stays so whatever its parent does.
    auto kids = obj->children_;
    for (auto* k : kids)
        if (k->activeSelf_ && !k->destroyed_) OnActivationChanged(k, nowActive);
}

void World::Destroy(GameObject* obj) {
    if (!obj || obj->destroyed_ || obj->destroyPending_) return;
    obj->destroyPending_ = true;
    // The pending flag set above keeps an object from being queued twice.
    pendingObjects_.push_back(obj->ref());
}

void World::Destroy(Component* c) {
    if (!c || c->destroyed_ || c->destroyPending_) return;
    if (c->owner_ && c == c->owner_->transform_) {
        LogError("a transform cannot be destroyed; destroy its object instead");
        return;
    }
    c->destroyPending_ = true;
    pendingComponents_.push_back(c->weak_from_this());
}

void World::DestroyImmediate(GameObject* obj) {
    if (!obj || obj->destroyed_) return;
    auto keep = obj->shared_from_this();
    DestroyNow(obj);
}

// Destroys the subtree depth first, children before their parent. On one object every due
// OnDisable runs before the first OnDestroy, so components can still reach their siblings while
// being disabled.
void World::DestroyNow(GameObject* obj) {
    if (obj->destroyed_) return;
    // Holds the object to the end of this function, because its owning slot is emptied further
    // down.
    auto keep = obj->shared_from_this();
    auto kids = obj->children_;
    for (auto* k : kids) DestroyNow(k);
    const bool active = obj->activeInHierarchy();
    auto comps = obj->components_;
    for (auto& c : comps) {
        if (c->destroyed_) continue;
        if (active && c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
    }
    for (auto& c : comps) {
        // An OnDisable above may already have destroyed this component.
        if (c->destroyed_) continue;
        if (c->awoken_) c->OnDestroy();
        c->destroyed_ = true;
        ++destructions_;
        if (Engine::HasCurrent()) {
            Engine::Current().tasks().StopOwnedBy(c.get());
            Engine::Current().invokes().Cancel(c.get(), {});
        }
    }
    obj->DetachFromParent();
    obj->destroyed_ = true;
    ++destructions_;
    if (obj->worldIndex_ < objects_.size() && objects_[obj->worldIndex_].get() == obj) {
        // A pass may be inside this object's calls: it is freed when the
        // pass ends.
        if (passDepth_ > 0)
            graveyard_.push_back(std::move(objects_[obj->worldIndex_]));
        objects_[obj->worldIndex_] = nullptr;
        ++holes_;
    }
}

void World::Compact() {
    // The passes walk the list by index: slots stay put until they end.
    if (holes_ == 0 || passDepth_ > 0) return;
    // Slides live objects down in order and renumbers them: [A, null, B] becomes [A, B], and B's
    // index goes from 2 to 1.
    size_t out = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
        if (!objects_[i]) continue;
        objects_[i]->worldIndex_ = out;
        if (out != i) objects_[out] = std::move(objects_[i]);
        ++out;
    }
    objects_.resize(out);
    holes_ = 0;
}

void World::DestroyImmediate(Component* c) {
    if (!c || c->destroyed_) return;
    if (c->owner_ && c == c->owner_->transform_) {
        LogError("a transform cannot be destroyed; destroy its object instead");
        return;
    }
    auto keep = c->shared_from_this();
    DestroyComponentNow(*c);
    // Off its object's list once no pass can be walking it.
    c->destroyPending_ = true;
    if (c->owner_) detachPending_.emplace_back(c->weak_from_this(), c->owner_->weak_from_this());
}

void World::DestroyComponentNow(Component& c) {
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
    }
    if (c.awoken_) c.OnDestroy();
    c.destroyed_ = true;
    ++destructions_;
    if (Engine::HasCurrent()) {
        Engine::Current().tasks().StopOwnedBy(&c);
        Engine::Current().invokes().Cancel(&c, {});
    }
}

void World::FlushDestroyed() {
    // These components were already told and marked destroyed by DestroyImmediate; only their list
    // entries remain. If the owner is gone too, there is nothing to remove.
    for (auto& [weakComponent, weakOwner] : std::exchange(detachPending_, {})) {
        auto c = weakComponent.lock();
        auto o = weakOwner.lock();
        if (!c || !o || o->destroyed_) continue;
        auto& v = o->components_;
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
    }
    // OnDestroy may destroy more; keep going until nothing is pending.
    while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
        // Takes the queue into a local, so that destructions requested by the calls below land in
        // the emptied member. An object queued by a component's OnDestroy is handled later in this
        // same round; a component queued by an object's OnDestroy waits for the next round.
        auto comps = std::move(pendingComponents_);
        pendingComponents_.clear();
        for (auto& w : comps) {
            auto c = w.lock();
            // It may have been destroyed directly since it was queued.
            if (!c || c->destroyed_) continue;
            auto* o = c->owner_;
            DestroyComponentNow(*c);
            if (o) {
                auto& v = o->components_;
                v.erase(std::remove(v.begin(), v.end(), c), v.end());
            }
        }
        auto objs = std::move(pendingObjects_);
        pendingObjects_.clear();
        for (auto& r : objs) {
            auto sp = r.weak().lock();
            if (sp && !sp->destroyed_) DestroyNow(sp.get());
        }
    }
    Compact();
}

void World::DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    GameObject* root = obj;
    while (root->parent_) root = root->parent_;
    // The mark goes on the root, since LoadScene looks at roots only; the whole tree is kept with
    // it.
    root->dontDestroyOnLoad_ = true;
}

// "/A/B/C" is split into the root name "A" and the rest "B/C". Root names may repeat: when one
// root lacks the rest of the path, the search goes on to the next of that name.
GameObject* World::Find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (auto& o : objects_) {
        if (!o || o->parent_ || o->destroyed_ || o->name_ != first) continue;
        if (!o->activeInHierarchy()) continue;
        GameObject* found = rest.empty() ? o.get() : o->Find(rest);
        if (found && found->activeInHierarchy()) return found;
    }
    return nullptr;
}

std::vector<GameObject*> World::Roots() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o && !o->parent_ && !o->destroyed_) out.push_back(o.get());
    return out;
}

void World::RegisterScene(const std::string& name, SceneLoader loader) { scenes_[name] = std::move(loader); }
void World::SetSceneLoaderFallback(SceneLoader loader) { fallbackLoader_ = std::move(loader); }
// Once a fallback loader is set, the answer is true for every name.
bool World::HasScene(const std::string& name) const { return scenes_.count(name) || fallbackLoader_; }

bool World::LoadScene(const std::string& name) {
    auto it = scenes_.find(name);
    SceneLoader loader = it != scenes_.end() ? it->second : fallbackLoader_;
    // Checked before anything is destroyed, so an unknown name leaves the current scene as it was.
    if (!loader) {
        LogError("scene \"" + name + "\" is not known");
        return false;
    }
    for (auto* root : Roots())
        if (!root->dontDestroyOnLoad_) DestroyNow(root);
    Compact();
    // Set before the loader runs, so the loader already sees the new name; it stays set even if
    // the loader returns false.
    activeScene_ = name;
    return loader(*this, name);
}

void World::EnsureStarted(Component* c) {
    if (!c->started_) {
        c->started_ = true;
        c->Start();
    }
}

// A pass visits the objects that existed when it began, in creation order,
// and on each object the components it has when the pass reaches it; an
// object or component that is inactive, disabled or destroyed by then (or by
// an earlier call of the same object) is skipped. Nothing is copied: the
// lists are walked by index, compaction waits for the pass to end, and an
// object destroyed at once lives on in the graveyard until then.
template <class F>
void World::ForEachActiveComponent(F&& f) {
    ++passDepth_;
    // Both counts are fixed up front, so objects and components added during the pass wait for a
    // later one.
    const size_t n = objects_.size();
    for (size_t i = 0; i < n; ++i) {
        GameObject* o = objects_[i].get();
        if (!o || !o->activeInHierarchy()) continue;
        auto& comps = o->components_;
        const size_t m = comps.size();
        for (size_t j = 0; j < m; ++j) {
            Component* c = comps[j].get();
            if (!c->enabled_ || c->destroyed_ || !o->activeInHierarchy()) continue;
            f(c);
        }
    }
    // Only the outermost pass frees the graveyard; a nested one ending at depth 1 leaves it, as
    // the outer pass may still be inside one of those objects.
    if (--passDepth_ == 0) graveyard_.clear();
}

namespace {
inline bool StillRuns(const Component* c, const GameObject* o) { return c->enabled() && !c->IsDestroyed() && o->activeInHierarchy(); }
}  // namespace

void World::RunFixedUpdate() {
    ForEachActiveComponent([this](Component* c) {
        EnsureStarted(c);
        // Start may have disabled or destroyed the component or deactivated its object, so the
        // state is checked again.
        if (StillRuns(c, c->gameObject())) c->FixedUpdate();
    });
}

void World::RunUpdate() {
    ForEachActiveComponent([this](Component* c) {
        EnsureStarted(c);
        if (StillRuns(c, c->gameObject())) c->Update();
    });
}

void World::RunLateUpdate() {
    ForEachActiveComponent([](Component* c) {
        // Late updates never start a component, so one that has not had Start is passed over.
        if (c->started_) c->LateUpdate();
    });
}

// Unlike the update passes, the broadcasts do not look at started_, so a component may be told
// before its Start.
void World::BroadcastFocus(bool hasFocus) {
    ForEachActiveComponent([hasFocus](Component* c) { c->OnApplicationFocus(hasFocus); });
}

void World::BroadcastPause(bool paused) {
    ForEachActiveComponent([paused](Component* c) { c->OnApplicationPause(paused); });
}

void World::BroadcastQuit() {
    ForEachActiveComponent([](Component* c) { c->OnApplicationQuit(); });
}

}  // namespace engine
