#pragma once
// A named scene object: a transform, components, children, activation.
// Objects are owned by the World; everyone else holds Ref<GameObject>.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class World;

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    GameObject(World* world, std::string name);
    ~GameObject();

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    std::string tag;
    int layer = 0;

    Transform* transform() const { return transform_; }
    World* world() const { return world_; }
    Ref<GameObject> ref() { return Ref<GameObject>(shared_from_this()); }

    // Activation: activeSelf is this object's own flag; it acts only when
    // every ancestor is active too.
    bool activeSelf() const { return activeSelf_; }
    // Kept up to date on every activation or parent change, so the frame
    // passes read one flag instead of walking the parent chain.
    bool activeInHierarchy() const { return activeInHierarchy_ && !destroyed_; }
    void SetActive(bool value);

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    // Descendant by relative path "A/B/C", or none.
    GameObject* Find(std::string_view path) const;
    std::string Path() const;

    bool IsDestroyed() const { return destroyed_; }
    bool IsDestroyPending() const { return destroyPending_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    // The component added first whose type is T (or derives from it), or none.
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy())
            if (auto* p = GetComponent<T>()) return p;
        for (auto* ch : children_)
            if (auto* p = ch->GetComponentInChildren<T>(includeInactive)) return p;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy())
            for (auto* p : GetComponents<T>()) out.push_back(p);
        for (auto* ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetOrAddComponent() {
        if (auto* p = GetComponent<T>()) return p;
        return AddComponent<T>();
    }
    // Swaps the plain transform for a derived one (for example a UI
    // rectangle transform), keeping its local placement.
    template <class T>
    T* ReplaceTransform() {
        static_assert(std::is_base_of_v<Transform, T>);
        if (auto* t = dynamic_cast<T*>(transform_)) return t;
        auto c = std::make_shared<T>();
        T* raw = c.get();
        SwapTransform(std::move(c));
        return raw;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Calls the named method on every component that registered it.
    // Returns whether any did.
    bool SendMessage(const std::string& method, const MethodArg& arg = {});

private:
    friend class World;
    friend class Component;
    friend class Transform;
    void AttachComponent(std::shared_ptr<Component> c);
    void SwapTransform(std::shared_ptr<Transform> t);
    void DetachFromParent();
    void PropagateActivation(bool wasActive);
    void RefreshActiveInHierarchy();

    World* world_;
    std::string name_;
    Transform* transform_ = nullptr;
    std::vector<std::shared_ptr<Component>> components_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;  // activeSelf_ here and on every ancestor
    bool destroyPending_ = false;
    bool destroyed_ = false;
    bool dontDestroyOnLoad_ = false;
    size_t worldIndex_ = 0;  // slot in the world's object list
};

}  // namespace engine
