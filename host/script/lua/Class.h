#pragma once
// Registration of host classes, enumerations and constant tables, by the
// exact names scripts use:
//
//   lua::Class<DownManager>(L, "DownManager")
//       .StaticProperty("Instance", &DownManager::Instance)   // DownManager.Instance
//       .Method("DownlaodFile", &DownManager::DownlaodFile);
//   lua::Class<UILuaBridge, LuaBridge>(L, "UILuaBridge")     // LuaBridge registered first
//       .Property("EnabledUpdatePerSecond", &LuaBridge::GetPerSecond, &LuaBridge::SetPerSecond)
//       .Field("EnabledUpdate", &LuaBridge::EnabledUpdate);
//   lua::Enum<SceneID>(L, "SceneID").Value("NULL", SceneID::NONE).Value("Main", SceneID::Main);
//
// Lua sees a global table per class (static functions, static properties,
// constants; Class.Method(obj, ...) works too) and instances whose methods,
// properties and fields resolve through the class and then its bases. A
// name registered twice becomes an overload chosen by the arguments. Names
// may be dotted ("VeltoEngine.Messenger") to nest a table.
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <lua.hpp>

#include "host/script/lua/Callable.h"
#include "host/script/lua/Object.h"
#include "host/script/lua/Stack.h"
#include "host/script/lua/StateCore.h"

namespace lua {
namespace detail {

ClassInfo* RegisterClass(lua_State* L, const std::type_info& type, std::string_view name,
                         const std::type_info* baseType, void* (*toBase)(void*), bool (*isDestroyed)(void*));
// Pushes the table at a dotted global path, creating missing tables.
void PushTablePath(lua_State* L, std::string_view path);
// Pops the value on top and stores it at a dotted global path.
void SetGlobalPath(lua_State* L, std::string_view path);
// Sets table[name] (table from a registry ref) to the value on top, popping it.
void SetInRef(lua_State* L, int tableRef, const char* name);

}  // namespace detail

template <class T, class Base = void>
class Class {
    static_assert(std::is_void_v<Base> || std::is_base_of_v<Base, T>, "Base must be a base class of T");

public:
    Class(lua_State* L, std::string_view name) : L_(L) {
        const std::type_info* base = nullptr;
        void* (*toBase)(void*) = nullptr;
        if constexpr (!std::is_void_v<Base>) {
            base = &typeid(Base);
            toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
        }
        bool (*destroyed)(void*) = nullptr;
        if constexpr (detail::HasIsDestroyed<T>) destroyed = &detail::IsDestroyedThunk<T>;
        info_ = detail::RegisterClass(L, typeid(T), name, base, toBase, destroyed);
    }

    // A function of the class table: Class.Name(...).
    template <class F>
    Class& Static(const char* name, F fn) {
        Add(info_->tableRef, name, detail::MakeCallable(std::move(fn)));
        return *this;
    }
    // obj:Name(...). A member function of T or of a base of T, or a callable
    // whose first parameter is the object (T& / const T&).
    template <class F>
    Class& Method(const char* name, F fn) {
        Add(info_->membersRef, name, detail::MakeCallable(AsMethod(std::move(fn)), true));
        return *this;
    }
    // obj.Name reads through the getter; writing without a setter is an error.
    template <class G>
    Class& Property(const char* name, G getter) {
        Add(info_->gettersRef, name, detail::MakeCallable(AsMethod(std::move(getter)), true));
        return *this;
    }
    template <class G, class S>
    Class& Property(const char* name, G getter, S setter) {
        Property(name, std::move(getter));
        Add(info_->settersRef, name, detail::MakeCallable(AsMethod(std::move(setter)), true));
        return *this;
    }
    // A data member read and written as obj.Name (read-only when const).
    // Lua gets a copy of the value.
    template <class M, class U>
    Class& Field(const char* name, M U::*member) {
        static_assert(std::is_base_of_v<U, T>);
        Property(name, [member](const T& self) -> std::remove_cv_t<M> { return self.*member; });
        if constexpr (!std::is_const_v<M>)
            Add(info_->settersRef, name,
                detail::MakeCallable([member](T& self, M value) { self.*member = std::move(value); }, true));
        return *this;
    }
    template <class M, class U>
    Class& ReadOnlyField(const char* name, M U::*member) {
        static_assert(std::is_base_of_v<U, T>);
        return Property(name, [member](const T& self) -> std::remove_cv_t<M> { return self.*member; });
    }
    // Class.Name through a getter (and setter) taking no object.
    template <class G>
    Class& StaticProperty(const char* name, G getter) {
        Add(info_->staticGettersRef, name, detail::MakeCallable(std::move(getter)));
        return *this;
    }
    template <class G, class S>
    Class& StaticProperty(const char* name, G getter, S setter) {
        StaticProperty(name, std::move(getter));
        Add(info_->staticSettersRef, name, detail::MakeCallable(std::move(setter)));
        return *this;
    }
    // A static variable as Class.Name (read-only when const).
    template <class V>
    Class& StaticField(const char* name, V* var) {
        StaticProperty(name, [var]() -> std::remove_cv_t<V> { return *var; });
        if constexpr (!std::is_const_v<V>)
            Add(info_->staticSettersRef, name, detail::MakeCallable([var](V value) { *var = std::move(value); }));
        return *this;
    }
    // A plain value in the class table.
    template <class V>
    Class& Constant(const char* name, V&& value) {
        Document(MemberDoc::Kind::Constant, name, nullptr).valueKind = detail::LuaKind<V>();
        lua::Push(L_, std::forward<V>(value));
        detail::SetInRef(L_, info_->tableRef, name);
        return *this;
    }
    // Class.New(...) makes an object Lua owns (shared with the host when
    // handed over as std::shared_ptr).
    template <class... P>
    Class& Constructor(const char* name = "New") {
        return Static(name, [](P... args) { return std::make_shared<T>(std::forward<P>(args)...); });
    }

