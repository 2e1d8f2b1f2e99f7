#pragma once
// References inside object templates: a field that names another object or
// component of the same template, an asset, or a method to call.
//
// JSON forms of such a field:
//   {"ref": "Arm/Camera"}                          the object at this path from
//                                                  the template's root ("" is the root)
//   {"ref": "Arm/Camera", "component": "Camera"}   that object's first component of
//                                                  this registered type
//   {"asset": "Common/Animations/Shared/a.anim"}   an asset by content path
//   {"ref": "Panel", "component": "UILuaBridge", "method": "OnOk"}
//                                                  a call: the method registered under
//                                                  that name, found when the call fires
//   null                                           nothing
// A list field holds a JSON list of these.
//
// Whenever a template or a live object is instantiated, references to
// objects and components inside it point into the new copy; references to
// anything outside a copied live object keep their target. A path that
// names nothing is logged and leaves the field empty; velto-pack rejects it.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/bundle/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/MethodCall.h"
#include "engine/core/Ref.h"

namespace engine {

struct TemplateNode;

struct TemplateRef {
    enum class Kind { Object, Component, Asset, Call };
    Kind kind = Kind::Object;
    std::string path;       // object path from the root, or the asset's content path
    std::string component;  // registered type name (Component and Call)
    std::string method;     // Call

    // Whether the JSON value has the shape of a reference (an object with
    // "ref" or "asset").
    static bool Looks(const nlohmann::json& j);
    // False with a reason for a value that looks like a reference but is
    // not a valid one.
    static bool Parse(const nlohmann::json& j, TemplateRef& out, std::string* error = nullptr);
    nlohmann::json ToJson() const;
};

// The objects being made from one template, for binding references.
struct RefScope {
    GameObject* root = nullptr;
    GameObject* Find(const std::string& path) const;
};

// Original -> copy, for a live object and its copy.
struct RefMap {
    std::unordered_map<const GameObject*, GameObject*> objects;
    std::unordered_map<const Component*, Component*> components;
    template <class T>
    T* Map(T* p) const {
        if constexpr (std::is_same_v<std::remove_cv_t<T>, GameObject>) {
            auto it = objects.find(p);
            return it == objects.end() ? p : it->second;
        } else {
            auto it = components.find(p);
            return it == components.end() ? p : dynamic_cast<T*>(it->second);
        }
    }
};

// Where referenced assets come from (the host sets its resource manager
// here); none until set.
using TemplateAssetLoader = std::function<std::shared_ptr<Asset>(const std::string& contentPath)>;
void SetTemplateAssetLoader(TemplateAssetLoader loader);
std::shared_ptr<Asset> LoadTemplateAsset(const std::string& contentPath);

// The component's registered type name ("" when not registered).
std::string RegisteredTypeName(const Component& c);
// The first component of obj whose registered type name is `type`, or none.
Component* FindComponentByTypeName(const GameObject& obj, const std::string& type);
// Path of obj below root ("" for root itself); false when it is not inside.
bool RelativePath(const GameObject* root, const GameObject* obj, std::string& out);

// Every reference in a template that names nothing: each problem as
// "<Type>.<field> at <object path>: <what>". assetExists answers for
// content paths; kindsOf, when given, gives the kinds of asset a content
// path holds, and a reference in a field that takes other kinds of asset
// (a mesh field naming a sound) is a problem too.
using AssetKindsOf = std::function<std::vector<AssetKind>(const std::string& contentPath)>;
std::vector<std::string> CheckTemplateRefs(const TemplateNode& root,
                                           const std::function<bool(const std::string&)>& assetExists,
                                           const AssetKindsOf& kindsOf = {});

// --- field codecs for the component registry ---------------------------

// How a reference-holding member binds from JSON, remaps in a copy and is
// written back as JSON. Defined for Ref<GameObject>, Ref<T> of a transform
// or component type, std::shared_ptr<T> of an asset type, MethodCall, and
// std::vector of any of these.
template <class V, class = void>
struct RefField;

template <class T>
struct RefField<Ref<T>> {
    static bool Bind(Ref<T>& out, const nlohmann::json& j, const RefScope& scope, std::string* error) {
        out.reset();
        if (j.is_null()) return true;
        TemplateRef r;
        if (!TemplateRef::Parse(j, r, error)) return false;
        if (r.kind == TemplateRef::Kind::Asset || r.kind == TemplateRef::Kind::Call) {
            if (error) *error = "an object or component reference is expected";
            return false;
        }
        GameObject* obj = scope.Find(r.path);
        if (!obj) {
            if (error) *error = "\"" + r.path + "\" names no object of the template";
            return false;
        }
        if constexpr (std::is_same_v<T, GameObject>) {
            out = obj->ref();
            return true;
        } else {
            Component* c = r.component.empty() ? static_cast<Component*>(obj->GetComponent<T>())
                                               : FindComponentByTypeName(*obj, r.component);
            T* typed = dynamic_cast<T*>(c);
            if (!typed) {
                if (error)
                    *error = "\"" + r.path + "\" has no " + (r.component.empty() ? "such component" : r.component);
                return false;
            }
            out = typed->template RefAs<T>();
            return true;
        }
    }
    static void Remap(const Ref<T>& from, Ref<T>& to, const RefMap& map) {
        T* p = from.get();
        if (!p) return;
        T* mapped = map.Map(p);
        if (mapped == p) return;
        if constexpr (std::is_same_v<T, GameObject>)
            to = mapped->ref();
        else
            to = mapped->template RefAs<T>();
    }
    static nlohmann::json Capture(const Ref<T>& v, const GameObject* root) {
        T* p = v.get();
        if (!p) return nullptr;
        std::string path;
        if constexpr (std::is_same_v<T, GameObject>) {
            if (!RelativePath(root, p, path)) return nullptr;
            return TemplateRef{TemplateRef::Kind::Object, path, {}, {}}.ToJson();
        } else {
            if (!RelativePath(root, p->gameObject(), path)) return nullptr;
            return TemplateRef{TemplateRef::Kind::Component, path, RegisteredTypeName(*p), {}}.ToJson();
        }
    }
};

template <class A>
struct RefField<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
    static bool Bind(std::shared_ptr<A>& out, const nlohmann::json& j, const RefScope&, std::string* error) {
        out.reset();
        if (j.is_null()) return true;
        TemplateRef r;
        if (!TemplateRef::Parse(j, r, error)) return false;
        if (r.kind != TemplateRef::Kind::Asset) {
            if (error) *error = "an asset reference is expected";
            return false;
        }
        auto asset = std::dynamic_pointer_cast<A>(LoadTemplateAsset(r.path));
        if (!asset) {
            if (error) *error = "asset \"" + r.path + "\" was not found or is of another kind";
            return false;
        }
        out = std::move(asset);
        return true;
    }
    static bool Takes(AssetKind k) { return A::Accepts(k); }
    static void Remap(const std::shared_ptr<A>&, std::shared_ptr<A>&, const RefMap&) {}
    static nlohmann::json Capture(const std::shared_ptr<A>& v, const GameObject*) {
        if (!v || v->IsDestroyed()) return nullptr;
        return TemplateRef{TemplateRef::Kind::Asset, v->name(), {}, {}}.ToJson();
    }
};

