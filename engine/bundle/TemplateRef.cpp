/*
 * Turns reference JSON into TemplateRef values and back, checks references against a template
 * tree, and resolves them against live objects. The checking half walks TemplateNode data and
 * creates no objects. It collects problems as strings, while the live half binds, remaps and
 * captures fields through GameObject pointers and the component registry. Both halves go through
 * TemplateRef::Parse, so they agree on what a valid reference is. The one piece of shared state is
 * the asset loader, which has to be set before asset fields are bound, or they find nothing.
 */
#include "engine/bundle/TemplateRef.h"

#include <functional>

#include "engine/bundle/ComponentRegistry.h"
#include "engine/bundle/ObjectTemplate.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

using Json = nlohmann::json;

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// A function-local static is built on first use, so the loader can be set even while other globals
// are still being initialised.
TemplateAssetLoader& Loader() {
    static TemplateAssetLoader loader;
    return loader;
}

// True for a leading slash or for a part that is exactly "..": "a/../b" is refused, "a..b" passes.
bool IsUnsafePath(const std::string& p) {
    if (!p.empty() && p.front() == '/') return true;
    size_t start = 0;
    // The bound is <= because start equals the size for "" and after a trailing slash. substr then
    // yields an empty last part, and the break ends the loop.
    while (start <= p.size()) {
        const size_t end = p.find('/', start);
        const std::string part = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// Child of a template node by path "A/B" ("" the node itself).
const TemplateNode* FindNode(const TemplateNode& root, const std::string& path) {
    // Each step takes the first child with a matching name and never goes back. With two children
    // "A", the path "A/B" looks for B under the first one only.
    const TemplateNode* at = &root;
    size_t start = 0;
    while (at && start < path.size()) {
        const size_t end = path.find('/', start);
        const std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const TemplateNode* next = nullptr;
        for (const auto& child : at->children)
            if (child.name == name) {
                next = &child;
                break;
            }
        at = next;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return at;
}

bool NodeHasComponent(const TemplateNode& n, const std::string& type) {
    // Matches for every node, in step with FindComponentByTypeName, which answers "Transform" with
    // the object's transform of whatever type.
    if (type == "Transform") return true;
    if (type == n.transformType) return true;
    for (const auto& c : n.components)
        if (c.type == type) return true;
    return false;
}

// "a texture", "a texture or a sprite": the kinds a field takes.
std::string KindsTaken(const std::function<bool(AssetKind)>& takes) {
    std::string out;
    // The counter is an int because a uint8_t would wrap before reaching 256.
    for (int k = 1; k < 256; ++k) {
        if (!IsKnownAssetKind(static_cast<uint8_t>(k))) continue;
        const auto kind = static_cast<AssetKind>(k);
        if (!takes(kind)) continue;
        out += (out.empty() ? "a " : " or a ") + std::string(AssetKindName(kind));
    }
    return out.empty() ? "no asset" : out;
}

// Holds references, not copies, so it must not outlive the arguments of CheckTemplateRefs.
struct Checks {
    const std::function<bool(const std::string&)>& assetExists;
    const AssetKindsOf& kindsOf;
};

// Lists are checked item by item with the index added to the field name, so a problem in the
// second item of "icons" is reported under "icons[1]".
void CheckValue(const TemplateNode& root, const Json& value, const std::string& field, const std::string& at,
                const Checks& checks, const std::function<bool(AssetKind)>& takes, std::vector<std::string>& out) {
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i)
            CheckValue(root, value[i], field + "[" + std::to_string(i) + "]", at, checks, takes, out);
        return;
    }
    const std::string where = field + " at " + at;
    // Plain values and null are not references and pass without a report.
    if (!TemplateRef::Looks(value)) return;
    TemplateRef r;
    std::string why;
    if (!TemplateRef::Parse(value, r, &why)) {
        out.push_back(where + ": " + why);
        return;
    }
    if (r.kind == TemplateRef::Kind::Asset) {
        if (!checks.assetExists(r.path)) {
            out.push_back(where + ": asset \"" + r.path + "\" does not exist");
            return;
        }
        // takes is empty for transform fields and for types or fields the registry does not know;
        // those get only the existence check.
        if (!takes || !checks.kindsOf) return;
        const auto kinds = checks.kindsOf(r.path);
        bool taken = kinds.empty();  // a kind nobody can tell is not refused
        // A path may hold several kinds of asset, and one that the field accepts is enough.
        for (AssetKind k : kinds) taken = taken || takes(k);
        if (!taken)
            out.push_back(where + ": asset \"" + r.path + "\" is a " + AssetKindName(kinds.front()) + ", the field takes " +
                          KindsTaken(takes));
        return;
    }
    const TemplateNode* node = FindNode(root, r.path);
    if (!node) {
        out.push_back(where + ": \"" + r.path + "\" names no object of the template");
        return;
    }
    // Applies to calls as well as component references. The method name of a call is not checked
    // here.
    if (!r.component.empty() && !NodeHasComponent(*node, r.component))
        out.push_back(where + ": \"" + r.path + "\" has no " + r.component);
}

// root is handed down unchanged because reference paths start at the template's root, not at the
// node holding the field. path only serves the messages and grows as "Arm", then "Arm/Camera".
void CheckNode(const TemplateNode& root, const TemplateNode& n, const std::string& path, const Checks& checks,
               std::vector<std::string>& out) {
    const std::string at = path.empty() ? "the root" : "\"" + path + "\"";
    for (auto& [key, value] : n.transformFields.items())
        CheckValue(root, value, (n.transformType.empty() ? "Transform" : n.transformType) + "." + key, at, checks, {},
                   out);
    for (const auto& c : n.components) {
        const auto* type = ComponentRegistry::Shared().Find(c.type);
        for (auto& [key, value] : c.fields.items()) {
            const auto* f = type ? type->FindField(key) : nullptr;
            CheckValue(root, value, c.type + "." + key, at, checks, f ? f->takesAsset : nullptr, out);
        }
    }
    for (const auto& child : n.children)
        CheckNode(root, child, path.empty() ? child.name : path + "/" + child.name, checks, out);
}

}  // namespace