    const ClassInfo& info() const { return *info_; }

private:
    template <class R, class U, class... P>
    static auto AsMethod(R (U::*pm)(P...)) {
        static_assert(std::is_base_of_v<U, T>);
        return [pm](T& self, P... args) -> R { return (self.*pm)(std::forward<P>(args)...); };
    }
    template <class R, class U, class... P>
    static auto AsMethod(R (U::*pm)(P...) const) {
        static_assert(std::is_base_of_v<U, T>);
        return [pm](const T& self, P... args) -> R { return (self.*pm)(std::forward<P>(args)...); };
    }
    template <class R, class U, class... P>
    static auto AsMethod(R (U::*pm)(P...) noexcept) {
        static_assert(std::is_base_of_v<U, T>);
        return [pm](T& self, P... args) -> R { return (self.*pm)(std::forward<P>(args)...); };
    }
    template <class R, class U, class... P>
    static auto AsMethod(R (U::*pm)(P...) const noexcept) {
        static_assert(std::is_base_of_v<U, T>);
        return [pm](const T& self, P... args) -> R { return (self.*pm)(std::forward<P>(args)...); };
    }
    template <class F>
        requires(!std::is_member_function_pointer_v<F>)
    static F AsMethod(F fn) {
        return fn;
    }

    // The reference keeps what each registration published: setters mark
    // their property writable, a getter gives its kind, a function each of
    // its overloads.
    MemberDoc& Document(MemberDoc::Kind kind, const char* name, const detail::Callable* c) {
        MemberDoc* doc = nullptr;
        for (auto& d : info_->docs)
            if (d.kind == kind && d.name == name) doc = &d;
        if (!doc) {
            doc = &info_->docs.emplace_back();
            doc->kind = kind;
            doc->name = name;
        }
        if (c) doc->overloads.push_back({c->ParamKinds(), c->ResultKind()});
        return *doc;
    }
    void Record(int tableRef, const char* name, const detail::Callable& c) {
        using K = MemberDoc::Kind;
        if (tableRef == info_->membersRef) Document(K::Method, name, &c);
        else if (tableRef == info_->tableRef) Document(K::Static, name, &c);
        else if (tableRef == info_->gettersRef) Document(K::Property, name, nullptr).valueKind = c.ResultKind();
        else if (tableRef == info_->staticGettersRef)
            Document(K::StaticProperty, name, nullptr).valueKind = c.ResultKind();
        else if (tableRef == info_->settersRef) Document(K::Property, name, nullptr).writable = true;
        else if (tableRef == info_->staticSettersRef) Document(K::StaticProperty, name, nullptr).writable = true;
    }

    void Add(int tableRef, const char* name, std::unique_ptr<detail::Callable> c) {
        Record(tableRef, name, *c);
        lua_rawgeti(L_, LUA_REGISTRYINDEX, tableRef);
        detail::SetFunction(L_, -1, name, info_->name + "." + name, std::move(c), info_->name);
        lua_pop(L_, 1);
    }

    lua_State* L_;
    ClassInfo* info_;
};

// A table of named values at a (dotted) global name, created or extended.
class Constants {
public:
    Constants(lua_State* L, std::string_view name);
    ~Constants();
    Constants(const Constants&) = delete;
    Constants& operator=(const Constants&) = delete;

    template <class V>
    Constants& Set(const char* name, V&& value) {
        if (doc_) {
            std::string text;
            using D = std::remove_cvref_t<V>;
            if constexpr (std::is_enum_v<D>) text = std::to_string(static_cast<long long>(value));
            else if constexpr (std::is_integral_v<D>) text = std::to_string(value);
            doc_->values.push_back({name, detail::LuaKind<V>(), std::move(text)});
        }
        lua::Push(L_, std::forward<V>(value));
        detail::SetInRef(L_, ref_, name);
        return *this;
    }

protected:
    lua_State* L_;
    int ref_;
    StateCore::ConstantsDoc* doc_ = nullptr;
};

// An enumeration: its names with their numbers.
template <class E>
class Enum : public Constants {
    static_assert(std::is_enum_v<E>);

public:
    Enum(lua_State* L, std::string_view name) : Constants(L, name) {
        if (doc_) doc_->isEnum = true;
    }
    Enum& Value(const char* name, E value) {
        Set(name, value);
        return *this;
    }
};

}  // namespace lua
