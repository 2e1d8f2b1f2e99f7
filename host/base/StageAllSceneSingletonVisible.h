#pragma once
// An all-scene manager whose scene object is visible in scene listings.
#include "host/base/StageAllSceneSingleton.h"

namespace VeltoEngine {

template <class T>
class StageAllSceneSingletonVisible : public StageAllSceneSingleton<T> {
public:
    int GetHideFlag() override { return 0; }
    bool DestoryOnLoad() override { return true; }
    void OnInit() override {}
};

}  // namespace VeltoEngine
