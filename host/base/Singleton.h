#pragma once
// A manager that is a plain object (no scene object): one instance per
// class, made by Create, dropped by Terminate.
#include <memory>

#include "host/base/IManagerBase.h"

namespace VeltoEngine {

template <class T>
class Singleton : public IManagerBase {
public:
    // Initialises once; later calls do nothing.
    void Init() override {
        if (_Initialized) return;
        if (ms_instance) ms_instance->OnInit();
        else OnInit();
        _Initialized = true;
    }
    int GetHideFlag() override { return 1; }
    bool DestoryOnLoad() override { return true; }
    void OnInit() override {}
    void OnTerminate() override {}

    bool Initialized() const { return _Initialized; }
    static T* Instance() { return ms_instance.get(); }

    static T* Create() {
        if (!ms_instance) {
            ms_instance = std::make_unique<T>();
            ms_instance->Init();
        }
        return ms_instance.get();
    }

    // Runs OnTerminate and drops the instance. The object is freed as this
    // returns (nothing here touches it after), so callers reach the manager
    // through Instance() only and never keep the pointer.
    void Terminate() {
        if (_Initialized && ms_instance) ms_instance->OnTerminate();
        std::unique_ptr<T> old = std::move(ms_instance);
    }

private:
    bool _Initialized = false;
    inline static std::unique_ptr<T> ms_instance;
};

}  // namespace VeltoEngine
