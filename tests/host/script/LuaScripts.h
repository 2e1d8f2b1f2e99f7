#pragma once
// The script container bundle ("scripts.xab") holding the given scripts,
// keyed as the container keys them ("Lua/GameLogic/Main.lua").
#include <map>
#include <string>

#include "engine/bundle/BundleFile.h"
#include "host/resources/ScriptAsset.h"

namespace velto_test {

inline std::string ScriptsBundle(const std::map<std::string, std::string>& scripts) {
    ScriptAsset container;
    for (const auto& [path, text] : scripts) container.AddScript(path, text);
    engine::BundleWriter w;
    w.Add("scripts.asset", engine::AssetKind::Data, container.Serialize(), ScriptAsset::TypeName);
    return w.Serialize();
}

// A main script whose Main does nothing.
inline std::string MinimalScriptsBundle() { return ScriptsBundle({{"Lua/GameLogic/Main.lua", "function Main() end"}}); }

}  // namespace velto_test
