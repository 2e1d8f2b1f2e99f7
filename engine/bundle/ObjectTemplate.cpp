/*
 * Carries object trees between four forms: JSON text, compiled CBOR, TemplateNode trees and live
 * GameObjects. Parsing checks the structure without asking the component registry; types and
 * fields are looked up only when a tree is checked, built, copied or captured. Building and
 * copying both work in two steps, first creating all objects with the top one inactive, then
 * fixing references between them, and only after that is the top object given its real active
 * state. A type or field that the registry does not know is logged and skipped during a build,
 * while malformed JSON fails the parse.
 */
#include "engine/bundle/ObjectTemplate.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/bundle/ComponentRegistry.h"
#include "engine/bundle/JsonGlm.h"
#include "engine/bundle/JsonLimits.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {
namespace {

using Json = nlohmann::json;

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

bool ReadVec3(const Json& j, glm::vec3& v, const char* what, std::string* error) {
    try {
        v = j.get<glm::vec3>();
        return true;
    } catch (const Json::exception&) {
        return Fail(error, std::string(what) + " must be a list of 3 numbers");
    }
}

bool ReadRotation(const Json& j, glm::quat& q, std::string* error) {
    try {
        if (j.is_array() && j.size() == 3) {
            // Three numbers are Euler angles in degrees, turned to radians for glm; any other
            // length goes to the quaternion reader, which throws unless it is four.
            q = glm::quat(glm::radians(j.get<glm::vec3>()));
            return true;
        }
        // Normalised so that a rounded or hand-written quaternion is a pure rotation: [0, 0, 0, 2]
        // becomes [0, 0, 0, 1].
        q = glm::normalize(j.get<glm::quat>());
        return true;
    } catch (const Json::exception&) {
        return Fail(error, "rotation must be 3 Euler angles or a quaternion [x,y,z,w]");
    }
}

// One Parser serves one whole template: count_ runs on through the recursion, so the object limit
// covers the full tree and not a single level.
class Parser {
public:
    explicit Parser(std::string* error) : error_(error) {}

    // `where` is a path of child indices for error texts: the third child of the first child is
    // "root/0/2". Keys that are absent leave the node's defaults in place.
    bool Node(const Json& j, TemplateNode& n, int depth, const std::string& where) {
        // Tested before anything else, so it also bounds the recursion of the functions that later
        // walk the parsed tree.
        if (depth > kMaxTemplateDepth) return Fail(error_, "template nested too deep at " + where);
        if (++count_ > kMaxTemplateNodes) return Fail(error_, "template has too many objects");
        if (!j.is_object()) return Fail(error_, "object at " + where + " is not a JSON object");
        for (auto& [key, v] : j.items()) {
            if (key == "name") {
                if (!v.is_string()) return Fail(error_, "name at " + where + " is not a string");
                n.name = v.get<std::string>();
            } else if (key == "active") {
                if (!v.is_boolean()) return Fail(error_, "active at " + where + " is not true or false");
                n.active = v.get<bool>();
            } else if (key == "layer") {
                // Compared as 64-bit before the narrowing below, so a value too big for int cannot
                // wrap into the range.
                if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 31)
                    return Fail(error_, "layer at " + where + " must be 0 to 31");
                n.layer = v.get<int>();
            } else if (key == "tag") {
                if (!v.is_string()) return Fail(error_, "tag at " + where + " is not a string");
                n.tag = v.get<std::string>();
            } else if (key == "transform") {
                if (!Transform(v, n, where)) return false;
            } else if (key == "components") {
                if (!v.is_array()) return Fail(error_, "components at " + where + " are not a list");
                for (auto& c : v)
                    if (!Component(c, n, where)) return false;
            } else if (key == "children") {
                if (!v.is_array()) return Fail(error_, "children at " + where + " are not a list");
                n.children.reserve(v.size());
                for (size_t i = 0; i < v.size(); ++i) {
                    TemplateNode child;
                    // The child is parsed into a local and added only when whole; one bad
                    // descendant fails the entire template.
                    if (!Node(v[i], child, depth + 1, where + "/" + std::to_string(i))) return false;
                    n.children.push_back(std::move(child));
                }
            } else {
                return Fail(error_, "unknown key \"" + key + "\" at " + where);
            }
        }
        return true;
    }

private:
    bool Transform(const Json& v, TemplateNode& n, const std::string& where) {
        if (!v.is_object()) return Fail(error_, "transform at " + where + " is not an object");
        for (auto& [key, f] : v.items()) {
            if (key == "type") {
                if (!f.is_string()) return Fail(error_, "transform type at " + where + " is not a string");
                n.transformType = f.get<std::string>();
                // The plain type is stored as an empty string, so a template that names
                // "Transform" and one that names nothing give equal nodes.
                if (n.transformType == "Transform") n.transformType.clear();
            } else if (key == "position") {
                if (!ReadVec3(f, n.position, "position", error_)) return false;
            } else if (key == "rotation") {
                if (!ReadRotation(f, n.rotation, error_)) return false;
            } else if (key == "scale") {
                if (!ReadVec3(f, n.scale, "scale", error_)) return false;
            } else {
                // Any other key is kept as a field of the transform type, unchecked here; a
                // misspelt one shows up in CheckTemplateTypes or as a warning at build time.
                n.transformFields[key] = f;
            }
        }
        return true;
    }

