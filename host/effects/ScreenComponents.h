#pragma once
// Small screen components: the full-screen mask that fits any aspect
// ratio, the frame counter, the irregular button's hit test, the screen
// capture into a texture, and the switch that lets gestures start over the
// user interface.
#include <glm/vec2.hpp>

#include <memory>
#include <set>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Rect.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"

// On its first frame: 1024 x 768 widened (wider screens) or heightened
// (taller ones) to the screen's aspect ratio, set as its rectangle's size
// at the origin with scale 1. A screen of height 0 keeps 1024 x 768.
class UIMaskLayer : public engine::Component {
public:
    static glm::ivec2 MaskSize(int screenWidth, int screenHeight);
    void Start() override;
};

// Shows round(frames / seconds) + " fps" at most twice a second (unscaled time).
class FPSMeter : public engine::Component {
public:
    static constexpr float kPeriod = 0.5f;
    engine::Ref<engine::Text> m_text;
    float m_cycleStartTime = 0.0f;
    int m_cycleStartFrame = 0;
    void Update() override;
};

// Touches on nearly transparent pixels of its image pass through.
class IrregularButton : public engine::Component {
public:
    void Start() override;
};

class ScreenShot : public engine::Component {
public:
    int Capture = 0;
    // The screen pixels inside rect (screen pixels, y up, clipped to the
    // screen and the texture) into the texture from its bottom-left
    // corner; returns the texture. Without a screen it is left as it was.
    std::shared_ptr<engine::Texture> CaptureScreenshot2(const std::shared_ptr<engine::Texture>& texture,
                                                        engine::Rect rect);

private:
    std::set<std::string> logged_;
};

class UICompatibility : public engine::Component {
public:
    // Whether gestures may start over user-interface elements.
    void SetCompatibility(bool value);
};

// The five for object templates.
void RegisterScreenComponentTypes();
