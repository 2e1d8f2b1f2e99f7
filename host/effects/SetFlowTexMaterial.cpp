/*
 * Finds the graphic on its object at creation, logs the rates, and on the first frame copies the
 * settings into the graphic's material. The copy happens only in SetShader, so fields changed
 * later reach the material after another call to it.
 */
#include "host/effects/SetFlowTexMaterial.h"

#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "host/base/DebugInfo.h"

namespace {

// Stream output keeps the number short: 0.5 prints as "0.5", where std::to_string would give
// "0.500000".
std::string Num(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

}  // namespace

void SetFlowTexMaterial::Awake() {
    if (auto* g = gameObject()->GetComponent<engine::MaskableGraphic>()) maskableGraphic = g->RefAs<engine::MaskableGraphic>();
    VeltoEngine::DebugInfo::Log(" widthRate" + Num(widthRate) + ", heightRate" + Num(heightRate) + "\xEF\xBC\x8C xOffsetRate" +
                                    Num(xOffsetRate) + "\xEF\xBC\x8C yOffsetRate" + Num(yOffsetRate),
                                VeltoEngine::LogLevel::Normal);
}

void SetFlowTexMaterial::Start() { SetShader(); }

void SetFlowTexMaterial::SetShader() {
    engine::MaskableGraphic* g = maskableGraphic.get();
    // Without a graphic there is no material to write to.
    if (!g) return;
    engine::Material& m = g->writableMaterial();
    m.SetTexture("_FlowTex", flowTex);
    m.SetColor("_FlowlightColor", tintCol);
    m.SetFloat("_MoveSpeed", speed);
    // Only the first two components carry the tiling; the rest stay 0.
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
