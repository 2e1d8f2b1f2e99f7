#pragma once
// A manager that is a component on a scene object of its own, found or made
// by Create. The static reference is weak: once the object is destroyed,
// Instance() reads none instead of pointing at a dead component.
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "host/base/IManagerBase.h"
#include "host/base/TypeName.h"

namespace VeltoEngine {

template <class T>
class StageAllSceneSingleton : public engine::Component, public IManagerBase {
public:
    void Init() override {
        if (_Initialized) return;
        if (T* inst = _instance.get()) inst->OnInit();
        else OnInit();
        _Initialized = true;
    }
    int GetHideFlag() override { return 1; }
    bool DestoryOnLoad() override { return true; }
    virtual void OnAppQuit() {}
    void OnInit() override {}
    void OnTerminate() override {}

    bool Initialized() const { return _Initialized; }
    static T* Instance() { return _instance.get(); }

    // Finds a live T in the loaded scenes, or makes an object named after T
    // with a new T and initialises it. A found component is initialised by
    // its own first frame.
    static T* Create() {
        if (T* inst = _instance.get()) return inst;
        engine::World& world = engine::CurrentWorld();
        _instance = nullptr;
        for (auto* root : world.Roots()) {
            if (root->IsDestroyPending()) continue;  // going at the end of this frame
            if (auto* found = root->GetComponentInChildren<T>()) {
                _instance = found->template RefAs<T>();
                break;
            }
        }
        if (!_instance) {
            engine::GameObject* obj = world.CreateObject(FullTypeName<T>());
            T* made = obj->AddComponent<T>();
            _instance = made->template RefAs<T>();
            if (made->DestoryOnLoad()) world.DontDestroyOnLoad(obj);
            // The engine has no hide flags; GetHideFlag() stays the answer.
            made->Init();
        }
        return _instance.get();
    }

    // Runs OnTerminate once and drops the static reference; the object stays.
    void Terminate() {
        if (_Initialized) {
            if (T* inst = _instance.get()) inst->OnTerminate();
        }
        _Initialized = false;
        _instance = nullptr;
    }

    // Creation hook.
    void Awake() override {
        if (!_instance) _instance = this->template RefAs<T>();
    }
    // Destruction hook.
    void OnDestroy() override {}
    // First-frame hook.
    void Start() override {
        if (T* inst = _instance.get()) inst->Init();
        else engine::LogError(name() + " (" + FullTypeName<T>() + ")" + "not Init, please Check");
    }
    void OnApplicationQuit() override { OnAppQuit(); }

private:
    inline static engine::Ref<T> _instance;
    bool _Initialized = false;
};

}  // namespace VeltoEngine
