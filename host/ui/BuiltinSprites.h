#pragma once
// Sprites the application carries outside asset bundles, by key: the ones
// registered at run time, else "Resources/<key>.png" of the package
// folder. Keys come from game text, so only plain relative keys are looked up.
#include <memory>
#include <string>

#include "engine/render/Sprite.h"

namespace BuiltinSprites {
std::shared_ptr<engine::Sprite> Load(const std::string& key);
void Register(const std::string& key, std::shared_ptr<engine::Sprite> sprite);
void Clear();
}  // namespace BuiltinSprites
