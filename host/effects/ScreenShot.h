#pragma once
#include <memory>
#include <set>
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Rect.h"
#include "engine/render/Texture.h"

// The screen read back into a texture (ScenesManager.ScreenShotToToTexture).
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