bool TemplateRef::Looks(const Json& j) { return j.is_object() && (j.contains("ref") || j.contains("asset")); }

// Fills a local and moves it to out at the end, so out is unchanged on failure.
bool TemplateRef::Parse(const Json& j, TemplateRef& out, std::string* error) {
    if (!Looks(j)) return Fail(error, "not a reference ({\"ref\": path} or {\"asset\": path})");
    TemplateRef r;
    if (j.contains("asset")) {
        // The size test refuses an object holding both "asset" and "ref", rather than ignoring one
        // of them.
        if (j.size() != 1 || !j["asset"].is_string() || j["asset"].get<std::string>().empty())
            return Fail(error, "an asset reference is {\"asset\": \"content path\"}");
        r.kind = Kind::Asset;
        r.path = j["asset"].get<std::string>();
    } else {
        for (auto& [key, v] : j.items()) {
            if (!v.is_string()) return Fail(error, "\"" + key + "\" of a reference is not a string");
            if (key == "ref") r.path = v.get<std::string>();
            else if (key == "component") r.component = v.get<std::string>();
            else if (key == "method") r.method = v.get<std::string>();
            else return Fail(error, "unknown key \"" + key + "\" in a reference");
        }
        // The kind follows from the non-empty names, method first: "ref" with "component" and
        // "method" is a Call, without the method a Component.
        if (!r.method.empty()) r.kind = Kind::Call;
        else if (!r.component.empty()) r.kind = Kind::Component;
        else r.kind = Kind::Object;
        // Without this, an empty "method" would quietly turn the call into an object or component
        // reference.
        if (j.contains("method") && r.method.empty()) return Fail(error, "a call names no method");
    }
    if (IsUnsafePath(r.path)) return Fail(error, "reference path \"" + r.path + "\" leaves its tree");
    out = std::move(r);
    return true;
}

