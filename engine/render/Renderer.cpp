/*
 * Turns sprites and meshes into screen-space triangles appended to a list of draw calls. The
 * sprite and mesh builds take local corners through the object's transform and the camera's
 * projector, drop what leaves the near and far planes, and append to the call SceneCallFor picks,
 * so neighbours with one texture can share it. A kept triangle adds three indices and one mean
 * depth, a ratio the later depth sort relies on. The rest supplies shared built-in meshes, a
 * renderer's own material copy and the counter that dates overlay marks.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace engine {

void ProjectTriangles(const Camera& camera, const std::vector<glm::vec3>& world, const std::vector<Color>& colors,
                      const std::vector<glm::vec2>& uv, const std::vector<int>& indices, DrawCall& out) {
    const ScreenProjector view = camera.Projector();
    std::vector<glm::vec3> screen(world.size());
    for (size_t i = 0; i < world.size(); ++i) screen[i] = view.ToScreen(world[i]);
    // Maps an input vertex to its place in out.vertices, -1 while not copied. Indices {0, 1, 2, 0,
    // 2, 3} thus give four vertices, six indices and two depths.
    std::vector<int> remap(world.size(), -1);
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            const int idx = indices[t + k];
            // The range tests come first so that a bad index never reads screen.
            if (idx < 0 || static_cast<size_t>(idx) >= world.size() || screen[idx].z < camera.nearClipPlane ||
                screen[idx].z > camera.farClipPlane)
                ok = false;
        }
        if (!ok) continue;
        float depth = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const int idx = indices[t + k];
            depth += screen[idx].z;
            if (remap[idx] < 0) {
                remap[idx] = static_cast<int>(out.vertices.size());
                out.vertices.push_back({glm::vec2(screen[idx]), idx < static_cast<int>(colors.size()) ? colors[idx] : Color::White(),
                                        idx < static_cast<int>(uv.size()) ? uv[idx] : glm::vec2(0.0f)});
            }
            out.indices.push_back(remap[idx]);
        }
        out.depths.push_back(depth / 3.0f);
    }
}

DrawCall& SceneCallFor(std::vector<DrawCall>& out, const std::shared_ptr<Texture>& texture) {
    if (!out.empty()) {
        DrawCall& last = out.back();
        // A clipped call is left alone, since its clip would cut the new triangles too. An empty
        // call passes the depth test, as 0 * 3 == 0.
        if (last.texture == texture && !last.clipped && last.depths.size() * 3 == last.indices.size()) return last;
    }
    // The returned reference points into the vector, so callers must finish with it before out
    // grows again.
    out.emplace_back();
    out.back().texture = texture;
    return out.back();
}

void Renderer::Build(const Camera& camera, std::vector<DrawCall>& out) const { Build(camera, camera.Projector(), out); }

void SpriteRenderer::Build(const Camera& camera, const ScreenProjector& view, std::vector<DrawCall>& out) const {
    if (!sprite || !sprite->texture) return;
    const float ppu = sprite->pixelsPerUnit;
    // Pixels become local units: a 200 x 100 rect at 100 pixels per unit is 2 x 1, and a pivot of
    // (0.5, 0.5) puts its corners at (-1, -0.5) and (1, 0.5).
    const glm::vec2 size = sprite->rect.size() / ppu;
    const glm::vec2 mn = -sprite->pivot * size, mx = mn + size;
    glm::vec4 uv = sprite->outerUV();
    if (flipX) std::swap(uv.x, uv.z);
    if (flipY) std::swap(uv.y, uv.w);
    // Straight from the sprite's plane to the camera's frame.
    const glm::mat4 m = view.worldToView * transform()->localToWorldMatrix();
    // This is m * (x, y, 0, 1) written out; the sprite lies at z = 0, so the third column drops
    // out.
    auto v = [&](float x, float y) { return glm::vec3(m[0]) * x + glm::vec3(m[1]) * y + glm::vec3(m[3]); };
    const glm::vec3 pts[4] = {v(mn.x, mn.y), v(mx.x, mn.y), v(mx.x, mx.y), v(mn.x, mx.y)};
    const glm::vec2 uvs[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
    glm::vec3 screen[4];
    for (int i = 0; i < 4; ++i) {
        screen[i] = view.ViewToScreen(pts[i]);
        // A quad is drawn whole or not at all.
        if (screen[i].z < camera.nearClipPlane || screen[i].z > camera.farClipPlane) return;
    }
    // Asked for only after all four corners passed, so a rejected sprite leaves no empty call
    // behind.
    DrawCall& call = SceneCallFor(out, sprite->texture);
    const int base = static_cast<int>(call.vertices.size());
    for (int i = 0; i < 4; ++i) call.vertices.push_back({glm::vec2(screen[i]), color, uvs[i]});
    for (int i : {0, 1, 2, 0, 2, 3}) call.indices.push_back(base + i);
    // One depth per triangle, in the order of the indices above.
    call.depths.push_back((screen[0].z + screen[1].z + screen[2].z) / 3.0f);
    call.depths.push_back((screen[0].z + screen[2].z + screen[3].z) / 3.0f);
}

void MeshRenderer::Build(const Camera& camera, const ScreenProjector& view, std::vector<DrawCall>& out) const {
    if (!mesh || mesh->vertices.empty()) return;
    const glm::mat4 m = transform()->localToWorldMatrix();
    const size_t n = mesh->vertices.size();
    std::vector<glm::vec3> world(n), screen(n);
    for (size_t i = 0; i < n; ++i) {
        world[i] = glm::vec3(m * glm::vec4(mesh->vertices[i], 1.0f));
        screen[i] = view.ToScreen(world[i]);
    }
    const glm::vec3 eye = camera.transform()->position();
    const glm::vec3 fwd = camera.forward();
    // A mirrored transform turns the winding over.
    const bool mirrored = glm::determinant(glm::mat3(m)) < 0.0f;
    DrawCall& call = SceneCallFor(out, DrawnTexture(texture));
    const auto& tri = mesh->triangles;
    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
        const int i0 = tri[t], i1 = tri[t + 1], i2 = tri[t + 2];
        if (i0 < 0 || i1 < 0 || i2 < 0 || size_t(i0) >= n || size_t(i1) >= n || size_t(i2) >= n) continue;
        bool inside = true;
        for (int i : {i0, i1, i2})
            if (screen[i].z < camera.nearClipPlane || screen[i].z > camera.farClipPlane) inside = false;
        if (!inside) continue;
        // Its length is twice the triangle's area, so a zero length means a degenerate triangle
        // with no direction to normalise.
        glm::vec3 normal = glm::cross(world[i1] - world[i0], world[i2] - world[i0]);
        if (mirrored) normal = -normal;
        const float len = glm::length(normal);
        if (len <= 0.0f) continue;
        normal /= len;
        if (cullBack) {
            // With perspective the line of sight differs per triangle, so it runs from the eye to
            // a corner. A dot of zero or more means seen from behind or edge-on; normal (0, 0, 1)
            // with view (0, 0, -5) gives -5 and stays.
            const glm::vec3 view = camera.orthographic ? fwd : world[i0] - eye;
            if (glm::dot(normal, view) >= 0.0f) continue;
        }
        // Facing the light gives 1, a right angle or more gives 0.45, and a dot of 0.5 gives 0.45
        // + 0.55 * 0.5 = 0.725.
        const float shade = lit ? kSceneAmbient + (1.0f - kSceneAmbient) * std::max(0.0f, glm::dot(normal, kSceneLightDirection)) : 1.0f;
        // Corners are not shared between triangles: the shade belongs to the face, so one mesh
        // vertex may need several colours.
        for (int i : {i0, i1, i2}) {
            Color c = color;
            if (size_t(i) < mesh->colors.size()) c = mesh->colors[size_t(i)] * color;
            c = Color(c.r * shade, c.g * shade, c.b * shade, c.a);
            const glm::vec2 uv = size_t(i) < mesh->uv.size() ? mesh->uv[size_t(i)] : glm::vec2(0.0f);
            call.indices.push_back(static_cast<int>(call.vertices.size()));
            call.vertices.push_back({glm::vec2(screen[i]), c, uv});
        }
        call.depths.push_back((screen[i0].z + screen[i1].z + screen[i2].z) / 3.0f);
    }
    // With every triangle dropped, a call newly added by SceneCallFor would stay blank, so it is
    // removed; one that already held triangles is not empty and stays.
    if (call.indices.empty()) out.pop_back();
}

std::shared_ptr<Mesh> Mesh::Plane() {
    // Built once on the first call and shared afterwards, so a change to it shows wherever the
    // plane is used.
    static const std::shared_ptr<Mesh> plane = [] {
        auto m = std::make_shared<Mesh>();
        m->name = "Plane";
        constexpr int kCells = 16;
        for (int z = 0; z <= kCells; ++z)
            for (int x = 0; x <= kCells; ++x) {
                const float u = float(x) / kCells, v = float(z) / kCells;
                m->vertices.push_back({u - 0.5f, 0.0f, v - 0.5f});
                m->uv.push_back({u, v});
            }
        for (int z = 0; z < kCells; ++z)
            for (int x = 0; x < kCells; ++x) {
                // A row holds kCells + 1 = 17 vertices, so cell x = 2, z = 1 has a = 19, b = 20, c
                // = 36 and d = 37.
                const int a = z * (kCells + 1) + x, b = a + 1, c = a + kCells + 1, d = c + 1;
                // Counter-clockwise seen from above (+y).
                m->triangles.insert(m->triangles.end(), {a, c, b, b, c, d});
            }
        return m;
    }();
    return plane;
}

std::shared_ptr<Mesh> Mesh::Cube() {
    static const std::shared_ptr<Mesh> cube = [] {
        auto m = std::make_shared<Mesh>();
        m->name = "Cube";
        // Each face: its normal and two axes along it, with n = cross(u, v)
        // so the corners run counter-clockwise seen from outside.
        const glm::vec3 faces[6][3] = {
            {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
            {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
            {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        };
        for (const auto& f : faces) {
            const glm::vec3 n = f[0], u = f[1], v = f[2];
            const int base = static_cast<int>(m->vertices.size());
            const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                // For the +z face, corner (-1, -1) lands at (-0.5, -0.5, 0.5) with texture
                // coordinate (0, 0).
                m->vertices.push_back(0.5f * (n + c.x * u + c.y * v));
                m->uv.push_back({(c.x + 1) * 0.5f, (c.y + 1) * 0.5f});
            }
            m->triangles.insert(m->triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        return m;
    }();
    return cube;
}

std::shared_ptr<Mesh> Mesh::BuiltIn(const std::string& name) {
    if (name == "Plane") return Plane();
    if (name == "Cube") return Cube();
    return nullptr;
}

Material& Renderer::material() {
    // ownMaterial_ is only compared, not read through: a mismatch means another material was
    // assigned since, so a fresh copy is made and remembered.
    if (!sharedMaterial || sharedMaterial.get() != ownMaterial_) {
        sharedMaterial = sharedMaterial ? std::make_shared<Material>(*sharedMaterial)
                                        : std::make_shared<Material>("Hidden/BlitCopy");
        ownMaterial_ = sharedMaterial.get();
    }
    return *sharedMaterial;
}

uint64_t& Renderer::OverlayPass() {
    // One counter for all renderers. InOverlay takes a mark of 0 as unmarked, so marks count only
    // once the counter has been raised.
    static uint64_t pass = 0;
    return pass;
}

}  // namespace engine
