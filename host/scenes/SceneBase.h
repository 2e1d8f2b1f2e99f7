#pragma once
// A scene's controller: its life cycle (load, activation, unload, delete),
// told to Lua by global function name with the controller's class name.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "host/input/TouchListener.h"
#include "host/scenes/SceneID.h"

class SceneLuaBridge;
namespace engine {
class Camera;
}

class SceneBase : public TouchListener {
public:
    // Registration priorities with the touch dispatcher while active.
    static constexpr int kTouchPriority = 2000;
    static constexpr int kCameraControlTouchPriority = 199999;
    SceneID ID() const { return _ID; }
    void SetID(SceneID id) { _ID = id; }
    // The scene's camera controller; none until the scene has one.
    engine::Ref<engine::Component> SceneCameraControl;
    // Sets it; while the scene is active the touch dispatcher changes over
    // from the old one to the new one.
    void SetSceneCameraControl(engine::Component* control);

    bool LoadSync() const { return _LoadSync; }
    void SetLoadSync(bool sync) { _LoadSync = sync; }
    bool AllSceneDataLoaded() const { return _AllSceneDataLoaded; }
    bool SceneLoaded() const { return _SceneLoaded; }
    SceneLuaBridge* GetSceneLuaBridge() const;
    // The first camera among the camera controller's children, or none.
    engine::Camera* GetCamera() const;

    // The name Lua receives with every scene event ("MainScene").
    std::string ClassName() const;

    virtual void OnInit() {}
    virtual void OnUnload();
    virtual void OnDelete() {}
    virtual void SetActive(bool flag);
    virtual bool IsInSelectedState() { return false; }
    virtual bool OnLoadScene() { return true; }
    virtual void BeforeSceneLoad();
    virtual void AfterSceneLoad();
    virtual void Run(float /*frameTime*/) {}
    virtual void FixedRun() {}

    // A scene takes touch starts and drags that reach it (listeners after
    // it do not see them).
    bool On_TouchStart(const Gesture&) override { return true; }
    bool On_Swipe(const Gesture&) override { return true; }

    void Init() { OnInit(); }
    // BeforeSceneLoad; the first time also OnLoadScene and, when it answers
    // true, AfterSceneLoad; then SetActive(true).
    void LoadScene();
    void Unload();
    void SetVisible(bool flag);

    // Objects kept across engine scene loads until ClearCacheScene.
    static void DontDestroyOnLoad(engine::GameObject* obj);
    void DontDestroyOnLoad() { DontDestroyOnLoad(gameObject()); }
    static void ClearCacheScene();

    // Creation: OnInit.
    void Awake() override { Init(); }

protected:
    SceneID _ID = SceneID::NULL_;
    engine::Ref<SceneLuaBridge> _luaBridge;
    bool _LoadSync = false;
    bool _SceneLoaded = false;
    bool _AllSceneDataLoaded = false;

    inline static std::vector<engine::Ref<engine::GameObject>> _sceneCache;

public:
    // Entries in the cache, live or not.
    static size_t CachedSceneCount() { return _sceneCache.size(); }
};
