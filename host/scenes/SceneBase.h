#pragma once
// A scene's controller and the scene identifiers.
// Waits on scene management and touch dispatch; filled by their subsystems.
#include <cstdint>

#include "engine/core/Component.h"

// Scripts see NULL_ as "NULL" (a reserved name in C++).
enum class SceneID : int32_t { NULL_ = 0, Initialize = 1, Main = 2 };

class SceneBase : public engine::Component {
public:
    SceneID ID() const { return _ID; }
    void SetID(SceneID id) { _ID = id; }

protected:
    SceneID _ID = SceneID::NULL_;
};
