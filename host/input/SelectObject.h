#pragma once
// The glowing outline around the selected scene objects, on the scene
// camera. The outline camera (disabled, so it never draws into the frame)
// sees only the selected objects; before the scene camera draws, it draws
// them with a flat outline shader into the silhouette image. After the
// scene camera draws, the silhouette is blurred in `Iterations` cone
// passes, cut out of its own blur, and the remaining ring is added over the
// camera's image. SetOutLineShader picks the normal or the red outline.
#include <memory>
#include <set>
#include <string>

#include "engine/bundle/Asset.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"

class SelectObject : public engine::ImageEffect {
public:
    int Iterations = 3;     // blur passes, clamped to [0, 15] every frame
    float Spread = 0.7f;    // growth of the tap offset per pass, clamped to [0.5, 6]
    float Off = 0.5f;       // tap offset of the first pass
    engine::Ref<engine::Camera> outterLineCamera;
    std::shared_ptr<engine::ShaderAsset> compositeShader, blurShader, cutoffShader, OutlineShader, OutlineShaderRed;

    // Made on first use from the shader of the same role; a role without a
    // shader gets a material that copies.
    engine::Material* compositeMaterial();
    engine::Material* blurMaterial();
    engine::Material* cutoffMaterial();
    engine::Material* outterLineMat();
    engine::Material* outterLineMatRed();
    const std::shared_ptr<engine::Texture>& OutLineTexture() const { return _outterLineTexture; }
    // The outline material in use; the first use picks the normal one.
    engine::Material* OutLineMat();
    void SetOutLineMat(std::shared_ptr<engine::Material> m) { _Ot = std::move(m); }

    // idx != 0: the red outline; 0: the normal one.
    void SetOutLineShader(int idx);
    // One blur pass: taps at (-a, a) and (a, -a), a = Off + iteration x Spread.
    void FourTapCone(const std::shared_ptr<engine::Texture>& source, const std::shared_ptr<engine::Texture>& dest,
                     int iteration);
    float TapOffset(int iteration) const { return Off + static_cast<float>(iteration) * Spread; }

    void Start() override;
    void OnDisable() override;
    void OnPreRender() override;
    void OnRenderImage(const std::shared_ptr<engine::Texture>& source,
                       const std::shared_ptr<engine::Texture>& destination) override;

private:
    std::shared_ptr<engine::Material> Make(std::shared_ptr<engine::Material>& slot,
                                           const std::shared_ptr<engine::ShaderAsset>& shader);
    bool Missing(const std::string& what);

    std::shared_ptr<engine::Material> m_CompositeMaterial, m_BlurMaterial, m_cutoffMaterial, m_outterLineMat,
        m_outterLineMatRed;
    engine::Ref<engine::Camera> _Camera;
    std::shared_ptr<engine::Texture> _outterLineTexture;
    std::shared_ptr<engine::Material> _Ot;
    std::set<std::string> logged_;
};

// "SelectObject" for object templates, with every setting above; the
// camera is a reference in the template, the shaders content paths.
void RegisterSelectObjectType();
