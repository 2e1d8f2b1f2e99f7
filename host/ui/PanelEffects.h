#pragma once
// Background effects of a panel, and the colour-effect switch:
// - Panel_Bg eases the background material's "_Distance" in to 0.003 and
//   back out to 0 by 0.0002 a frame (16 frames each way).
// - Panel_BgEffect spawns one of its effect templates at a random spot of
//   the left area on its first frame and every 6 s, and of the right area
//   3 s later and every 6 s; effectType -1 (or one past the list) spawns none.
// - UIColor puts every image under it on the colour-effect material with
//   "_type" = EffectType and fades its texts for the effect.
#include <memory>
#include <random>
#include <vector>

#include "engine/bundle/ObjectTemplate.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

class Panel_Bg : public engine::UIBehaviour {
public:
    std::string_view typeName() const override { return "Panel_Bg"; }

    engine::Ref<engine::Image> img_bg;
    std::shared_ptr<engine::Material> bgMat;
    float changeNum = 0.0f;
    bool change0 = false;
    bool change1 = false;

    void Start() override;
    void Update() override;
    void ChangeEffect0() { change0 = true; }
    void ChangeEffect1() { change1 = true; }
    void SetDefaultMat() {
        if (changeNum != 0) change1 = true;
    }

private:
    void Apply();
};

class Panel_BgEffect : public engine::UIBehaviour {
public:
    std::string_view typeName() const override { return "Panel_BgEffect"; }

    int bgType = 0;
    int effectType = -1;
    engine::Ref<engine::Image> img_bg0, img_bg1;
    engine::Ref<engine::RectTransform> rt_leftEffectBg, rt_rightEffectBg;
    std::vector<std::shared_ptr<engine::GameObjectTemplate>> pfb_effect;
    float time0 = 0.0f, time1 = 0.0f;

    void Start() override;
    void Update() override;
    // Seeds the spot chooser (tests).
    void Seed(unsigned s) { rng_.seed(s); }

private:
    void Spawn(engine::RectTransform* area);
    std::mt19937 rng_{std::random_device{}()};
};

class UIColor : public engine::UIBehaviour {
public:
    std::string_view typeName() const override { return "UIColor"; }
    static constexpr const char* kShader = "Common/Shaders/UIColor.shader";

    int EffectType() const { return _effectType; }
    void SetEffectType(int v);

private:
    int _effectType = 0;
};
