#pragma once
// The Gaussian blur of a whole camera image, on the scene camera, switched
// by the camera control: the image is taken down to an eighth of its size,
// blurred twice through the two passes of "Custom/GaussianBlur" (the second
// time wider) and stretched back. BlurSize 0 costs one copy.
#include <memory>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/tween/TweenHandle.h"

class SceneBlur : public engine::ImageEffect {
public:
    static constexpr const char* kShader = "Custom/GaussianBlur";

    // Made on the first frame; a missing shader copies the image through.
    std::shared_ptr<engine::Material> material;
    float BlurSize = 1.0f;

    void Start() override;
    void OnRenderImage(const std::shared_ptr<engine::Texture>& source,
                       const std::shared_ptr<engine::Texture>& destination) override;
    // Enables the blur and grows BlurSize from 0 to 1 over 0.5 s.
    void StartBlurIn();
    // BlurSize 0 and the blur off.
    void StartBlurOut();

private:
    engine::TweenHandle grow_;
    engine::RenderTextureDesc desc_;
};

// "SceneBlur" for object templates, with BlurSize.
void RegisterSceneBlurType();
