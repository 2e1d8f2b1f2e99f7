#pragma once
// The "g_" globals under which the scripts find the managers: the list of
// the composition root, which creates those managers. The Lua host sets
// them into its state before the main script runs and clears them when the
// managers go.
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace lua {
class State;
}

namespace VeltoEngine {

// Each global to its manager's single instance, in order (clear: to nil).
void SetManagerGlobals(lua::State& state, bool clear);
// The globals in their order, with their managers' types.
std::vector<std::pair<std::string, const std::type_info*>> ManagerGlobalTypes();

}  // namespace VeltoEngine
