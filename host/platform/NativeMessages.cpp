#include "host/platform/NativeMessages.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TimerCore.h"
#include "engine/core/World.h"
#include "host/base/DebugInfo.h"

namespace VeltoEngine {
namespace {

// The first active object of that name at any depth, roots first in order.
engine::GameObject* FindByName(engine::GameObject* obj, const std::string& name) {
    if (!obj->activeInHierarchy()) return nullptr;
    if (obj->name() == name) return obj;
    for (engine::GameObject* child : obj->children())
        if (engine::GameObject* found = FindByName(child, name)) return found;
    return nullptr;
}

// The platform side names its receiver by object name only, and scene
// objects hang under their scene's root: a name without a path is looked
// for at any depth when no root has it.
engine::GameObject* Receiver(const std::string& objectName) {
    engine::World& world = engine::CurrentWorld();
    if (engine::GameObject* obj = world.Find(objectName)) return obj;
    if (objectName.empty() || objectName.find('/') != std::string::npos) return nullptr;
    for (engine::GameObject* root : world.Roots())
        if (engine::GameObject* found = FindByName(root, objectName)) return found;
    return nullptr;
}

}  // namespace

bool NativeMessages::Send(const std::string& objectName, const std::string& method, const std::string& arg) {
    engine::GameObject* obj = Receiver(objectName);
    if (!obj) {
        DebugInfo::Log("[native] message " + method + " for \"" + objectName + "\": no such object",
                       LogLevel::Error);
        return false;
    }
    DebugInfo::Log("[native] answer " + objectName + "." + method + "(" + arg + ")", LogLevel::Normal);
    bool handled = false;
    auto comps = obj->components();  // a handler may add components
    for (auto& c : comps) {
        if (c->IsDestroyed()) continue;
        if (auto* r = dynamic_cast<INativeMessageReceiver*>(c.get()); r && r->OnNativeMessage(method, arg))
            handled = true;
        else if (c->CallMethod(method))
            handled = true;
    }
    if (!handled)
        DebugInfo::Log("[native] \"" + objectName + "\" has no method " + method, LogLevel::Error);
    return handled;
}

void NativeMessages::Post(const std::string& objectName, const std::string& method, const std::string& arg) {
    // One frame on the engine's timers: the next frame's pass delivers it.
    engine::Engine::Current().timers().Add(
        1.0, [objectName, method, arg] { NativeMessages::Send(objectName, method, arg); }, nullptr,
        engine::TimeKind::Frames);
}

}  // namespace VeltoEngine
