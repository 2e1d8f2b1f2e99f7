/*
 * Gives a component its calls by name, timed calls and frame tasks, and counts component types
 * when asked. Named methods live in a table per component; Invoke and InvokeRepeating check that
 * table before they queue anything with the current engine. Cancelling and stopping do nothing
 * without a current engine, while queuing and starting go through Engine::Current, which throws if
 * there is none.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/InvokeScheduler.h"
#include "engine/core/Log.h"

namespace engine {

Transform* Component::transform() const { return owner_ ? owner_->transform() : nullptr; }

const std::string& Component::name() const {
    // The result is a reference, so the case without an owner needs a string that outlives the
    // call.
    static const std::string empty;
    return owner_ ? owner_->name() : empty;
}

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // The new flag is kept even when the object is inactive or missing; only the notification is
    // skipped.
    if (!owner_ || destroyed_ || !owner_->activeInHierarchy()) return;
    if (value) {
        owner_->world()->OnComponentAttached(this);
    } else if (enabledCalled_) {
        // Cleared before the call, so code run from OnDisable already sees the pair as closed.
        enabledCalled_ = false;
        OnDisable();
    }
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}

void Component::RegisterMethod(const std::string& name, std::function<void()> fn) {
    // Wrapped to drop the argument, so both overloads share one table. Registering a name again
    // replaces its earlier entry.
    methods_[name] = [fn = std::move(fn)](const MethodArg&) { fn(); };
}

void Component::RegisterMethod(const std::string& name, std::function<void(const MethodArg&)> fn) {
    methods_[name] = std::move(fn);
}

bool Component::HasMethod(const std::string& name) const { return methods_.count(name) != 0; }

bool Component::CallMethod(const std::string& name, const MethodArg& arg) {
    auto it = methods_.find(name);
    if (it == methods_.end()) return false;
    auto fn = it->second;  // the call may re-register
    fn(arg);
    return true;
}

void Component::Invoke(const std::string& method, double delay) {
    if (!HasMethod(method)) {
        LogError("Invoke: " + name() + " has no method \"" + method + "\"");
        return;
    }
    auto& e = Engine::Current();
    e.invokes().Add(this, method, delay, 0.0);
}

void Component::InvokeRepeating(const std::string& method, double delay, double rate) {
    if (!HasMethod(method)) {
        LogError("InvokeRepeating: " + name() + " has no method \"" + method + "\"");
        return;
    }
    auto& e = Engine::Current();
    e.invokes().Add(this, method, delay, rate);
}

void Component::CancelInvoke(const std::string& method) {
    if (Engine::HasCurrent()) Engine::Current().invokes().Cancel(this, method);
}

void Component::CancelInvoke() { CancelInvoke(std::string()); }

bool Component::IsInvoking(const std::string& method) const {
    return Engine::HasCurrent() && Engine::Current().invokes().IsPending(this, method);
}

TaskHandle Component::StartTask(Task task) {
    if (destroyed_) return {};
    return Engine::Current().tasks().Start(std::move(task), this);
}

void Component::StopTask(const TaskHandle& handle) {
    if (Engine::HasCurrent()) Engine::Current().tasks().Stop(handle);
}

void Component::StopAllTasks() {
    if (Engine::HasCurrent()) Engine::Current().tasks().StopOwnedBy(this);
}

}  // namespace engine

namespace engine {
namespace {
bool g_countTypes = false;
std::unordered_map<std::type_index, std::uint64_t>& TypeCounts() {
    static std::unordered_map<std::type_index, std::uint64_t> counts;
    return counts;
}
}  // namespace

void CountComponentTypes(bool on) { g_countTypes = on; }
bool CountingComponentTypes() { return g_countTypes; }
void CountComponentType(const Component& c) {
    // Through a reference to a polymorphic class, typeid gives the most derived type, so the
    // object must be fully constructed by now.
    if (g_countTypes) ++TypeCounts()[std::type_index(typeid(c))];
}
std::vector<std::pair<std::type_index, std::uint64_t>> ComponentTypeCounts() {
    // Copied out of a hash map, so the order is unspecified.
    return {TypeCounts().begin(), TypeCounts().end()};
}

}  // namespace engine
