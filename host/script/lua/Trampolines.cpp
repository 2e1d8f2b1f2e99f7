// The pool's C functions: each is two loads and a jump, instantiated at
// compile time.
#include <array>
#include <cstddef>
#include <utility>

#include "host/script/lua/Trampoline.h"

namespace lua {
namespace detail {

Trampoline g_trampolines[kTrampolines];

namespace {

template <int N>
int Enter(lua_State* L) {
    const Trampoline& t = g_trampolines[N];
    return t.call(L, t.slot);
}

template <int... N>
constexpr std::array<lua_CFunction, sizeof...(N)> MakeEnters(std::integer_sequence<int, N...>) {
    return {&Enter<N>...};
}
constexpr std::array<lua_CFunction, kTrampolines> kEnters = MakeEnters(std::make_integer_sequence<int, kTrampolines>{});

}  // namespace

lua_CFunction TrampolineFunction(int n) { return kEnters[static_cast<std::size_t>(n)]; }

}  // namespace detail
}  // namespace lua
