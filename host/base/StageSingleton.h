#pragma once
// A manager that lives with its scene: visible, not kept across scene
// loads, and terminated when its object is destroyed.
#include "host/base/StageAllSceneSingleton.h"

namespace VeltoEngine {

template <class T>
class StageSingleton : public StageAllSceneSingleton<T> {
public:
    int GetHideFlag() override { return 0; }
    bool DestoryOnLoad() override { return false; }
    void OnDestroy() override {
        this->OnTerminate();
        StageAllSceneSingleton<T>::OnDestroy();
    }
};

}  // namespace VeltoEngine
