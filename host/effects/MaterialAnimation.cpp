#include "host/effects/MaterialAnimation.h"

#include <sstream>

#include "engine/bundle/ComponentRegistry.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "host/base/DebugInfo.h"

namespace {

float Now() { return engine::Engine::HasCurrent() ? static_cast<float>(engine::Engine::Current().time().time) : 0.0f; }

std::string Num(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

}  // namespace

void WaterAnimation::Start() {
    for (glm::vec2* s : {&texture1Speed, &texture2Speed, &bumpMap1Speed, &bumpMap2Speed, &distortSpeed}) *s /= 10.0f;
    if (auto* r = gameObject()->GetComponent<engine::Renderer>()) {
        renderer2 = r->RefAs<engine::Renderer>();
        mat = &r->material();
    }
}

void WaterAnimation::Update() {
    if (!mat || !renderer2) return;
    const float t = Now();
    struct Layer { const char* name; glm::vec2* speed; glm::vec2* uv; };
    const Layer layers[] = {{"_Texture1", &texture1Speed, &texture1UV},
                            {"_Texture2", &texture2Speed, &texture2UV},
                            {"_BumpMap1", &bumpMap1Speed, &bumpMap1UV},
                            {"_BumpMap2", &bumpMap2Speed, &bumpMap2UV}};
    for (const Layer& l : layers)
        if (mat->HasProperty(l.name) && (l.speed->x != 0.0f || l.speed->y != 0.0f)) {
            *l.uv = {t * l.speed->x, t * l.speed->y};
            mat->SetTextureOffset(l.name, *l.uv);
        }
    // The distortion only ever moves along y.
    if (mat->HasProperty("_DistortionMap") && distortSpeed.y != 0.0f) {
        distortUV = {distortUV.x, t * distortSpeed.y};
        mat->SetTextureOffset("_DistortionMap", distortUV);
    }
}

void ShadowAnimation::Start() {
    bumpMap1Speed /= 10.0f;
    bumpMap2Speed /= 10.0f;
    if (auto* r = gameObject()->GetComponent<engine::Renderer>()) renderer2 = r->RefAs<engine::Renderer>();
}

void ShadowAnimation::Update() {
    engine::Renderer* r = renderer2.get();
    if (!r) return;
    const float t = Now();
    bumpMap1UV = t * bumpMap1Speed;
    bumpMap2UV = t * bumpMap2Speed;
    r->material().SetTextureOffset("_BumpMap1", bumpMap1UV);
    r->material().SetTextureOffset("_BumpMap2", bumpMap2UV);
}

void SetFlowTexMaterial::Awake() {
    if (auto* g = gameObject()->GetComponent<engine::MaskableGraphic>()) maskableGraphic = g->RefAs<engine::MaskableGraphic>();
    VeltoEngine::DebugInfo::Log(" widthRate" + Num(widthRate) + ", heightRate" + Num(heightRate) + "\xEF\xBC\x8C xOffsetRate" +
                                    Num(xOffsetRate) + "\xEF\xBC\x8C yOffsetRate" + Num(yOffsetRate),
                                VeltoEngine::LogLevel::Normal);
}

void SetFlowTexMaterial::Start() { SetShader(); }

void SetFlowTexMaterial::SetShader() {
    engine::MaskableGraphic* g = maskableGraphic.get();
    if (!g) return;
    engine::Material& m = g->writableMaterial();
    m.SetTexture("_FlowTex", flowTex);
    m.SetColor("_FlowlightColor", tintCol);
    m.SetFloat("_MoveSpeed", speed);
    m.SetVector("_Tiling", {tiling.x, tiling.y, 0, 0});
    m.SetFloat("_AmScale", amScale);
    m.SetFloat("_WidthRate", widthRate);
    m.SetFloat("_HeightRate", heightRate);
    m.SetFloat("_XOffset", xOffsetRate);
    m.SetFloat("_YOffset", yOffsetRate);
    m.SetFloat("_ClipSoftX", 10);
    m.SetFloat("_ClipSoftY", 10);
    m.SetFloat("_Width", width);
}

void RegisterMaterialAnimationTypes() {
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
                    if (!j.is_array() || j.size() != 4) return false;
                    for (const auto& v : j)
                        if (!v.is_number()) return false;
                    c.tintCol = engine::Color(j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>());
                    return true;
                })
            .Field(
                "flowTex",
                [](const SetFlowTexMaterial& c) {
                    return c.flowTex && !c.flowTex->name.empty()
                               ? engine::TemplateRef{engine::TemplateRef::Kind::Asset, c.flowTex->name, {}, {}}.ToJson()
                               : Json(nullptr);
                },
                [](SetFlowTexMaterial& c, const Json& j) {
                    if (j.is_null()) {
                        c.flowTex.reset();
                        return true;
                    }
                    engine::TemplateRef ref;
                    if (!engine::TemplateRef::Parse(j, ref) || ref.kind != engine::TemplateRef::Kind::Asset) return false;
                    auto asset = std::dynamic_pointer_cast<engine::TextureAsset>(engine::LoadTemplateAsset(ref.path));
                    c.flowTex = asset ? asset->texture() : nullptr;
                    return true;
                })
            .TakesAssets(&engine::TextureAsset::Accepts);
        return true;
    }();
    (void)once;
}
