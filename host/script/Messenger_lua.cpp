#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "host/base/DebugInfo.h"
#include "host/base/Messenger.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

using VeltoEngine::EventArgs;
using VeltoEngine::EventArgSource;
using VeltoEngine::Messenger;

namespace {

// The argument types an event's values cross between the host and Lua as.
struct Conversion {
    int (*push)(lua_State* L, const void* value);
    // Into a std::optional of the type; false when the Lua value is not one.
    bool (*read)(lua_State* L, int idx, void* out);
};

template <class T>
std::pair<const std::type_index, Conversion> Converts() {
    return {typeid(T), Conversion{[](lua_State* L, const void* v) { return lua::Push(L, *static_cast<const T*>(v)); },
                                  [](lua_State* L, int idx, void* out) {
                                      try {
                                          *static_cast<std::optional<T>*>(out) = lua::Stack<T>::Get(L, idx);
                                          return true;
                                      } catch (const std::exception&) {
                                          return false;
                                      }
                                  }}};
}

// Pushed to Lua only: a host that takes a C string would keep a pointer
// into a Lua string nothing holds.
template <class T>
std::pair<const std::type_index, Conversion> PushesOnly() {
    return {typeid(T), Conversion{[](lua_State* L, const void* v) { return lua::Push(L, *static_cast<const T*>(v)); },
                                  [](lua_State*, int, void*) { return false; }}};
}

const std::unordered_map<std::type_index, Conversion>& Conversions() {
    static const std::unordered_map<std::type_index, Conversion> table{
        Converts<bool>(),          Converts<int>(),          Converts<unsigned>(),
        Converts<long>(),          Converts<unsigned long>(), Converts<long long>(),
        Converts<unsigned long long>(), Converts<float>(),   Converts<double>(),
        Converts<std::string>(),   PushesOnly<const char*>(), PushesOnly<std::string_view>(),
        Converts<lua::Value>(),    Converts<lua::Function>(), Converts<engine::GameObject*>(),
        Converts<engine::Component*>(), Converts<engine::Transform*>(),
    };
    return table;
}

// A broadcast's values on their way into a Lua listener.
struct PushedArgs {
    const EventArgs* args;
    const std::string* eventType;
};

// The Lua values of a script's broadcast, read as the event's types.
class LuaArgs : public EventArgSource {
public:
    explicit LuaArgs(lua::StackArgs args) : args_(args) {}
    size_t Count() const override { return static_cast<size_t>(args_.count); }
    bool Read(size_t i, std::type_index type, void* out) const override {
        auto it = Conversions().find(type);
        return it != Conversions().end() && it->second.read(args_.L, args_.first + static_cast<int>(i), out);
    }

private:
    lua::StackArgs args_;
};

}  // namespace

template <>
struct lua::Stack<PushedArgs> {
    static int Push(lua_State* L, const PushedArgs& a) {
        const EventArgs& args = *a.args;
        if (!lua_checkstack(L, static_cast<int>(args.count) + 2)) throw Error("Lua stack overflow");
        for (size_t i = 0; i < args.count; ++i) {
            auto it = Conversions().find(args.types[i]);
            if (it != Conversions().end()) {
                it->second.push(L, args.values[i]);
                continue;
            }
            // The listener still hears the event, with nil in its place.
            VeltoEngine::DebugInfo::Log("event \"" + *a.eventType + "\": argument " + std::to_string(i + 1) +
                                            " (" + VeltoEngine::DemangledName(args.types[i]) +
                                            ") has no Lua form; the listener gets nil",
                                        VeltoEngine::LogLevel::Error);
            lua_pushnil(L);
        }
        return static_cast<int>(args.count);
    }
};

namespace {

// A Lua listener takes whatever form its event has and hears every argument;
// it is found again by its function.
const void* Identity(lua_State* L, const lua::Function& fn) {
    fn.PushTo(L);
    const void* p = lua_topointer(L, -1);
    lua_pop(L, 1);
    return p;
}

void AddListener(const std::string& eventType, lua::Function fn, lua_State* L) {
    if (fn.IsNil()) return;
    VeltoEngine::AnyListener listener;
    listener.identity = Identity(L, fn);
    listener.owner = lua::StateCore::From(L);
    listener.call = [fn, eventType](const EventArgs& args) { fn.Call(PushedArgs{&args, &eventType}); };
    Messenger::AddAnyListener(eventType, std::move(listener));
}

void RemoveListener(const std::string& eventType, lua::Function fn, lua_State* L) {
    if (fn.IsNil()) return;
    Messenger::RemoveAnyListener(eventType, Identity(L, fn));
}

void Broadcast(const std::string& eventType, lua::StackArgs args) {
    if (args.count > 3) throw std::runtime_error("an event takes at most three arguments");
    // Read as the type the event's listeners take; an event heard only by
    // scripts and never broadcast takes the script's values as they are.
    if (Messenger::BroadcastFrom(eventType, LuaArgs(args))) return;
    auto at = [&](int i) { return lua::Value(args.L, args.first + i); };
    switch (args.count) {
        case 0: Messenger::Broadcast(eventType); break;
        case 1: Messenger::Broadcast(eventType, at(0)); break;
        case 2: Messenger::Broadcast(eventType, at(0), at(1)); break;
        default: Messenger::Broadcast(eventType, at(0), at(1), at(2)); break;
    }
}

}  // namespace

void RegisterMessengerLua(lua_State* L) {
    lua::Class<Messenger>(L, "VeltoEngine.Messenger")
        .Static("AddListener", &AddListener)
        .Static("RemoveListener", &RemoveListener)
        .Static("Broadcast", &Broadcast)
        .Static("MarkAsPermanent", &Messenger::MarkAsPermanent)
        .Static("Cleanup", &Messenger::Cleanup)
        .Static("PrintEventTable", &Messenger::PrintEventTable);
}
