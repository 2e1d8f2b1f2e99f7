#pragma once
// Mesh assets: triangles for the mesh renderer. velto-pack builds them from
// Wavefront OBJ text (".obj") and stores them compiled (CBOR). The OBJ
// lines read:
//
//   v x y z          a vertex (a fourth number, w, is ignored)
//   vt u v           a texture coordinate (v up; a third number is ignored)
//   f a b c ...      a face of three or more corners, each "v", "v/vt",
//                    "v//vn" or "v/vt/vn"; indices count from 1, negative
//                    ones from the end of what was read so far; a face of
//                    n corners becomes the fan (1, k, k + 1)
//   # ...            a comment; vn, o, g, s, usemtl and mtllib are ignored
//
// The numbers are the engine's own coordinates (x right, y up, z away from
// a camera that has not turned). A face's front is the side its normal
// points to, the corners running counter-clockwise about it by the
// right-hand rule, as OBJ writes them and as the built-in meshes are made;
// back faces are not drawn. The engine's frame is left-handed, so a model
// from a right-handed tool shows mirrored in z unless exported with z
// negated (and its faces turned).
// A corner keeps its texture coordinate; a mesh with texture coordinates
// on some corners only gives the others (0, 0). Every vertex that a
// corner names is kept once per distinct (vertex, texture coordinate)
// pair. A mesh needs at least one face; indices outside what was read, a
// number that is not finite, or a line of another kind fail the build
// with the line's number.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/bundle/Asset.h"
#include "engine/render/Renderer.h"

namespace engine {

// Bounds on what a mesh may hold (outside bytes).
constexpr size_t kMaxMeshVertices = 1 << 20;
constexpr size_t kMaxMeshTriangles = 1 << 21;

// OBJ text to a mesh; false with the reason (and the line) on bad input.
bool ParseObjMesh(std::string_view text, Mesh& out, std::string* error = nullptr);
// OBJ text to the compiled form a bundle stores.
bool CompileObjMesh(std::string_view text, std::string& compiled, std::string* error = nullptr);
// The compiled form back to a mesh, every index and number checked.
bool LoadCompiledMesh(std::string_view compiled, Mesh& out, std::string* error = nullptr);

class MeshAsset : public Asset {
public:
    // The mesh takes the asset's name (its content path).
    MeshAsset(std::string name, Mesh mesh);
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    static bool Accepts(AssetKind k) { return k == AssetKind::Mesh; }

protected:
    void Release() override { mesh_.reset(); }

private:
    std::shared_ptr<Mesh> mesh_;
};

}  // namespace engine
