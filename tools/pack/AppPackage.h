#pragma once
// Builds the application package: a zip whose "assets/" folder holds the
// packaged version manifest ("assets/velto.bytes") and every content file
// under its key.
#include <filesystem>
#include <string>

#include "host/update/AbVersion.h"
#include "tools/pack/ManifestTool.h"

namespace velto::pack {

bool BuildAppPackage(const std::filesystem::path& src, const std::filesystem::path& zipPath,
                     const Versions& versions, std::string* error, VeltoEngine::AbVersion* manifestOut = nullptr);

}  // namespace velto::pack
