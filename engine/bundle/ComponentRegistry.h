#pragma once
// Component types by name, with their fields, so that object templates can
// make components and set their fields, and scene objects can be copied.
//
//   ComponentRegistry::Shared().Register<Spinner>("Spinner")
//       .Field("speed", &Spinner::speed)
//       .Field("target", getter, setter);   // custom JSON form
//
// A field converts to and from JSON for templates and copies directly from
// one component to another for instantiation from a live object.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/bundle/Asset.h"
#include "engine/bundle/JsonGlm.h"
#include "engine/bundle/TemplateRef.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class ComponentRegistry {
public:
    using Json = nlohmann::json;

    struct FieldInfo {
        std::string name;
        std::function<Json(const Component&)> get;
        // False (with a reason) when the value does not fit the field.
        std::function<bool(Component&, const Json&, std::string*)> set;
        std::function<void(const Component&, Component&)> copy;
        // Reference fields (TemplateRef.h) only: bound once every object of
        // the template exists, pointed into the copy after a live object is
        // copied, and written as paths from the root being captured.
        std::function<bool(Component&, const Json&, const RefScope&, std::string*)> bind;
        std::function<void(const Component& from, Component& to, const RefMap&)> remap;
        std::function<Json(const Component&, const GameObject* root)> capture;
        // Fields that take assets: the kinds they take (none: any kind),
        // so velto-pack refuses a reference to an asset of another kind.
        std::function<bool(AssetKind)> takesAsset;
    };
    struct TypeInfo {
        std::string name;
        std::type_index type = typeid(void);
        bool isTransform = false;
        // Adds the component (or, for a transform type, swaps it in).
        std::function<Component*(GameObject&)> add;
        std::vector<FieldInfo> fields;
        const FieldInfo* FindField(std::string_view field) const;
    };

    template <class T>
    class Builder {
    public:
        // A data member of T or of one of its bases.
        template <class M, class B>
        Builder& Field(std::string name, M B::*member) {
            static_assert(std::is_base_of_v<B, T>);
            FieldInfo f;
            f.name = std::move(name);
            f.get = [member](const Component& c) { return Json(static_cast<const T&>(c).*member); };
            f.set = [member](Component& c, const Json& j, std::string* error) {
                try {
                    static_cast<T&>(c).*member = j.get<M>();
                    return true;
                } catch (const nlohmann::json::exception& e) {
                    if (error) *error = e.what();
                    return false;
                }
            };
            f.copy = [member](const Component& from, Component& to) {
                static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
            };
            type_->fields.push_back(std::move(f));
            return *this;
        }
        // A field with its own JSON form. `set` answers false for a bad value.
        Builder& Field(std::string name, std::function<Json(const T&)> get, std::function<bool(T&, const Json&)> set) {
            FieldInfo f;
            f.name = std::move(name);
            f.get = [get](const Component& c) { return get(static_cast<const T&>(c)); };
            f.set = [set, n = f.name](Component& c, const Json& j, std::string* error) {
                if (set(static_cast<T&>(c), j)) return true;
                if (error) *error = "bad value for field " + n;
                return false;
            };
            f.copy = [get, set](const Component& from, Component& to) {
                set(static_cast<T&>(to), get(static_cast<const T&>(from)));
            };
            type_->fields.push_back(std::move(f));
            return *this;
        }
        // A field naming objects, components, assets or calls (TemplateRef.h):
        // Ref<GameObject>, Ref<a transform or component type>,
        // std::shared_ptr<an asset type>, MethodCall, or a std::vector of one.
        template <class M, class B>
        Builder& Reference(std::string name, M B::*member) {
            static_assert(std::is_base_of_v<B, T>);
            return ReferenceAt<M>(std::move(name), [member](T& c) -> M& { return c.*member; });
        }
        // A control's event: its template field lists the calls wired to it
        // ([{"ref": path, "component": type, "method": name}, ...]), made
        // after the event's listeners with the event's value.
        template <class B, class... A>
        Builder& Event(std::string name, UIEvent<A...> B::*event) {
            static_assert(std::is_base_of_v<B, T>);
            return ReferenceAt<std::vector<MethodCall>>(std::move(name),
                                                        [event](T& c) -> std::vector<MethodCall>& { return (c.*event).calls; });
        }
        // A reference-holding value reached through `at`.
        template <class M, class At>
        Builder& ReferenceAt(std::string name, At at) {
            using Codec = RefField<M>;
            auto cat = [at](const T& c) -> const M& { return at(const_cast<T&>(c)); };
            FieldInfo f;
            f.name = std::move(name);
            f.bind = [at](Component& c, const Json& j, const RefScope& scope, std::string* error) {
                return Codec::Bind(at(static_cast<T&>(c)), j, scope, error);
            };
            // Set outside a template: paths start at the object's top root.
            f.set = [at](Component& c, const Json& j, std::string* error) {
                return Codec::Bind(at(static_cast<T&>(c)), j, RefScope{TopRoot(c)}, error);
            };
            f.get = [cat](const Component& c) { return Codec::Capture(cat(static_cast<const T&>(c)), TopRoot(c)); };
            f.capture = [cat](const Component& c, const GameObject* root) {
                return Codec::Capture(cat(static_cast<const T&>(c)), root);
            };
            f.copy = [at, cat](const Component& from, Component& to) { at(static_cast<T&>(to)) = cat(static_cast<const T&>(from)); };
            f.remap = [at, cat](const Component& from, Component& to, const RefMap& map) {
                Codec::Remap(cat(static_cast<const T&>(from)), at(static_cast<T&>(to)), map);
            };
            if constexpr (requires(AssetKind k) { Codec::Takes(k); })
                f.takesAsset = [](AssetKind k) { return Codec::Takes(k); };
            type_->fields.push_back(std::move(f));
            return *this;
        }
        // The kinds of asset the field last added takes, for a field of its
        // own JSON form that holds an asset reference (a texture, a mesh).
        Builder& TakesAssets(bool (*accepts)(AssetKind)) {
            type_->fields.back().takesAsset = accepts;
            return *this;
        }
        // How the field last added copies from a live component (the
        // default goes through its JSON form).
        Builder& CopyAs(std::function<void(const T& from, T& to)> copy) {
            type_->fields.back().copy = [copy](const Component& from, Component& to) {
                copy(static_cast<const T&>(from), static_cast<T&>(to));
            };
            return *this;
        }

    private:
        friend class ComponentRegistry;
        explicit Builder(TypeInfo* t) : type_(t) {}
        static GameObject* TopRoot(const Component& c) {
            GameObject* at = c.gameObject();
            while (at && at->parent()) at = at->parent();
            return at;
        }
        TypeInfo* type_;
    };

    static ComponentRegistry& Shared();

    // Registers (or replaces) a component type under a name.
    template <class T>
    Builder<T> Register(const std::string& name) {
        TypeInfo* t = Add(name, typeid(T));
        t->isTransform = std::is_base_of_v<Transform, T>;
        if constexpr (std::is_base_of_v<Transform, T>)
            t->add = [](GameObject& o) -> Component* { return o.ReplaceTransform<T>(); };
        else
            t->add = [](GameObject& o) -> Component* { return o.AddComponent<T>(); };
        return Builder<T>(t);
    }

    const TypeInfo* Find(std::string_view name) const;
    // The registration of the component's own (most derived) type, or none.
    const TypeInfo* FindFor(const Component& c) const;

private:
    TypeInfo* Add(const std::string& name, std::type_index type);
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    std::map<std::type_index, TypeInfo*> byType_;
};

}  // namespace engine
