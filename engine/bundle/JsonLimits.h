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

}  // namespace engine
