#pragma once
// The shader of a shader asset (its source parsed, registered under the
// asset's content path and the shader's name), for components whose
// templates name a shader by content path.
#include <memory>

#include "engine/bundle/Asset.h"
#include "engine/render/Shader.h"

namespace engine {

// None (logged) when the source does not parse; the same shader each time.
std::shared_ptr<Shader> ShaderOf(const std::shared_ptr<ShaderAsset>& asset);

}  // namespace engine
