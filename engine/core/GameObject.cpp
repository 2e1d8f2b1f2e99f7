/*
 * Keeps the object tree, the cached activation flags and the component lists in step. A change of
 * activity or parent notes the old state, updates the links or flags, refreshes the subtree, and
 * then tells the world if this object's state differs. Parent and child links are raw pointers
 * that own nothing, while components are held by shared_ptr.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(World* world, std::string name) : world_(world), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value || destroyed_) return;
    bool was = activeInHierarchy();
    activeSelf_ = value;
    RefreshActiveInHierarchy();
    PropagateActivation(was);
}

// The whole subtree's flags change before any OnEnable/OnDisable runs, so a
// callback sees the final state of its children too.
void GameObject::RefreshActiveInHierarchy() {
    const bool v = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    // Descendants see their ancestors only through this flag, so an unchanged value ends the walk.
    if (v == activeInHierarchy_) return;
    activeInHierarchy_ = v;
    for (auto* k : children_) k->RefreshActiveInHierarchy();
}

void GameObject::PropagateActivation(bool wasActive) {
    bool now = activeInHierarchy();
    // Activating an object under an inactive parent changes activeSelf_ but not this state, so
    // nothing is sent.
    if (now != wasActive && world_) world_->OnActivationChanged(this, now);
}

void GameObject::DetachFromParent() {
    if (!parent_) return;
    auto& s = parent_->children_;
    // From the back: pooled and freshly made children sit there.
    auto it = std::find(s.rbegin(), s.rend(), this);
    // std::next(it).base() is the forward iterator to the same element; it.base() would point one
    // past it.
    if (it != s.rend()) s.erase(std::next(it).base());
    parent_ = nullptr;
}

void GameObject::SetParent(GameObject* p, bool worldPositionStays) {
    if (p == parent_ || p == this) return;
    for (GameObject* a = p; a; a = a->parent_)
        if (a == this) return;  // would make a cycle
    bool was = activeInHierarchy();
    glm::vec3 wpos{}, wscale{};
    glm::quat wrot{};
    if (worldPositionStays && transform_) {
        // World placement is read before the relinking and set again after it, so the local values
        // come out against the new parent.
        wpos = transform_->position();
        wrot = transform_->rotation();
        wscale = transform_->lossyScale();
    }
    DetachFromParent();
    parent_ = p;
    if (p) p->children_.push_back(this);
    RefreshActiveInHierarchy();
    if (worldPositionStays && transform_) {
        transform_->SetPosition(wpos);
        transform_->SetRotation(wrot);
        glm::vec3 ps = p && p->transform_ ? p->transform_->lossyScale() : glm::vec3(1.0f);
        // World scale 2 under a parent scale of 4 gives local scale 0.5. A zero parent axis cannot
        // be divided out, so the world value is used.
        for (int i = 0; i < 3; ++i) transform_->localScale[i] = ps[i] != 0.0f ? wscale[i] / ps[i] : wscale[i];
    }
    // Sent last, so callbacks see the new parent and placement.
    PropagateActivation(was);
}

GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "/A//B" finds the same object as "A/B", and an empty path
        // gives this object.
        if (part.empty()) continue;
        const GameObject* next = nullptr;
        // The first live child of that name is taken for good: if a deeper part is missing under
        // it, a later sibling of the same name is not tried.
        for (auto* c : cur->children_)
            if (!c->destroyed_ && c->name_ == part) { next = c; break; }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<GameObject*>(cur);
}

std::string GameObject::Path() const {
    std::string p = name_;
    for (const GameObject* g = parent_; g; g = g->parent_) p = g->name_ + "/" + p;
    return p;
}

void GameObject::AttachComponent(std::shared_ptr<Component> c) {
    c->owner_ = this;
    Component* raw = c.get();
    CountComponentType(*raw);
    if (auto* t = dynamic_cast<Transform*>(raw); t && !transform_) transform_ = t;
    components_.push_back(std::move(c));
    if (world_) world_->OnComponentAttached(raw);
}

void GameObject::SwapTransform(std::shared_ptr<Transform> t) {
    if (transform_) {
        t->localPosition = transform_->localPosition;
        t->localRotation = transform_->localRotation;
        t->localScale = transform_->localScale;
        for (auto& c : components_)
            if (c.get() == transform_) {
                CountComponentType(*t);
                t->owner_ = this;
                // Taken before the move below, which leaves t empty.
                transform_ = t.get();
                c = std::move(t);
                break;
            }
        if (world_) world_->OnComponentAttached(transform_);
    } else {
        AttachComponent(std::move(t));
    }
}

bool GameObject::SendMessage(const std::string& method, const MethodArg& arg) {
    bool any = false;
    auto comps = components_;  // a call may add components
    // The copied pointers keep each component alive through the loop, and destroyed_ is read just
    // before each call, so one destroyed by an earlier call is passed over.
    for (auto& c : comps)
        if (!c->destroyed_ && c->CallMethod(method, arg)) any = true;
    return any;
}

}  // namespace engine
