#pragma once
// The Lua API reference, generated from what the host registers in its Lua
// state (the binder keeps each registration's kind and signatures): every
// global, class with its base, static, property (read or read/write) and
// method with its argument kinds, enumeration and constant table, and the
// functions the host calls in the scripts by name.
//   lua-api.md    the reference to read
//   velto.d.lua   the same as annotations for the Lua language server
// `velto lua-api OUT_DIR` writes both; docs/ holds the committed copies.
#include <filesystem>
#include <string>
#include <vector>

namespace VeltoEngine {

struct LuaApiDoc {
    std::string markdown;
    std::string annotations;
    // The classes the state published, by their Lua names.
    std::vector<std::string> classes;
};

// Builds a fresh state the way the host does and describes it.
LuaApiDoc GenerateLuaApiDoc();

// Writes lua-api.md and velto.d.lua into the folder (made when missing).
bool WriteLuaApiDoc(const std::filesystem::path& outDir, std::string* error = nullptr);

// The command that regenerates the committed copies.
inline constexpr const char* kLuaApiRegenerate = "make lua-api";

}  // namespace VeltoEngine
