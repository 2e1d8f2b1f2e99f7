/*
 * Computes a mask size from the screen's aspect ratio and applies it once, on the first frame,
 * when the object has a rectangle transform.
 */
#include "host/effects/UIMaskLayer.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"

glm::ivec2 UIMaskLayer::MaskSize(int screenWidth, int screenHeight) {
    glm::ivec2 size{1024, 768};
    if (screenHeight <= 0 || screenWidth <= 0) return size;
    const float a = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    // 1920 x 1080 has ratio 1.778 and gives 1365 x 768; 768 x 1024 has 0.75 and gives 1024 x 1365.
    if (a > 1.3333334f) size.x = static_cast<int>(std::floor(a * 768.0f));
    else if (a < 1.3333334f) size.y = static_cast<int>(std::floor(1024.0f / a));
    return size;
}

void UIMaskLayer::Start() {
    auto* rt = dynamic_cast<engine::RectTransform*>(transform());
    if (!rt) return;
    const glm::ivec2 size = MaskSize(engine::Input::screenWidth(), engine::Input::screenHeight());
    rt->SetSizeDelta({static_cast<float>(size.x), static_cast<float>(size.y)});
    rt->SetAnchoredPosition({0, 0});
    rt->localScale = glm::vec3(1.0f);
}
