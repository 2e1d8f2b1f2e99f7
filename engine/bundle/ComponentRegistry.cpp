/*
 * Keeps the component types by name and by C++ type. The name map owns each record and the type
 * map points at the same record, so Add has to change both together.
 */
#include "engine/bundle/ComponentRegistry.h"

namespace engine {
const ComponentRegistry::FieldInfo* ComponentRegistry::TypeInfo::FindField(std::string_view field) const {
    for (auto& f : fields)
        if (f.name == field) return &f;
    return nullptr;
}

ComponentRegistry& ComponentRegistry::Shared() {
    // Built once on first use and never deleted, so it stays usable while other statics are
    // destroyed.
    static ComponentRegistry* shared = [] {
        auto* r = new ComponentRegistry();
        SetComponentFinder(&FindComponentByTypeName);  // wired calls find components by these names
        r->Register<Transform>("Transform");
        return r;
    }();
    return *shared;
}

ComponentRegistry::TypeInfo* ComponentRegistry::Add(const std::string& name, std::type_index type) {
    // Replacing a name destroys its old record below, so the type map's pointer to it must go
    // first.
    if (auto old = byName_.find(name); old != byName_.end()) byType_.erase(old->second->type);
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = type;
    TypeInfo* raw = info.get();
    byName_[name] = std::move(info);
    byType_[type] = raw;
    return raw;
}

const ComponentRegistry::TypeInfo* ComponentRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentRegistry::TypeInfo* ComponentRegistry::FindFor(const Component& c) const {
    // An exact match on the dynamic type: an unregistered subclass of a registered type finds
    // nothing.
    auto it = byType_.find(std::type_index(typeid(c)));
    return it == byType_.end() ? nullptr : it->second;
}

}  // namespace engine
