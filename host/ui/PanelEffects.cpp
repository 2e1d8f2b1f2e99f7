/*
 * Drives three visual effects for panels. Panel_Bg moves a shader value up or down a little per
 * frame, Panel_BgEffect refills two areas in turn with an effect at a random spot, and UIColor
 * restyles the images and texts below its object. The first two work from Update; UIColor acts
 * only when its type changes.
 */
#include "host/ui/PanelEffects.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

void Panel_Bg::Apply() {
    // Tried again on each call until img_bg yields a material, which is then kept.
    if (!bgMat)
        if (engine::Image* img = img_bg.get()) bgMat = img->material;
    if (bgMat) bgMat->SetFloat("_Distance", changeNum);
}

void Panel_Bg::Start() { Apply(); }

void Panel_Bg::Update() {
    if (change0) {
        // The step is per frame, not per second: going from 0 to 0.003 takes about 15 updates.
        changeNum += 0.0002f;
        if (changeNum >= 0.003f) {
            changeNum = 0.003f;
            change0 = false;
        }
        Apply();
    }
    if (change1) {
        changeNum -= 0.0002f;
        if (changeNum <= 0.0f) {
            changeNum = 0.0f;
            change1 = false;
        }
        Apply();
    }
}

void Panel_BgEffect::Start() {
    // The left timer starts full and the right one half full, so the left area spawns on the first
    // active update and the right three seconds later. Each then repeats every six seconds.
    time0 = 6.0f;
    time1 = 3.0f;
}

void Panel_BgEffect::Update() {
    // At -1 the timers stand still as well, so they resume where they stopped.
    if (effectType == -1) return;
    const float dt = engine::Engine::HasCurrent() ? static_cast<float>(engine::Engine::Current().time().deltaTime) : 0.0f;
    time0 += dt;
    time1 += dt;
    if (time0 >= 6.0f) {
        time0 = 0.0f;
        Spawn(rt_leftEffectBg.get());
    }
    if (time1 >= 6.0f) {
        time1 = 0.0f;
        Spawn(rt_rightEffectBg.get());
    }
}

void Panel_BgEffect::Spawn(engine::RectTransform* area) {
    if (!area || effectType < 0 || effectType >= static_cast<int>(pfb_effect.size())) return;
    const auto& tmpl = pfb_effect[static_cast<size_t>(effectType)];
    if (!tmpl) return;
    engine::GameObject* areaObj = area->gameObject();
    auto kids = areaObj->children();
    // The area is emptied first, so effects do not pile up.
    for (auto* ch : kids) areaObj->world()->Destroy(ch);
    engine::GameObject* fx = tmpl->Instantiate(*areaObj->world(), areaObj);
    if (!fx) return;
    fx->SetName("_effect");
    const glm::vec2 s = area->sizeDelta();
    // Offsets are centred: an area 200 wide gives x from -100 to 100.
    std::uniform_real_distribution<float> dx(-s.x / 2, s.x / 2), dy(-s.y / 2, s.y / 2);
    const glm::vec2 at(dx(rng_), dy(rng_));
    if (auto* rt = dynamic_cast<engine::RectTransform*>(fx->transform())) rt->SetAnchoredPosition(at);
    else fx->transform()->localPosition = glm::vec3(at, 0.0f);
    fx->transform()->localScale = glm::vec3(1.0f);
}

void UIColor::SetEffectType(int v) {
    if (v == _effectType) return;
    _effectType = v;
    std::vector<engine::Image*> images;
    gameObject()->GetComponentsInChildren(images, true);
    for (auto* img : images) {
        // The name marks a material already set up here, which is reused. Any other image gets a
        // new one of its own.
        if (!img->material || img->material->name != "UI/UIColor") {
            // By content path: the shader loader reads the asset through the
            // resource manager (an asset's own name is its path inside its
            // bundle, which would be resolved a second time).
            img->material = std::make_shared<engine::Material>(kShader);
            img->material->name = "UI/UIColor";
        }
        img->material->SetInt("_type", v);
        img->SetVerticesDirty();
    }
    std::vector<engine::Text*> texts;
    gameObject()->GetComponentsInChildren(texts, false);
    for (auto* t : texts) {
        engine::Color c = t->color();
        // Type 0 makes text opaque and 2 half transparent; other types keep the current alpha, so
        // going from 2 to 1 leaves it at 0.5.
        if (v == 0) c.a = 1.0f;
        else if (v == 2) c.a = 0.5f;
        else continue;
        t->SetColor(c);
    }
}
