#pragma once
// The scene graph: owns every scene object, runs the per-object fixed calls
// for the main loop, defers destruction to the end of the frame, and loads
// scenes (dropping everything not kept across loads).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);

    // Marks for destruction at the end of the frame. The object (and its
    // children) still work until then and count as none afterwards.
    void Destroy(GameObject* obj);
    void Destroy(Component* c);
    void DestroyImmediate(GameObject* obj);
    // Destroys a component now: it is disabled and told, and from here on
    // counts as none (GetComponent skips it, so a new one of its type can
    // be added at once). It leaves its object's list at the frame's end.
    void DestroyImmediate(Component* c);
    // Runs pending destructions now (the main loop calls it at frame end).
    void FlushDestroyed();

    void DontDestroyOnLoad(GameObject* obj);

    // Active object by path "A/B/C" from a root, or none.
    GameObject* Find(std::string_view path) const;
    std::vector<GameObject*> Roots() const;
    size_t ObjectCount() const { return objects_.size() - holes_; }
    // Counts destructions of objects and components, so a holder of many
    // can tell nothing it holds was destroyed since it last looked.
    uint64_t destructions() const { return destructions_; }

    // Scenes: a loader fills a named scene with objects. Loading a scene
    // destroys every root object that is not kept across loads.
    using SceneLoader = std::function<bool(World&, const std::string& name)>;
    void RegisterScene(const std::string& name, SceneLoader loader);
    void SetSceneLoaderFallback(SceneLoader loader);
    bool HasScene(const std::string& name) const;
    bool LoadScene(const std::string& name);
    const std::string& activeSceneName() const { return activeScene_; }

    // Per-frame passes, called by the main loop.
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void BroadcastFocus(bool hasFocus);
    void BroadcastPause(bool paused);
    void BroadcastQuit();

    // Called by objects and components; not for general use.
    void OnComponentAttached(Component* c);
    void OnActivationChanged(GameObject* obj, bool nowActive);

private:
    void EnsureStarted(Component* c);
    void DestroyNow(GameObject* obj);
    void DestroyComponentNow(Component& c);
    template <class F> void ForEachActiveComponent(F&& f);

    void Compact();
    // Creation order. A destroyed object leaves a null slot until the next
    // compaction, so destroying many objects stays linear.
    std::vector<std::shared_ptr<GameObject>> objects_;
    size_t holes_ = 0;
    int passDepth_ = 0;  // frame passes under way (they may nest)
    std::vector<std::shared_ptr<GameObject>> graveyard_;
    uint64_t destructions_ = 0;
    std::vector<Ref<GameObject>> pendingObjects_;
    std::vector<std::weak_ptr<Component>> pendingComponents_;
    // Components destroyed at once, still on their object's list until the
    // frame's end.
    std::vector<std::pair<std::weak_ptr<Component>, std::weak_ptr<GameObject>>> detachPending_;
    std::map<std::string, SceneLoader> scenes_;
    SceneLoader fallbackLoader_;
    std::string activeScene_;
};

}  // namespace engine
