#include "host/platform/NativeMessages.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "host/base/DebugInfo.h"

namespace VeltoEngine {
namespace {

engine::Task DeliverNextFrame(std::string objectName, std::string method, std::string arg) {
    co_await engine::NextFrame{};
    NativeMessages::Send(objectName, method, arg);
}

}  // namespace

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
    engine::Engine::Current().tasks().Start(DeliverNextFrame(objectName, method, arg), nullptr,
                                            "native message " + method);
}

}  // namespace VeltoEngine
