#include "engine/bundle/ImageAssets.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/bundle/JsonGlm.h"

namespace engine {

bool SpriteInfo::Parse(std::string_view text, SpriteInfo& out, std::string* error) {
    auto j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (j.is_discarded() || !j.is_object()) return fail("sprite is not a JSON object");
    if (!j.contains("texture") || !j["texture"].is_string()) return fail("sprite names no texture");
    SpriteInfo s;
    try {
        s.texture = j["texture"].get<std::string>();
        if (j.contains("rect")) s.rect = j["rect"].get<glm::vec4>();
        if (j.contains("pivot")) s.pivot = j["pivot"].get<glm::vec2>();
        if (j.contains("border")) s.border = j["border"].get<glm::vec4>();
        if (j.contains("pixelsPerUnit")) s.pixelsPerUnit = j["pixelsPerUnit"].get<float>();
    } catch (const nlohmann::json::exception& e) {
        return fail(std::string("bad sprite field: ") + e.what());
    }
    if (!(s.pixelsPerUnit > 0)) return fail("sprite pixelsPerUnit must be positive");
    out = std::move(s);
    return true;
}

std::string SpriteInfo::ToJson() const {
    nlohmann::json j{{"texture", texture}, {"pivot", pivot}, {"border", border}, {"pixelsPerUnit", pixelsPerUnit}};
    if (rect.z >= 0 && rect.w >= 0) j["rect"] = rect;
    return j.dump();
}

SpriteAsset::SpriteAsset(std::string name, std::shared_ptr<TextureAsset> texture, SpriteInfo info)
    : Asset(std::move(name), AssetKind::Sprite), texture_(std::move(texture)), info_(std::move(info)) {
    const float w = texture_ ? static_cast<float>(texture_->width()) : 0.0f;
    const float h = texture_ ? static_cast<float>(texture_->height()) : 0.0f;
    glm::vec4& r = info_.rect;
    if (r.z < 0 || r.w < 0) r = {0, 0, w, h};
    r.x = std::clamp(r.x, 0.0f, w);
    r.y = std::clamp(r.y, 0.0f, h);
    r.z = std::clamp(r.z, 0.0f, w - r.x);
    r.w = std::clamp(r.w, 0.0f, h - r.y);
}

std::shared_ptr<TextureAsset> SpriteAsset::texture() const {
    if (IsDestroyed() || !texture_ || texture_->IsDestroyed()) return nullptr;
    return texture_;
}

}  // namespace engine