    bool Component(const Json& c, TemplateNode& n, const std::string& where) {
        // The order matters: each test makes the next one valid, since looking up a key needs an
        // object that has it.
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string() || c["type"].get<std::string>().empty())
            return Fail(error_, "component at " + where + " has no type");
        TemplateComponent tc;
        for (auto& [key, f] : c.items()) {
            if (key == "type") {
                tc.type = f.get<std::string>();
            } else if (key == "enabled") {
                if (!f.is_boolean()) return Fail(error_, "enabled at " + where + " is not true or false");
                tc.enabled = f.get<bool>();
            } else {
                tc.fields[key] = f;
            }
        }
        n.components.push_back(std::move(tc));
        return true;
    }

    std::string* error_;
    size_t count_ = 0;
};

// A reference field waits until every object of the template exists.
struct PendingRef {
    // These pointers own nothing. `value` points into the template's own JSON, so the template
    // must stay alive and unchanged until BindRefs has run.
    Component* component;
    const ComponentRegistry::TypeInfo* type;
    const ComponentRegistry::FieldInfo* field;
    const Json* value;
    std::string where;
};
using PendingRefs = std::vector<PendingRef>;

void ApplyFields(Component& c, const ComponentRegistry::TypeInfo& type, const Json& fields, const std::string& where,
                 PendingRefs& pending) {
    // nlohmann's default objects are sorted by key, so fields are set in name order, whatever
    // their order in the text.
    for (auto& [key, value] : fields.items()) {
        const auto* f = type.FindField(key);
        if (!f) {
            LogWarning("template " + where + ": " + type.name + " has no field \"" + key + "\"");
            continue;
        }
        // A field with a bind function is a reference; its target may be an object that Build has
        // not created yet, so it is queued and not set now.
        if (f->bind) {
            pending.push_back({&c, &type, f, &value, where});
            continue;
        }
        std::string why;
        // A value that does not fit is logged and the loop goes on, so one bad field does not stop
        // the object from being built.
        if (!f->set(c, value, &why))
            LogError("template " + where + ": field " + type.name + "." + key + " not set: " + why);
    }
}

void BindRefs(GameObject* root, const PendingRefs& pending) {
    // All references of one template share this scope, with the template's top object as its root.
    const RefScope scope{root};
    for (const auto& p : pending) {
        std::string why;
        if (!p.field->bind(*p.component, *p.value, scope, &why))
            LogError("template " + p.where + ": field " + p.type->name + "." + p.field->name + " not set: " + why);
    }
}

