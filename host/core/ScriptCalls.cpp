/*
 * Holds one handler for the whole process and forwards script calls to it by function name.
 */
#include "host/core/ScriptCalls.h"

#include "engine/core/Log.h"

namespace VeltoEngine {
namespace {
ScriptCalls::Handler& Slot() {
    static ScriptCalls::Handler handler;
    return handler;
}
}  // namespace

void ScriptCalls::SetHandler(Handler handler) { Slot() = std::move(handler); }

void ScriptCalls::CallByName(const std::string& function, const ScriptArgs& args) {
    // Calls a copy, so a handler that replaces or removes itself stays alive until it returns.
    if (auto handler = Slot()) {
        handler(function, args);
        return;
    }
    engine::LogInfo("script call " + function + ": no script host");
}

}  // namespace VeltoEngine
