/*
 * Registers the material-animating components and their settings with the shared component
 * registry. Plain members are bound directly. The tint and the flow texture need their own pair of
 * functions, one writing JSON and one reading it, where the reader returns false for a value it
 * does not accept.
 */
#include "host/effects/MaterialAnimation.h"

#include "engine/bundle/ComponentRegistry.h"
#include "engine/bundle/ImageAssets.h"

void RegisterMaterialAnimationTypes() {
    // Initializing the static runs the registrations once, however often the function is called.
    static const bool once = [] {
        using Json = nlohmann::json;
        auto& reg = engine::ComponentRegistry::Shared();
        reg.Register<WaterAnimation>("WaterAnimation")
            .Field("texture1Speed", &WaterAnimation::texture1Speed)
            .Field("texture2Speed", &WaterAnimation::texture2Speed)
            .Field("bumpMap1Speed", &WaterAnimation::bumpMap1Speed)
            .Field("bumpMap2Speed", &WaterAnimation::bumpMap2Speed)
            .Field("distortSpeed", &WaterAnimation::distortSpeed);
        reg.Register<ShadowAnimation>("ShadowAnimation")
            .Field("bumpMap1Speed", &ShadowAnimation::bumpMap1Speed)
            .Field("bumpMap2Speed", &ShadowAnimation::bumpMap2Speed);
        reg.Register<SetFlowTexMaterial>("SetFlowTexMaterial")
            .Field("widthRate", &SetFlowTexMaterial::widthRate)
            .Field("heightRate", &SetFlowTexMaterial::heightRate)
            .Field("xOffsetRate", &SetFlowTexMaterial::xOffsetRate)
            .Field("yOffsetRate", &SetFlowTexMaterial::yOffsetRate)
            .Field("speed", &SetFlowTexMaterial::speed)
            .Field("tiling", &SetFlowTexMaterial::tiling)
            .Field("amScale", &SetFlowTexMaterial::amScale)
            .Field("width", &SetFlowTexMaterial::width)
            .Field(
                "tintCol",
                [](const SetFlowTexMaterial& c) { return Json::array({c.tintCol.r, c.tintCol.g, c.tintCol.b, c.tintCol.a}); },
                [](SetFlowTexMaterial& c, const Json& j) {
                    // The tint is exactly four numbers in the order r, g, b, a; all are checked
                    // before the assignment, so a bad array leaves the old colour whole.
                    if (!j.is_array() || j.size() != 4) return false;
                    for (const auto& v : j)
                        if (!v.is_number()) return false;
                    c.tintCol = engine::Color(j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>());
                    return true;
                })
            .Field(
                "flowTex",
                [](const SetFlowTexMaterial& c) {
                    // The texture is saved by its name as an asset reference, so one without a
                    // name can only be written as null.
                    return c.flowTex && !c.flowTex->name.empty()
                               ? engine::TemplateRef{engine::TemplateRef::Kind::Asset, c.flowTex->name, {}, {}}.ToJson()
                               : Json(nullptr);
                },
                [](SetFlowTexMaterial& c, const Json& j) {
                    // Null is a valid value that clears the texture, the counterpart of what the
                    // writer gives for none.
                    if (j.is_null()) {
                        c.flowTex.reset();
                        return true;
                    }
                    engine::TemplateRef ref;
                    // A malformed reference, or one that is not to an asset, is refused and the
                    // present texture stays.
                    if (!engine::TemplateRef::Parse(j, ref) || ref.kind != engine::TemplateRef::Kind::Asset) return false;
                    auto asset = std::dynamic_pointer_cast<engine::TextureAsset>(engine::LoadTemplateAsset(ref.path));
                    // An asset that is missing or no texture asset clears flowTex, yet the field
                    // still counts as read.
                    c.flowTex = asset ? asset->texture() : nullptr;
                    return true;
                })
            .TakesAssets(&engine::TextureAsset::Accepts);
        return true;
    }();
    (void)once;
}
