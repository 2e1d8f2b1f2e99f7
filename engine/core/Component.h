#pragma once
// Base of every behaviour attached to a scene object. The engine calls the
// fixed calls below at their moments; a component overrides the ones it uses.
#include <functional>
#include <memory>
#include <cstdint>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>
#include <variant>

#include "engine/core/Ref.h"

namespace engine {

class GameObject;
class Transform;
class Task;
class TaskHandle;

// What a call by name carries: nothing, or the value of what raised it (a
// slider's value, a toggle's state, an animation event's parameter).
using MethodArg = std::variant<std::monostate, bool, int, float, std::string>;

class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;

    // Fixed calls, in the order the engine makes them.
    virtual void Awake() {}                       // creation (object active)
    virtual void OnEnable() {}
    virtual void Start() {}                       // first frame, before Update
    virtual void FixedUpdate() {}                 // every physics step
    virtual void Update() {}                      // every frame
    virtual void LateUpdate() {}                  // every frame, after Update
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    GameObject* gameObject() const { return owner_; }
    Transform* transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool IsDestroyed() const { return destroyed_; }

    template <class T>
    Ref<T> RefAs() { return Ref<T>(std::dynamic_pointer_cast<T>(shared_from_this())); }

    // Calls by name. A component lists the methods that the engine (or the
    // native side) may call by name; Invoke and SendMessage reach only those.
    // A method without a parameter ignores what the call carries.
    void RegisterMethod(const std::string& name, std::function<void()> fn);
    void RegisterMethod(const std::string& name, std::function<void(const MethodArg&)> fn);
    bool HasMethod(const std::string& name) const;
    bool CallMethod(const std::string& name, const MethodArg& arg = {});

    // Timed calls by method name, on game time; they fire while the
    // object is inactive too.
    void Invoke(const std::string& method, double delay);
    void InvokeRepeating(const std::string& method, double delay, double rate);
    void CancelInvoke(const std::string& method);
    void CancelInvoke();
    bool IsInvoking(const std::string& method) const;

    // Frame tasks owned by this component; they end when it is destroyed
    // or its object is deactivated.
    TaskHandle StartTask(Task task);
    void StopTask(const TaskHandle& handle);
    void StopAllTasks();

private:
    friend class GameObject;
    friend class World;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable sent and OnDisable not yet
    bool destroyPending_ = false;
    bool destroyed_ = false;
    std::unordered_map<std::string, std::function<void(const MethodArg&)>> methods_;
};

// Components attached to objects, by their most derived type, counted only
// once asked for (`velto run --call-counts`): coverage of which kinds a run made.
void CountComponentTypes(bool on);
bool CountingComponentTypes();
void CountComponentType(const Component& c);
std::vector<std::pair<std::type_index, std::uint64_t>> ComponentTypeCounts();

}  // namespace engine
