#pragma once
// One argument of a call from host code into a Lua function by name. Host
// code packs what it passes (numbers, strings, flags, engine objects) into
// these, so the callers never see the Lua headers; the Lua host turns each
// into a Lua value at the call. Text given as a C string, a view or a
// std::string lvalue is referred to, not copied: a ScriptArg lives only for
// the call it is made for (a std::string rvalue is kept). A settings value
// goes as its own kind; vectors, colours and rectangles are referred to and
// arrive as tables of named numbers, as the settings store gives them.
//
// A plain tagged union rather than a std::variant: every host-to-Lua call
// builds and drops these, and a number, flag or borrowed text then costs
// neither a visit to push nor one to destroy.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "host/net/StringParser.h"

class ScriptArg {
public:
    // Kinds from OwnedText on own a member that needs destroying; Setting
    // refers to a settings value of a kind with no plain Lua form.
    enum class Kind : uint8_t { Nil, Boolean, Number, Text, Setting, OwnedText, Component, Object };

    ScriptArg() noexcept {}
    ScriptArg(std::nullptr_t) noexcept {}
    ScriptArg(bool b) noexcept : kind_(Kind::Boolean) { boolean_ = b; }
    // Lua numbers are doubles: integers and enums become one here.
    template <class T>
        requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
    ScriptArg(T n) noexcept : kind_(Kind::Number) {
        number_ = static_cast<double>(n);
    }
    template <class T>
        requires std::is_enum_v<T>
    ScriptArg(T e) noexcept : ScriptArg(static_cast<std::underlying_type_t<T>>(e)) {}
    ScriptArg(const char* s) noexcept : ScriptArg(s ? std::string_view(s) : std::string_view()) {}
    ScriptArg(std::string_view s) noexcept : kind_(Kind::Text) { text_ = {s.data(), s.size()}; }
    ScriptArg(const std::string& s) noexcept : ScriptArg(std::string_view(s)) {}
    ScriptArg(std::string&& s) : kind_(Kind::OwnedText) { new (&owned_) std::string(std::move(s)); }
    // A component or object goes to Lua as itself (none once destroyed).
    template <class T>
        requires std::is_base_of_v<engine::Component, T>
    ScriptArg(T* c) {
        if (!c) return;
        new (&component_) engine::Ref<engine::Component>(c->template RefAs<engine::Component>());
        kind_ = Kind::Component;
    }
    ScriptArg(engine::GameObject* o) {
        if (!o) return;
        new (&object_) engine::Ref<engine::GameObject>(o->ref());
        kind_ = Kind::Object;
    }

    ScriptArg(const VeltoEngine::Value& v) noexcept {
        std::visit(
            [&](const auto& x) {
                using X = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<X, std::monostate>) {
                } else if constexpr (std::is_same_v<X, bool>) {
                    kind_ = Kind::Boolean;
                    boolean_ = x;
                } else if constexpr (std::is_arithmetic_v<X>) {
                    kind_ = Kind::Number;
                    number_ = static_cast<double>(x);
                } else if constexpr (std::is_same_v<X, std::string>) {
                    kind_ = Kind::Text;
                    text_ = {x.data(), x.size()};
                } else {
                    kind_ = Kind::Setting;
                    setting_ = &v;
                }
            },
            v);
    }
    // Referred to: a temporary value would be gone before the call.
    ScriptArg(VeltoEngine::Value&&) = delete;

    ScriptArg(const ScriptArg& o) { CopyFrom(o); }
    ScriptArg(ScriptArg&& o) noexcept { MoveFrom(std::move(o)); }
    ScriptArg& operator=(const ScriptArg& o) {
        if (this != &o) {
            ScriptArg copy(o);
            Reset();
            MoveFrom(std::move(copy));
        }
        return *this;
    }
    ScriptArg& operator=(ScriptArg&& o) noexcept {
        if (this != &o) {
            Reset();
            MoveFrom(std::move(o));
        }
        return *this;
    }
    ~ScriptArg() {
        if (kind_ >= Kind::OwnedText) DestroyOwned();
    }

    Kind kind() const { return kind_; }
    bool IsNil() const { return kind_ == Kind::Nil; }
    // Each valid for its kind only.
    bool boolean() const { return boolean_; }
    double number() const { return number_; }
    std::string_view text() const {
        return kind_ == Kind::OwnedText ? std::string_view(owned_) : std::string_view(text_.data, text_.size);
    }
    const engine::Ref<engine::Component>& component() const { return component_; }
    const engine::Ref<engine::GameObject>& object() const { return object_; }
    const VeltoEngine::Value& setting() const { return *setting_; }

private:
    struct Borrowed {
        const char* data;
        size_t size;
    };

    void Reset() noexcept {
        if (kind_ >= Kind::OwnedText) DestroyOwned();
        kind_ = Kind::Nil;
    }
    void DestroyOwned() noexcept {
        switch (kind_) {
            case Kind::OwnedText: owned_.~basic_string(); break;
            case Kind::Component: component_.~Ref(); break;
            case Kind::Object: object_.~Ref(); break;
            default: break;
        }
    }
    void CopyFrom(const ScriptArg& o) {
        switch (o.kind_) {
            case Kind::OwnedText: new (&owned_) std::string(o.owned_); break;
            case Kind::Component: new (&component_) engine::Ref<engine::Component>(o.component_); break;
            case Kind::Object: new (&object_) engine::Ref<engine::GameObject>(o.object_); break;
            default: std::memcpy(static_cast<void*>(&text_), &o.text_, sizeof text_); break;
        }
        kind_ = o.kind_;
    }
    void MoveFrom(ScriptArg&& o) noexcept {
        switch (o.kind_) {
            case Kind::OwnedText: new (&owned_) std::string(std::move(o.owned_)); break;
            case Kind::Component: new (&component_) engine::Ref<engine::Component>(std::move(o.component_)); break;
            case Kind::Object: new (&object_) engine::Ref<engine::GameObject>(std::move(o.object_)); break;
            default: std::memcpy(static_cast<void*>(&text_), &o.text_, sizeof text_); break;
        }
        kind_ = o.kind_;
    }

    Kind kind_ = Kind::Nil;
    union {
        bool boolean_;
        double number_;
        Borrowed text_;
        const VeltoEngine::Value* setting_;
        std::string owned_;
        engine::Ref<engine::Component> component_;
        engine::Ref<engine::GameObject> object_;
    };
};
