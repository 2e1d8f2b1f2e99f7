#pragma once
// JSON and CBOR from outside bytes, parsed with a nesting bound: a first
// pass (no document built) stops at the bound before the readers recurse
// that deep, and no exception leaves (the CBOR reader throws on lengths it
// cannot reserve even when told not to).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

constexpr int kMaxJsonDepth = 256;

bool ParseJsonLimited(std::string_view text, nlohmann::json& out, std::string* error = nullptr);
bool ParseCborLimited(std::string_view bytes, nlohmann::json& out, std::string* error = nullptr);

// A JSON asset's text read into its data by `parse` and kept as the CBOR of
// the data's JSON form (`toJson`), the form compiled assets are stored in.
// `what` names the asset in errors ("template is not JSON: ...").
template <class T, class Parse, class ToJson>
bool CompileJsonAsset(std::string_view text, std::string& compiled, std::string* error, std::string_view what,
                      Parse parse, ToJson toJson) {
    nlohmann::json json;
    std::string why;
    if (!ParseJsonLimited(text, json, &why)) {
        if (error) *error = std::string(what) + " is " + why;
        return false;
    }
    T data;
    if (!parse(json, data, error)) return false;
    auto cbor = nlohmann::json::to_cbor(toJson(data));
    compiled.assign(cbor.begin(), cbor.end());
    return true;
}

// A compiled asset's CBOR read back through `parse`.
template <class T, class Parse>
bool LoadCborAsset(std::string_view compiled, T& out, std::string* error, std::string_view what, Parse parse) {
    nlohmann::json json;
    std::string why;
    if (!ParseCborLimited(compiled, json, &why)) {
        if (error) *error = "compiled " + std::string(what) + " is corrupt: " + why;
        return false;
    }
    return parse(json, out, error);
}

}  // namespace engine
