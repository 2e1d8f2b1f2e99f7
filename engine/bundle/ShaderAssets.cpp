#include "engine/bundle/ShaderAssets.h"

#include "engine/core/Log.h"

namespace engine {

std::shared_ptr<Shader> ShaderOf(const std::shared_ptr<ShaderAsset>& asset) {
    if (!asset) return nullptr;
    // Registered by path the first time. The asset's name is its path in
    // its bundle, already resolved: the content loader must not see it.
    const std::shared_ptr<Shader> known = Shader::FindRegistered(asset->name());
    if (known && known->path == asset->name()) return known;
    std::string why;
    auto shader = Shader::Parse(asset->source(), asset->name(), &why);
    if (!shader) {
        LogError("shader " + why);
        return nullptr;
    }
    Shader::Register(shader);
    return shader;
}

}  // namespace engine
