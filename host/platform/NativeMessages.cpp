#include "host/platform/NativeMessages.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TimerCore.h"
#include "host/base/DebugInfo.h"

namespace VeltoEngine {
bool NativeMessages::Send(const std::string& objectName, const std::string& method, const std::string& arg) {
    engine::GameObject* obj = engine::CurrentWorld().Find(objectName);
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
