/*
 * Blurs a camera image through small temporary textures and drives the strength with a tween.
 * OnRenderImage reads BlurSize on each call, so the tween started by StartBlurIn shows without
 * further calls. StartBlurOut ends that tween and disables the component.
 */
#include "host/effects/SceneBlur.h"

#include "engine/bundle/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/tween/TweenRunner.h"

using engine::RenderTexture;

void SceneBlur::Start() {
    // A material set beforehand is kept.
    if (!material) material = std::make_shared<engine::Material>(kShader);
}

void SceneBlur::OnRenderImage(const std::shared_ptr<engine::Texture>& source,
                              const std::shared_ptr<engine::Texture>& destination) {
    // Both passes, 0 and 1, are needed; otherwise the image is copied unchanged.
    if (BlurSize == 0.0f || !material || material->passCount() < 2 || !source) {
        engine::Graphics::Blit(source, destination);
        return;
    }
    // An eighth of the size; under 8 px the pool gives 1 px, never 0.
    const int w = source->width() / 8, h = source->height() / 8;
    RenderTexture::Describe(*source, desc_);
    auto current = RenderTexture::GetTemporary(w, h, 0, desc_.format);
    engine::Graphics::Blit(source, current);
    for (int i = 0; i < 2; ++i) {
        // The second round is one unit wider: BlurSize 1 gives 1, then 2.
        material->SetFloat("_blurSize", static_cast<float>(i) + BlurSize);
        auto vertical = RenderTexture::GetTemporary(w, h, 0, desc_.format);
        engine::Graphics::Blit(current, vertical, material, 0);
        // Each texture goes back once it has been read, so at most two are held at a time.
        RenderTexture::ReleaseTemporary(current);
        auto horizontal = RenderTexture::GetTemporary(w, h, 0, desc_.format);
        engine::Graphics::Blit(vertical, horizontal, material, 1);
        RenderTexture::ReleaseTemporary(vertical);
        current = horizontal;
    }
    engine::Graphics::Blit(current, destination);
    RenderTexture::ReleaseTemporary(current);
}

void SceneBlur::StartBlurIn() {
    SetEnabled(true);
    // An earlier growth must end first, or two tweens would write BlurSize.
    grow_.Kill();
    BlurSize = 0.0f;
    if (!engine::Engine::HasCurrent()) return;
    grow_ = engine::TweenRunner::Current().Float([this] { return BlurSize; }, [this](float v) { BlurSize = v; }, 1.0f,
                                                  0.5, gameObject());
}

void SceneBlur::StartBlurOut() {
    // Killed before the reset, so the tween cannot raise BlurSize again.
    grow_.Kill();
    BlurSize = 0.0f;
    SetEnabled(false);
}

void RegisterSceneBlurType() {
    static const bool once = [] {
        engine::ComponentRegistry::Shared().Register<SceneBlur>("SceneBlur").Field("BlurSize", &SceneBlur::BlurSize);
        return true;
    }();
    (void)once;
}