// Creates the object, then its transform, components and children, in that order. Reference fields
// end up in `pending`, which the caller must bind before it activates the top object.
GameObject* Build(World& world, const TemplateNode& n, GameObject* parent, const std::string& rootName, bool top,
                  PendingRefs& pending) {
    GameObject* obj = world.CreateObject(n.name, parent);
    if (top) obj->SetActive(false);  // nothing wakes before all fields are set
    auto& registry = ComponentRegistry::Shared();
    // Names only the top object and this one: a "Bolt" under "Wheel" under "Car" is logged as
    // "Car/Bolt".
    const std::string where = top ? rootName : rootName + "/" + n.name;
    const ComponentRegistry::TypeInfo* transformType = nullptr;
    if (!n.transformType.empty()) {
        transformType = registry.Find(n.transformType);
        if (transformType && transformType->isTransform)
            transformType->add(*obj);
        else
            LogError("template " + where + ": unknown transform type \"" + n.transformType + "\"");
    }
    // Fetched after the transform type was added, so the placement goes to the transform the
    // object has now.
    auto* tr = obj->transform();
    tr->localPosition = n.position;
    tr->localRotation = n.rotation;
    tr->localScale = n.scale;
    // After the placement: a derived transform's own fields (an anchored
    // position) have the last word.
    if (transformType && transformType->isTransform) ApplyFields(*tr, *transformType, n.transformFields, where, pending);
    obj->layer = n.layer;
    obj->tag = n.tag;
    for (auto& tc : n.components) {
        const auto* type = registry.Find(tc.type);
        // Transform types are refused in the component list; they come in through transformType
        // only.
        if (!type || type->isTransform) {
            LogError("template " + where + ": unknown component type \"" + tc.type + "\"");
            continue;
        }
        Component* c = type->add(*obj);
        ApplyFields(*c, *type, tc.fields, where, pending);
        // Comes after the fields, and still before the top object is activated.
        if (!tc.enabled) c->SetEnabled(false);
    }
    for (auto& child : n.children) Build(world, child, obj, rootName, false, pending);
    // Children get their own state while the top object is still inactive. The top one is left to
    // InstantiateTemplate, which activates it after binding.
    if (!top) obj->SetActive(n.active);
    return obj;
}

void CopyFields(const Component& from, Component& to, const ComponentRegistry::TypeInfo& type) {
    // Copies references as well, so for now they may still point into the original;
    // CopyRefs::Remap corrects them.
    for (auto& f : type.fields) f.copy(from, to);
}

// What a copy needs to point its references into itself.
struct CopyRefs {
    // Maps each original object and component to its copy, filled in while Copy walks the tree.
    RefMap map;
    struct Pair {
        const Component* from;
        Component* to;
        const ComponentRegistry::TypeInfo* type;
    };
    // The copied components whose fields Remap has to visit. A plain Transform is in the map but
    // not here, as none of its registered fields were copied.
    std::vector<Pair> pairs;
    void Add(const Component& from, Component& to, const ComponentRegistry::TypeInfo& type) {
        map.components[&from] = &to;
        pairs.push_back({&from, &to, &type});
    }
    // Must wait until the whole tree is copied: a component on the root may refer to one on the
    // last child, which enters the map only when that child is made.
    void Remap() const {
        for (const auto& p : pairs)
            for (const auto& f : p.type->fields)
                if (f.remap) f.remap(*p.from, *p.to, map);
    }
};

// Mirrors Build, but reads from live objects. `refs` is shared by the whole recursion, so the map
// spans every level.
GameObject* Copy(World& world, const GameObject& src, GameObject* parent, std::string name, bool top, CopyRefs& refs) {
    GameObject* obj = world.CreateObject(std::move(name), parent);
    refs.map.objects[&src] = obj;
    if (top) obj->SetActive(false);
    auto& registry = ComponentRegistry::Shared();
    const auto* t = registry.FindFor(*src.transform());
    // A plain Transform needs nothing added; CreateObject's own transform is used. An unregistered
    // transform type also ends up here, and only its placement is copied.
    if (t && t->type != typeid(Transform)) t->add(*obj);
    auto* tr = obj->transform();
    tr->localPosition = src.transform()->localPosition;
    tr->localRotation = src.transform()->localRotation;
    tr->localScale = src.transform()->localScale;
    // Done for plain transforms too, so that a reference to any transform in the tree finds its
    // copy.
    refs.map.components[src.transform()] = tr;
    if (t && t->type != typeid(Transform)) {
        CopyFields(*src.transform(), *tr, *t);
        refs.Add(*src.transform(), *tr, *t);
    }
    obj->layer = src.layer;
    obj->tag = src.tag;
    for (auto& c : src.components()) {
        // The transform was handled above; a destroyed component is not carried over.
        if (c->IsDestroyed() || c.get() == src.transform()) continue;
        const auto* type = registry.FindFor(*c);
        if (!type || type->isTransform) continue;  // not registered: not copied
        Component* made = type->add(*obj);
        CopyFields(*c, *made, *type);
        refs.Add(*c, *made, *type);
        if (!c->enabled()) made->SetEnabled(false);
    }
    // Children keep their names; only the top object gets the name that the caller chose.
    for (auto* child : src.children())
        if (!child->IsDestroyed()) Copy(world, *child, obj, child->name(), false, refs);
    if (!top) obj->SetActive(src.activeSelf());
    return obj;
}

