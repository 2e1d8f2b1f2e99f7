/*
 * Keeps a process-wide list of the live ScriptFunction constants, which the constructor and
 * destructor maintain and All and ResetCalls walk.
 */
#include "host/script/ScriptFunction.h"

#include <algorithm>

namespace {

// Made on first use, so constants in any translation unit may register
// during static initialisation.
std::vector<const ScriptFunction*>& Registry() {
    static std::vector<const ScriptFunction*> all;
    return all;
}

}  // namespace

ScriptFunction::ScriptFunction(std::string_view name, std::string_view arguments, std::string_view when)
    : name_(name), arguments_(arguments), when_(when) {
    Registry().push_back(this);
}

// The list is finished inside the first constructor, so for static constants it is destroyed after
// them and this erase still finds it.
ScriptFunction::~ScriptFunction() { std::erase(Registry(), this); }

std::vector<const ScriptFunction*> ScriptFunction::All() {
    std::vector<const ScriptFunction*> out = Registry();
    std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name() < b->name(); });
    return out;
}

void ScriptFunction::ResetCalls() {
    for (const ScriptFunction* f : Registry()) f->calls_.store(0, std::memory_order_relaxed);
}
