#include "host/effects/ScreenComponents.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/bundle/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/TouchGestures.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "host/base/DebugInfo.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

glm::ivec2 UIMaskLayer::MaskSize(int screenWidth, int screenHeight) {
    glm::ivec2 size{1024, 768};
    if (screenHeight <= 0 || screenWidth <= 0) return size;
    const float a = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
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

void FPSMeter::Update() {
    if (!engine::Engine::HasCurrent()) return;
    if (!m_text)
        if (auto* t = gameObject()->GetComponent<engine::Text>()) m_text = t->RefAs<engine::Text>();
    const auto& time = engine::Engine::Current().time();
    const float now = static_cast<float>(time.unscaledTime);
    const float elapsed = now - m_cycleStartTime;
    if (elapsed < kPeriod) return;
    const int frames = static_cast<int>(time.frameCount) - m_cycleStartFrame;
    if (engine::Text* t = m_text.get())
        t->SetText(std::to_string(static_cast<int>(std::lround(frames / elapsed))) + " fps");
    m_cycleStartFrame = static_cast<int>(time.frameCount);
    m_cycleStartTime = now;
}

void IrregularButton::Start() {
    if (auto* img = gameObject()->GetComponent<engine::Image>()) img->alphaHitTestMinimumThreshold = 0.1f;
    else DebugInfo::Log("IrregularButton: no image on " + gameObject()->name(), LogLevel::Error);
}

std::shared_ptr<engine::Texture> ScreenShot::CaptureScreenshot2(const std::shared_ptr<engine::Texture>& texture,
                                                                engine::Rect rect) {
    auto once = [&](const std::string& what) {
        if (logged_.insert(what).second) DebugInfo::Log("ScreenShot: " + what, LogLevel::Error);
    };
    if (!texture) {
        once("no texture to capture into");
        return texture;
    }
    engine::Platform* platform = engine::Platform::Current();
    if (!platform) {
        once("no screen to read");
        return texture;
    }
    std::string why;
    const std::vector<uint8_t> px = platform->ReadPixels(&why);  // draws a skipped frame first
    const int sw = platform->width(), sh = platform->height();
    if (px.size() != static_cast<size_t>(sw) * sh * 4) {
        once("cannot read the screen: " + why);
        return texture;
    }
    // The rectangle within the screen, and what of it fits the texture.
    const int x0 = std::max(0, static_cast<int>(std::floor(rect.xMin())));
    const int y0 = std::max(0, static_cast<int>(std::floor(rect.yMin())));
    const int x1 = std::min(sw, static_cast<int>(std::ceil(rect.xMax())));
    const int y1 = std::min(sh, static_cast<int>(std::ceil(rect.yMax())));
    const int w = std::min(x1 - x0, texture->width()), h = std::min(y1 - y0, texture->height());
    if (w <= 0 || h <= 0) return texture;
    SDL_Surface* s = texture->surface();
    for (int row = 0; row < h; ++row) {
        // Row `row` from the bottom of the rectangle and of the texture.
        const int screenRow = sh - 1 - (y0 + row);
        const int texRow = s->h - 1 - row;
        std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(texRow) * s->pitch,
                    px.data() + (static_cast<size_t>(screenRow) * sw + x0) * 4, static_cast<size_t>(w) * 4);
    }
    texture->MarkModified();  // applied: renderers upload it again
    return texture;
}

void UICompatibility::SetCompatibility(bool value) { engine::TouchGestures::Shared().settings.gesturesOverUI = value; }

void RegisterScreenComponentTypes() {
    static const bool once = [] {
        auto& reg = engine::ComponentRegistry::Shared();
        reg.Register<UIMaskLayer>("UIMaskLayer");
        reg.Register<FPSMeter>("FPSMeter").Reference("m_text", &FPSMeter::m_text);
        reg.Register<IrregularButton>("IrregularButton");
        reg.Register<ScreenShot>("ScreenShot").Field("Capture", &ScreenShot::Capture);
        reg.Register<UICompatibility>("UICompatibility");
        return true;
    }();
    (void)once;
}