// The kind is not written, since Parse derives it from the keys. A call writes its method even
// when empty, so it cannot be read back as another kind.
Json TemplateRef::ToJson() const {
    if (kind == Kind::Asset) return Json{{"asset", path}};
    Json j{{"ref", path}};
    if (!component.empty()) j["component"] = component;
    if (kind == Kind::Call) j["method"] = method;
    return j;
}

GameObject* RefScope::Find(const std::string& path) const {
    if (!root) return nullptr;
    if (path.empty()) return root;
    return root->Find(path);
}

void SetTemplateAssetLoader(TemplateAssetLoader loader) { Loader() = std::move(loader); }

std::shared_ptr<Asset> LoadTemplateAsset(const std::string& contentPath) {
    auto& loader = Loader();
    // Calling an empty std::function would throw.
    if (!loader) return nullptr;
    auto asset = loader(contentPath);
    // A destroyed asset counts as not found, so binding a field to it fails.
    if (asset && asset->IsDestroyed()) return nullptr;
    return asset;
}

std::string RegisteredTypeName(const Component& c) {
    const auto* info = ComponentRegistry::Shared().FindFor(c);
    return info ? info->name : std::string();
}

// Needs a non-empty type: unregistered components have the name "" and would match an empty one.
Component* FindComponentByTypeName(const GameObject& obj, const std::string& type) {
    if (type == "Transform") return obj.transform();  // whatever kind of transform it has
    for (const auto& c : obj.components())
        if (!c->IsDestroyed() && RegisteredTypeName(*c) == type) return c.get();
    return nullptr;
}

// Climbs from obj to root, collecting names leaf first, then joins them in reverse: Camera, Arm
// becomes "Arm/Camera". Root's own name is left out. When root is not reached, or obj is null, out
// is untouched.
bool RelativePath(const GameObject* root, const GameObject* obj, std::string& out) {
    std::vector<const GameObject*> chain;
    for (const GameObject* at = obj; at; at = at->parent()) {
        if (at == root) {
            out.clear();
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                if (!out.empty()) out.push_back('/');
                out += (*it)->name();
            }
            return true;
        }
        chain.push_back(at);
    }
    return false;
}

bool RefField<MethodCall>::Bind(MethodCall& out, const Json& j, const RefScope& scope, std::string* error) {
    // Cleared first, so null or a failed bind leaves no old call behind.
    out = MethodCall{};
    if (j.is_null()) return true;
    TemplateRef r;
    if (!TemplateRef::Parse(j, r, error)) return false;
    if (r.kind != TemplateRef::Kind::Call) return Fail(error, "a call {\"ref\", \"component\", \"method\"} is expected");
    GameObject* obj = scope.Find(r.path);
    if (!obj) return Fail(error, "\"" + r.path + "\" names no object of the template");
    // Only the object is resolved now; component and method stay as names and are not verified
    // here.
    out.target = obj->ref();
    out.component = r.component;
    out.method = r.method;
    return true;
}

// Only the target needs changing, as the names hold for the copy too. Map returns the same pointer
// for an object outside the copy, and then the call keeps its target.
void RefField<MethodCall>::Remap(const MethodCall& from, MethodCall& to, const RefMap& map) {
    if (GameObject* p = from.target.get()) {
        GameObject* mapped = map.Map(p);
        if (mapped != p) to.target = mapped->ref();
    }
}

Json RefField<MethodCall>::Capture(const MethodCall& v, const GameObject* root) {
    std::string path;
    // A call with no target, or one outside root, is written as null, which Bind reads back as an
    // empty call.
    if (!v.target || !RelativePath(root, v.target.get(), path)) return nullptr;
    return TemplateRef{TemplateRef::Kind::Call, path, v.component, v.method}.ToJson();
}

std::vector<std::string> CheckTemplateRefs(const TemplateNode& root,
                                           const std::function<bool(const std::string&)>& assetExists,
                                           const AssetKindsOf& kindsOf) {
    std::vector<std::string> out;
    // root is passed twice: as the tree where paths are looked up and as the node where the walk
    // begins.
    CheckNode(root, root, "", Checks{assetExists, kindsOf}, out);
    return out;
}

}  // namespace engine
