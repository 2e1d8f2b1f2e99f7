/*
 * Writes the run's call figures as tab-separated text. Counters kept by the bindings and the
 * engine are summed by name and type, then matched with the class list of a freshly published Lua
 * state, so classes and ops that were never used appear with 0. StartCallCounting has to come
 * before the components of interest are made, or their instantiations are missing.
 */
#include "host/script/CallCountReport.h"

#include <algorithm>
#include <map>
#include <set>
#include <typeindex>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/files/AtomicFile.h"
#include "host/script/LuaHost.h"
#include "host/script/ScriptFunction.h"
#include "host/script/lua/CallCounts.h"
#include "host/script/lua/FrameLoop.h"
#include "host/script/lua/Lua.h"

namespace VeltoEngine {
namespace {

struct Counted {
    std::uint64_t calls = 0, callbacks = 0;
};

// Goes by the text of the documented parameter types; one such parameter in one overload is
// enough.
bool TakesFunction(const lua::MemberDoc& m) {
    for (const auto& sig : m.overloads)
        for (const auto& p : sig.params)
            if (p.starts_with("fun(") || p.starts_with("function")) return true;
    return false;
}

}  // namespace

void StartCallCounting() { engine::CountComponentTypes(true); }

std::string CallCountReport() {
    // Taken before the reference state below is made: making it calls nothing
    // of the game's, but the figures are the run's.
    std::map<std::string, Counted> ops;
    std::map<std::string, std::uint64_t> classCalls;
    for (const lua::OpCount* c : lua::AllCounts()) {
        Counted& o = ops[c->name];
        // Several counters may share a name, so they are added up. Relaxed loads suffice because
        // no other data is read on the strength of these values.
        o.calls += c->calls.load(std::memory_order_relaxed);
        o.callbacks += c->callbacks.load(std::memory_order_relaxed);
        if (!c->cls.empty()) classCalls[c->cls] += c->calls.load(std::memory_order_relaxed);
    }
    std::unordered_map<std::type_index, std::uint64_t> made;
    for (const auto& [type, n] : engine::ComponentTypeCounts()) made[type] += n;

    // The classes as the host publishes them, from a state of their own.
    lua::State state;
    lua::FrameLoop loop;
    LuaHost::Publish(state, loop);
    const lua::StateCore& core = *state.core();
    const lua::ClassInfo* component = nullptr;
    for (const lua::ClassInfo& c : core.classes)
        if (*c.type == typeid(engine::Component)) component = &c;
    std::map<const lua::ClassInfo*, std::uint64_t> instantiated;
    for (const lua::ClassInfo& c : core.classes) {
        auto it = made.find(std::type_index(*c.type));
        if (it == made.end()) continue;
        // An instance counts for its class and each registered base: 3 MainScene objects add 3 to
        // MainScene and 3 to SceneBase as well.
        for (const lua::ClassInfo* b = &c; b; b = b->base) instantiated[b] += it->second;
    }
    std::vector<const lua::ClassInfo*> classes;
    for (const lua::ClassInfo& c : core.classes) classes.push_back(&c);
    // Sorted by name so that two reports can be compared row by row.
    std::sort(classes.begin(), classes.end(), [](auto* a, auto* b) { return a->name < b->name; });

    std::string out = "# call counts of the run: class, op, callback and host rows (tab-separated)\n";
    if (!engine::CountingComponentTypes()) out += "# component instantiations were not counted in this process\n";
    for (const lua::ClassInfo* c : classes) {
        const bool isComponent = component && c->DerivesFrom(component);
        out += "class\t" + c->name + "\t" + (isComponent ? "component" : "class") + "\t" +
               std::to_string(instantiated[c]) + "\t" + std::to_string(classCalls[c->name]) + "\n";
    }
    // Joins ops documented as taking a function with ops whose callbacks were counted, so neither
    // an unused callback nor an undocumented one is left out. The set also removes repeats from
    // overloads.
    std::set<std::string> withCallbacks;
    for (const lua::ClassInfo* c : classes)
        for (const auto& m : c->docs) {
            if (m.kind == lua::MemberDoc::Kind::Constant) continue;
            const std::string name = c->name + "." + m.name;
            // The lookup adds a zero entry for an op that was never called, which the loop over
            // ops below passes over.
            out += "op\t" + name + "\t" + std::to_string(ops[name].calls) + "\n";
            if (TakesFunction(m)) withCallbacks.insert(name);
        }
    for (const auto& [name, o] : ops)
        if (o.callbacks) withCallbacks.insert(name);
    for (const std::string& name : withCallbacks)
        out += "callback\t" + name + "\t" + std::to_string(ops[name].callbacks) + "\n";
    for (const ScriptFunction* f : ScriptFunction::All())
        out += "host\t" + std::string(f->name()) + "\t" + std::to_string(f->calls()) + "\n";
    return out;
}

bool WriteCallCountReport(const std::string& path, std::string* error) {
    return engine::WriteFileAtomic(path, CallCountReport(), error);
}

}  // namespace VeltoEngine
