#pragma once
// The pool of C functions for bound functions registered on a class. Each
// finds its slot in a static table, which through the C API is cheaper than
// reading the closure's upvalue; Callable.cpp hands the entries out. Kept
// apart from Callable.h so the file that instantiates the pool stays quick
// to compile.
#include <lua.hpp>

namespace lua {
namespace detail {

struct FunctionSlot;
// What a call of a bound function runs, given its slot.
using SlotCall = int (*)(lua_State* L, FunctionSlot* slot);

struct Trampoline {
    SlotCall call = nullptr;
    FunctionSlot* slot = nullptr;
};
// About three states with the whole host API bound at once.
inline constexpr int kTrampolines = 4096;
extern Trampoline g_trampolines[kTrampolines];
// The C function that runs entry n.
lua_CFunction TrampolineFunction(int n);

}  // namespace detail
}  // namespace lua
