#pragma once
// The Lua-visible operations of every class the scripts reach, as the
// system's description of each class lists them, each marked built or
// placeholder. The table itself is in LuaOperations.cpp.
//
// A placeholder fails loudly when a script reaches it: calling it (or
// reading or writing it, for a property) raises the Lua error
// "<Class>.<Operation> is not available in this build", never a bare
// "attempt to call a nil value" and never a silent success. A class that
// has no glue at all yet gets a table of its placeholders under its name.
//
// Building an operation: register it in the class's glue file as usual,
// then flip its row in LuaOperations.cpp from Placeholder to Built.
// LuaRegistryTest checks both directions: a Built row must be registered
// for real, and a Placeholder row must still be a placeholder (a row left
// as Placeholder after its glue landed fails the test and says so).
//
// Host code whose work is missing behind a built operation throws
// VeltoEngine::NotAvailable (host/base/NotAvailable.h) where the work would
// start; the script gets "<Class>.<Operation>: <the work> is not available
// in this build".
#include <span>
#include <string>

struct lua_State;

namespace lua::glue {

enum class OpKind {
    Method,          // obj:Name(...) (also Class.Name(obj, ...))
    Static,          // Class.Name(...)
    Property,        // obj.Name, read and possibly written
    StaticProperty,  // Class.Name, read and possibly written
};

enum class OpState { Built, Placeholder };

struct LuaOperation {
    const char* cls;  // the name scripts use, dotted when nested ("VeltoEngine.Messenger")
    const char* name;
    OpKind kind;
    OpState state;
};

// A class as a whole: Built when its issue is done; then none of its rows
// may be a placeholder.
struct LuaClassState {
    const char* cls;
    OpState state;
    bool manager;  // shows the members every manager singleton shows (Instance, Create, ...)
};

std::span<const LuaOperation> LuaOperations();
std::span<const LuaClassState> LuaClasses();
// Every row, with the manager base rows of each manager class added.
std::span<const LuaOperation> AllLuaOperations();

// Registers a placeholder for every Placeholder row whose name the class
// does not have yet; run after every glue file.
void RegisterPlaceholders(lua_State* L);

// Pushes what a script reaches as cls.name / obj.name (the function, the
// getter of a property), or nil when the class has no such member.
void PushOperation(lua_State* L, const LuaOperation& op);
// Whether the value at idx is a placeholder this state made.
bool IsPlaceholder(lua_State* L, int idx);
// The error text of a placeholder.
std::string NotAvailableMessage(const char* cls, const char* name);

}  // namespace lua::glue
