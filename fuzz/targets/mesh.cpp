// Mesh sources as velto-pack reads them (OBJ text) and compiled meshes as
// bundles hold them. Any bytes either fail with a reason or give a mesh
// whose every triangle names a vertex it has, which compiles and loads
// back the same.
#include <string>

#include "engine/bundle/MeshAsset.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool Sound(const engine::Mesh& m) {
    if (m.triangles.empty() || m.triangles.size() % 3 != 0) return false;
    if (!m.uv.empty() && m.uv.size() != m.vertices.size()) return false;
    for (int i : m.triangles)
        if (i < 0 || static_cast<size_t>(i) >= m.vertices.size()) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = velto_fuzz::Text(data, size);
    std::string why;
    engine::Mesh loaded;
    if (engine::LoadCompiledMesh(text, loaded, &why)) FUZZ_CHECK(Sound(loaded));
    else FUZZ_CHECK(!why.empty());
    engine::Mesh m;
    if (!engine::ParseObjMesh(text, m, &why)) {
        FUZZ_CHECK(!why.empty());
        return 0;
    }
    FUZZ_CHECK(Sound(m));
    std::string compiled;
    FUZZ_CHECK(engine::CompileObjMesh(text, compiled, &why));
    engine::Mesh again;
    FUZZ_CHECK(engine::LoadCompiledMesh(compiled, again, &why));
    FUZZ_CHECK(again.vertices.size() == m.vertices.size() && again.triangles == m.triangles);
    return 0;
}
