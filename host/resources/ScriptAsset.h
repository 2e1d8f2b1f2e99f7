#pragma once
// The Lua script container: every script of the application, stored as one
// data asset ("scripts.asset" in "scripts.xab"). Keys begin with "Lua/" and
// are case-sensitive.
//
// Stored form: u32 count, then per item u32 path length, path, u32 byte
// count, bytes (little-endian). Read with every length checked.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/Asset.h"

class ScriptAsset : public engine::DataAsset {
public:
    struct Item {
        std::string bytes;
        std::string path;
    };

    static constexpr const char* TypeName = "ScriptAsset";

    explicit ScriptAsset(std::string name = "scripts.asset") : engine::DataAsset(std::move(name), TypeName) {}

    std::vector<Item> Scripts;
    // None until Sort builds it.
    std::optional<std::map<std::string, std::string>> SortedScriptList;

    void AddScript(const std::string& path, const std::string& bytes) { Scripts.push_back({bytes, path}); }
    // Builds SortedScriptList once, in list order (a repeated key keeps the first).
    void Sort();
    // The bytes under that exact key; none (with a debug line) when missing.
    std::optional<std::string> GetScript(const std::string& path) const;

    std::string Serialize() const;
    static std::shared_ptr<ScriptAsset> Deserialize(const std::string& name, std::string_view bytes,
                                                    std::string* error = nullptr);
    // Makes bundles decode "ScriptAsset" entries into this class. Idempotent.
    static void RegisterType();

protected:
    void Release() override {
        Scripts.clear();
        SortedScriptList.reset();
    }
};