template <>
struct RefField<MethodCall> {
    static bool Bind(MethodCall& out, const nlohmann::json& j, const RefScope& scope, std::string* error);
    static void Remap(const MethodCall& from, MethodCall& to, const RefMap& map);
    static nlohmann::json Capture(const MethodCall& v, const GameObject* root);
};

template <class V>
struct RefField<std::vector<V>> {
    static bool Bind(std::vector<V>& out, const nlohmann::json& j, const RefScope& scope, std::string* error) {
        out.clear();
        if (j.is_null()) return true;
        if (!j.is_array()) {
            if (error) *error = "a list of references is expected";
            return false;
        }
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            V v{};
            std::string why;
            if (!RefField<V>::Bind(v, j[i], scope, &why)) {
                if (error && ok) *error = "item " + std::to_string(i) + ": " + why;
                ok = false;
            }
            out.push_back(std::move(v));  // keeps the places of the items
        }
        return ok;
    }
    static bool Takes(AssetKind k)
        requires requires { RefField<V>::Takes(k); }
    {
        return RefField<V>::Takes(k);
    }
    static void Remap(const std::vector<V>& from, std::vector<V>& to, const RefMap& map) {
        for (size_t i = 0; i < from.size() && i < to.size(); ++i) RefField<V>::Remap(from[i], to[i], map);
    }
    static nlohmann::json Capture(const std::vector<V>& v, const GameObject* root) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& x : v) out.push_back(RefField<V>::Capture(x, root));
        return out;
    }
};

}  // namespace engine