Json ComponentFields(const Component& c, const ComponentRegistry::TypeInfo& type, const GameObject* root) {
    Json fields = Json::object();
    // A field with a capture function gets the root as well, so a reference can be written in
    // terms of the captured tree; other fields are read directly.
    for (auto& f : type.fields) fields[f.name] = f.capture ? f.capture(c, root) : f.get(c);
    return fields;
}

// The reverse of Build. `root` is handed down unchanged, so every level captures its references
// against the same top object.
TemplateNode Capture(const GameObject& o, const GameObject* root) {
    TemplateNode n;
    auto& registry = ComponentRegistry::Shared();
    n.name = o.name();
    n.active = o.activeSelf();
    n.layer = o.layer;
    n.tag = o.tag;
    n.position = o.transform()->localPosition;
    n.rotation = o.transform()->localRotation;
    n.scale = o.transform()->localScale;
    // A plain or unregistered transform leaves transformType empty, the same form that the parser
    // gives "Transform".
    if (const auto* t = registry.FindFor(*o.transform()); t && t->type != typeid(Transform)) {
        n.transformType = t->name;
        n.transformFields = ComponentFields(*o.transform(), *t, root);
    }
    for (auto& c : o.components()) {
        if (c->IsDestroyed() || c.get() == o.transform()) continue;
        const auto* type = registry.FindFor(*c);
        if (!type || type->isTransform) continue;
        n.components.push_back({type->name, c->enabled(), ComponentFields(*c, *type, root)});
    }
    for (auto* child : o.children())
        if (!child->IsDestroyed()) n.children.push_back(Capture(*child, root));
    return n;
}

}  // namespace

namespace {
// Collects all problems instead of stopping at the first. An unknown type gives one entry, as its
// fields cannot be checked, and the walk goes on to the children.
void CheckTypes(const TemplateNode& n, const std::string& path, std::vector<std::string>& out) {
    auto& registry = ComponentRegistry::Shared();
    const std::string at = path.empty() ? "the root" : "\"" + path + "\"";
    const std::string tname = n.transformType.empty() ? "Transform" : n.transformType;
    const auto* t = registry.Find(tname);
    if (!t || !t->isTransform) {
        out.push_back("unknown transform type \"" + tname + "\" at " + at);
    } else {
        for (auto& [key, value] : n.transformFields.items())
            if (!t->FindField(key)) out.push_back(tname + "." + key + " at " + at + ": no such field");
    }
    for (const auto& c : n.components) {
        const auto* type = registry.Find(c.type);
        if (!type || type->isTransform) {
            out.push_back("unknown component type \"" + c.type + "\" at " + at);
            continue;
        }
        for (auto& [key, value] : c.fields.items())
            if (!type->FindField(key)) out.push_back(c.type + "." + key + " at " + at + ": no such field");
    }
    // Paths leave out the root's name: "Wheel/Bolt" is the Bolt under the root's child Wheel.
    for (const auto& child : n.children) CheckTypes(child, path.empty() ? child.name : path + "/" + child.name, out);
}
}  // namespace

std::vector<std::string> CheckTemplateTypes(const TemplateNode& root) {
    std::vector<std::string> out;
    CheckTypes(root, "", out);
    return out;
}

bool ParseTemplate(const Json& json, TemplateNode& out, std::string* error) {
    TemplateNode n;
    Parser p(error);
    if (!p.Node(json, n, 0, "root")) return false;
    // Reached only when the whole tree parsed, so on failure `out` keeps its old content.
    out = std::move(n);
    return true;
}

