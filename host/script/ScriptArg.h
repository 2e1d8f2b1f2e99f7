#pragma once
// One argument of a call from host code into a Lua function by name. Host
// code packs what it passes (numbers, strings, flags, engine objects) into
// these, so the callers never see the Lua headers; the Lua host turns each
// into a Lua value at the call. Text given as a C string or a view is
// referred to, not copied: a ScriptArg lives only for the call it is made
// for (a std::string is kept).
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

class ScriptArg {
public:
    using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, std::string_view,
                                 engine::Ref<engine::Component>, engine::Ref<engine::GameObject>>;

    ScriptArg() = default;
    ScriptArg(std::nullptr_t) {}
    ScriptArg(bool b) : value_(b) {}
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    ScriptArg(T n) : value_(static_cast<int64_t>(n)) {}
    template <class T>
        requires std::is_enum_v<T>
    ScriptArg(T e) : value_(static_cast<int64_t>(e)) {}
    template <class T>
        requires std::is_floating_point_v<T>
    ScriptArg(T x) : value_(static_cast<double>(x)) {}
    ScriptArg(const char* s) : value_(std::string_view(s ? s : "")) {}
    ScriptArg(std::string s) : value_(std::move(s)) {}
    ScriptArg(std::string_view s) : value_(s) {}
    // A component or object goes to Lua as itself (none once destroyed).
    template <class T>
        requires std::is_base_of_v<engine::Component, T>
    ScriptArg(T* c) {
        if (c) value_ = c->template RefAs<engine::Component>();
    }
    ScriptArg(engine::GameObject* o) {
        if (o) value_ = o->ref();
    }

    const Storage& value() const { return value_; }
    bool IsNil() const { return std::holds_alternative<std::monostate>(value_); }

private:
    Storage value_;
};
