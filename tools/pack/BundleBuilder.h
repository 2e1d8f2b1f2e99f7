#pragma once
// Builds the ".xab" bundles of a content source folder.
//
// Every file goes into the bundle its content path maps to (one bundle per
// folder, all UI layouts in "uilayout.xab"), under the asset name that path
// gives, lower-cased. The kind comes from the extension:
//   .prefab (JSON object template)   checked and compiled
//   .scene  (JSON scene file)        checked and compiled
//   .png .jpg .jpeg                  a texture and a sprite of the same name;
//                                    "<file>.sprite.json" may set the sprite's
//                                    rect, pivot, border and pixelsPerUnit
//   .mp3 .wav .ogg                   audio clip
//   .mp4 .webm .mkv .avi             video clip
//   .shader                          shader source
//   .mat (JSON)                      material
//   .anim (JSON)                     animation clip, checked and compiled
//                                    (engine/bundle/AnimationClip.h gives the form)
//   .obj (Wavefront OBJ)             mesh, checked and compiled
//                                    (engine/bundle/MeshAsset.h gives the form)
//   .bytes                           binary file
//   anything else                    text file
// Files under "Lua/" go into the script container "scripts.asset" in
// "scripts.xab", keyed "Lua/<path>" with their case kept.
// "dependencies.json" at the top lists each bundle's direct dependencies
// ({"prefabs/scene.xab": ["common/shaders.xab"]}); the complete lists go
// into "dependency.xab". A cycle, an unknown bundle, a template that does
// not parse, a template field naming an object, component or asset that
// does not exist (or an asset of a kind the field does not take: a mesh
// field naming a sound), or a picture or mesh that does not read fails the
// build.
// "serverlist.json" and "config.xml" at the top are a `velto dev` run's
// server list and configuration and go into no bundle.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace velto::pack {

struct BundleBuildResult {
    std::vector<std::string> bundles;  // relative paths written, sorted
    size_t assets = 0;
    size_t scripts = 0;
};

bool BuildBundles(const std::filesystem::path& src, const std::filesystem::path& out, std::string* error,
                  BundleBuildResult* result = nullptr);

struct BundleUpdateResult {
    std::vector<std::string> bundles;  // every bundle OUT now holds, sorted
    std::vector<std::string> rebuilt;  // written by this update, sorted
    std::vector<std::string> removed;  // left by an earlier update, their sources gone
};

// The same bundles, made again only where their inputs changed since the
// last update of OUT (a record of what each was made of stays in OUT).
// A failure writes nothing: OUT keeps the last good bundles.
bool UpdateBundles(const std::filesystem::path& src, const std::filesystem::path& out, std::string* error,
                   BundleUpdateResult* result = nullptr);

// The bundle a source file (path relative to SRC, case kept) goes into.
std::string BundleOf(const std::string& rel);
// The top-level files read only by a `velto dev` run.
bool IsDevOnlyFile(const std::string& rel);

}  // namespace velto::pack
