/*
 * Reads and writes a JSON list of bundles and expands direct dependencies into complete ones.
 * Parse and Complete both index the entries by name with BuildEdges, then run CycleFinder over
 * them, so duplicates and cycles are refused before a result is handed out. The index holds
 * pointers into the entry list, so that list must stay in place while a finder is in use. Complete
 * rejects a dependency that is not itself listed, while Parse accepts it as a leaf.
 */
#include "engine/bundle/BundleManifest.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <set>

#include "engine/bundle/JsonLimits.h"
#include "engine/files/SafePath.h"

namespace engine {
namespace {

// Returns false so a bool function can report and leave in one statement; with a null `error` the
// reason is dropped.
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Depth-first walk with three colours; reports the first cycle it meets.
class CycleFinder {
public:
    // Keeps a reference to the edge map, which must outlive the finder.
    explicit CycleFinder(const std::map<std::string, const std::vector<std::string>*>& edges) : edges_(edges) {}

    // Appends `node` to `order` after everything it depends on. Colours are 0 for unseen, 1 for on
    // the current path and 2 for finished. After a false answer the path and colours are left
    // half-way, so the finder must not be used again.
    bool Visit(const std::string& node, std::vector<std::string>& order, std::string* error) {
        auto& c = colour_[node];
        if (c == 2) return true;
        if (c == 1) {
            // The path up to the first `node` only led to the cycle and is left out: with a, b, c
            // on the stack and b met again, the text is "b -> c -> b".
            std::string cycle;
            bool in = false;
            for (auto& s : stack_) {
                if (s == node) in = true;
                if (in) cycle += s + " -> ";
            }
            return Fail(error, "cyclic bundle dependencies: " + cycle + node);
        }
        c = 1;
        stack_.push_back(node);
        // A name without an entry has no edges to follow and simply finishes as a leaf.
        if (auto it = edges_.find(node); it != edges_.end())
            for (auto& d : *it->second)
                if (!Visit(d, order, error)) return false;
        stack_.pop_back();
        colour_[node] = 2;
        order.push_back(node);
        return true;
    }

private:
    const std::map<std::string, const std::vector<std::string>*>& edges_;
    std::map<std::string, int> colour_;
    std::vector<std::string> stack_;
};

// Maps each name to its own dependency list without copying it; emplace refuses a second entry of
// the same name.
bool BuildEdges(const std::vector<BundleManifest::Entry>& bundles,
                std::map<std::string, const std::vector<std::string>*>& edges, std::string* error) {
    for (auto& [name, deps] : bundles)
        if (!edges.emplace(name, &deps).second) return Fail(error, "bundle \"" + name + "\" listed twice");
    return true;
}

}  // namespace

std::shared_ptr<BundleManifest> BundleManifest::Parse(const std::string& name, std::string_view text,
                                                      std::string* error) {
    nlohmann::json json;
    // The order of the tests matters: "bundles" is looked up only once the value is known to be an
    // object that has that key.
    if (!ParseJsonLimited(text, json) || !json.is_object() || !json.contains("bundles") || !json["bundles"].is_array()) {
        Fail(error, "dependency manifest is not a JSON object with a \"bundles\" list");
        return nullptr;
    }
    std::vector<Entry> bundles;
    for (auto& b : json["bundles"]) {
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string()) {
            Fail(error, "dependency manifest entry without a name");
            return nullptr;
        }
        Entry e;
        e.first = b["name"].get<std::string>();
        if (!IsSafeRelativePath(e.first)) {
            Fail(error, "dependency manifest names an unsafe bundle path \"" + e.first + "\"");
            return nullptr;
        }
        // A missing "dependencies" key means none; a key of another type is an error.
        if (b.contains("dependencies")) {
            if (!b["dependencies"].is_array()) {
                Fail(error, "dependencies of \"" + e.first + "\" are not a list");
                return nullptr;
            }
            for (auto& d : b["dependencies"]) {
                if (!d.is_string() || !IsSafeRelativePath(d.get<std::string>())) {
                    Fail(error, "bundle \"" + e.first + "\" lists a bad dependency");
                    return nullptr;
                }
                e.second.push_back(d.get<std::string>());
            }
        }
        bundles.push_back(std::move(e));
    }
    std::map<std::string, const std::vector<std::string>*> edges;
    if (!BuildEdges(bundles, edges, error)) return nullptr;
    CycleFinder finder(edges);
    std::vector<std::string> order;
    // Each bundle is a starting point because the graph may have separate parts; the shared
    // colours keep finished ones from being walked twice.
    for (auto& [n, deps] : bundles)
        if (!finder.Visit(n, order, error)) return nullptr;
    return std::make_shared<BundleManifest>(name, std::move(bundles));
}

std::string BundleManifest::ToJson(const std::vector<Entry>& bundles) {
    nlohmann::json list = nlohmann::json::array();
    for (auto& [n, deps] : bundles) list.push_back({{"name", n}, {"dependencies", deps}});
    return nlohmann::json{{"bundles", list}}.dump(1);
}

// Works on a local list and assigns `complete` last, so a failure leaves the caller's list
// untouched.
bool BundleManifest::Complete(const std::vector<Entry>& direct, std::vector<Entry>& complete, std::string* error) {
    std::map<std::string, const std::vector<std::string>*> edges;
    if (!BuildEdges(direct, edges, error)) return false;
    for (auto& [n, deps] : direct)
        for (auto& d : deps)
            if (!edges.count(d)) return Fail(error, "bundle \"" + n + "\" depends on unknown bundle \"" + d + "\"");
    {
        // One pass over all bundles proves there is no cycle, which lets the walks below ignore
        // Visit's answer.
        CycleFinder finder(edges);
        std::vector<std::string> order;
        for (auto& [n, deps] : direct)
            if (!finder.Visit(n, order, error)) return false;
    }
    std::vector<Entry> out;
    for (auto& [n, deps] : direct) {
        // A fresh walk per bundle: its post-order lists dependencies first.
        CycleFinder finder(edges);
        // If a needs b and c, and both need d, the order is d, b, c, a. Dropping a leaves d, b, c,
        // with d listed once.
        std::vector<std::string> order;
        finder.Visit(n, order, nullptr);
        order.pop_back();  // the bundle itself comes last
        out.emplace_back(n, std::move(order));
    }
    complete = std::move(out);
    return true;
}

std::vector<std::string> BundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    for (auto& [n, deps] : bundles_) out.push_back(n);
    return out;
}

std::vector<std::string> BundleManifest::GetAllDependencies(std::string_view bundle) const {
    for (auto& [n, deps] : bundles_)
        if (n == bundle) return deps;
    return {};
}

}  // namespace engine
