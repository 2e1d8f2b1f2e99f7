#include "engine/render/Renderer.h"

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace engine {

void ProjectTriangles(const Camera& camera, const std::vector<glm::vec3>& world, const std::vector<Color>& colors,
                      const std::vector<glm::vec2>& uv, const std::vector<int>& indices, DrawCall& out) {
    std::vector<glm::vec3> screen(world.size());
    for (size_t i = 0; i < world.size(); ++i) screen[i] = camera.WorldToScreenPoint(world[i]);
    std::vector<int> remap(world.size(), -1);
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            const int idx = indices[t + k];
            if (idx < 0 || static_cast<size_t>(idx) >= world.size() || screen[idx].z < camera.nearClipPlane ||
                screen[idx].z > camera.farClipPlane)
                ok = false;
        }
        if (!ok) continue;
        for (int k = 0; k < 3; ++k) {
            const int idx = indices[t + k];
            if (remap[idx] < 0) {
                remap[idx] = static_cast<int>(out.vertices.size());
                out.vertices.push_back({glm::vec2(screen[idx]), idx < static_cast<int>(colors.size()) ? colors[idx] : Color::White(),
                                        idx < static_cast<int>(uv.size()) ? uv[idx] : glm::vec2(0.0f)});
            }
            out.indices.push_back(remap[idx]);
        }
    }
}

void SpriteRenderer::Build(const Camera& camera, std::vector<DrawCall>& out) const {
    if (!sprite || !sprite->texture) return;
    const float ppu = sprite->pixelsPerUnit;
    const glm::vec2 size = sprite->rect.size() / ppu;
    const glm::vec2 mn = -sprite->pivot * size, mx = mn + size;
    glm::vec4 uv = sprite->outerUV();
    if (flipX) std::swap(uv.x, uv.z);
    if (flipY) std::swap(uv.y, uv.w);
    const glm::mat4 m = transform()->localToWorldMatrix();
    auto w = [&](float x, float y) { return glm::vec3(m * glm::vec4(x, y, 0, 1)); };
    std::vector<glm::vec3> pts{w(mn.x, mn.y), w(mx.x, mn.y), w(mx.x, mx.y), w(mn.x, mx.y)};
    std::vector<Color> cols(4, color);
    std::vector<glm::vec2> uvs{{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
    DrawCall call;
    call.texture = sprite->texture;
    ProjectTriangles(camera, pts, cols, uvs, {0, 1, 2, 0, 2, 3}, call);
    if (!call.indices.empty()) out.push_back(std::move(call));
}

void MeshRenderer::Build(const Camera& camera, std::vector<DrawCall>& out) const {
    if (!mesh || mesh->vertices.empty()) return;
    const glm::mat4 m = transform()->localToWorldMatrix();
    std::vector<glm::vec3> pts(mesh->vertices.size());
    for (size_t i = 0; i < pts.size(); ++i) pts[i] = glm::vec3(m * glm::vec4(mesh->vertices[i], 1.0f));
    std::vector<Color> cols(pts.size(), color);
    for (size_t i = 0; i < cols.size() && i < mesh->colors.size(); ++i) cols[i] = mesh->colors[i] * color;
    DrawCall call;
    call.texture = texture;
    ProjectTriangles(camera, pts, cols, mesh->uv, mesh->triangles, call);
    if (!call.indices.empty()) out.push_back(std::move(call));
}

}  // namespace engine