Json TemplateToJson(const TemplateNode& n) {
    Json j = Json::object();
    j["name"] = n.name;
    j["active"] = n.active;
    j["layer"] = n.layer;
    j["tag"] = n.tag;
    // The custom fields go in first and the fixed keys are written over them, so the node's own
    // type and placement win. Anything that is not an object counts as no fields.
    Json t = n.transformFields.is_object() ? n.transformFields : Json::object();
    // Written out even for the plain type; the parser turns it back into the empty string, so a
    // node survives the round trip.
    t["type"] = n.transformType.empty() ? "Transform" : n.transformType;
    t["position"] = n.position;
    // Stored as four numbers, so loading takes the quaternion branch and no angles are converted
    // again.
    t["rotation"] = n.rotation;
    t["scale"] = n.scale;
    j["transform"] = std::move(t);
    Json comps = Json::array();
    for (auto& c : n.components) {
        // Type and enabled share one object with the fields, the flat layout that
        // Parser::Component takes apart.
        Json cj = c.fields.is_object() ? c.fields : Json::object();
        cj["type"] = c.type;
        cj["enabled"] = c.enabled;
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    Json kids = Json::array();
    for (auto& ch : n.children) kids.push_back(TemplateToJson(ch));
    j["children"] = std::move(kids);
    return j;
}

bool CompileTemplate(std::string_view text, std::string& compiled, std::string* error) {
    return CompileJsonAsset<TemplateNode>(text, compiled, error, "template", ParseTemplate, TemplateToJson);
}

bool LoadCompiledTemplate(std::string_view compiled, TemplateNode& out, std::string* error) {
    // Runs the same checks as the text form, so compiled bytes with a bad layer or an unknown key
    // are refused too.
    return LoadCborAsset(compiled, out, error, "template", ParseTemplate);
}

bool CompileScene(std::string_view text, std::string& compiled, std::string* error) {
    Json json;
    // The parser's own reason is not asked for; bad syntax, a non-object and a missing list all
    // give the one message.
    if (!ParseJsonLimited(text, json) || !json.is_object() || !json.contains("roots") || !json["roots"].is_array())
        return Fail(error, "scene is not a JSON object with a \"roots\" list");
    Json roots = Json::array();
    for (auto& r : json["roots"]) {
        TemplateNode n;
        // Each root has its own Parser, so the object limit applies per root and error paths start
        // again at "root".
        if (!ParseTemplate(r, n, error)) return false;
        roots.push_back(TemplateToJson(n));
    }
    // The inner pair begins with a string, so nlohmann makes this an object with one key and not a
    // nested array.
    auto cbor = Json::to_cbor(Json{{"roots", roots}});
    compiled.assign(cbor.begin(), cbor.end());
    return true;
}

bool LoadCompiledScene(std::string_view compiled, std::vector<TemplateNode>& roots, std::string* error) {
    Json json;
    if (!ParseCborLimited(compiled, json) || !json.is_object() || !json.contains("roots") || !json["roots"].is_array())
        return Fail(error, "compiled scene is corrupt");
    // Gathered in a local list, so one bad root leaves the caller's roots untouched.
    std::vector<TemplateNode> out;
    for (auto& r : json["roots"]) {
        TemplateNode n;
        if (!ParseTemplate(r, n, error)) return false;
        out.push_back(std::move(n));
    }
    roots = std::move(out);
    return true;
}

// The order is fixed: build everything inactive, bind the references, then apply the template's
// active state, so a component that wakes finds its fields and references set. `pending` points
// into `node` and is used up before the return.
GameObject* InstantiateTemplate(World& world, const TemplateNode& node, GameObject* parent) {
    PendingRefs pending;
    GameObject* obj = Build(world, node, parent, node.name, true, pending);
    BindRefs(obj, pending);
    obj->SetActive(node.active);
    return obj;
}

GameObject* Instantiate(const GameObject& original, GameObject* parent) {
    // Gives null for an object that is destroyed or in no world; the copy is made in the
    // original's world.
    if (original.IsDestroyed() || !original.world()) return nullptr;
    CopyRefs refs;
    GameObject* obj = Copy(*original.world(), original, parent, original.name() + "(Clone)", true, refs);
    // Before the activation below, or a waking component could still see references into the
    // original.
    refs.Remap();
    obj->SetActive(original.activeSelf());
    return obj;
}

// The object is its own root, so its references are captured relative to itself.
TemplateNode CaptureTemplate(const GameObject& o) { return Capture(o, &o); }

GameObject* GameObjectTemplate::Instantiate(World& world, GameObject* parent) const {
    if (IsDestroyed()) return nullptr;
    GameObject* obj = InstantiateTemplate(world, root_, parent);
    // Renamed after the build, so log messages carry the template's plain name. The object has
    // already been given its active state by then.
    obj->SetName(root_.name + "(Clone)");
    return obj;
}

std::vector<GameObject*> SceneAsset::Instantiate(World& world) const {
    std::vector<GameObject*> out;
    if (IsDestroyed()) return out;
    // Every root is built, bound and activated before the next one starts, each with its own
    // reference scope. A destroyed asset gives an empty list.
    for (auto& r : roots_) out.push_back(InstantiateTemplate(world, r));
    return out;
}

}  // namespace engine
