/*
 * Draws the outline in two steps around the camera's own rendering. OnPreRender keeps an image of
 * the camera's pixel size and has the outline camera fill it, using the shader of the selected
 * outline material. OnRenderImage then blurs a copy of that image, applies the cutoff and lays the
 * result over the picture; without the image it only passes the picture through. Materials are
 * made on demand and cached in slots, and `_Ot` shares ownership of the selected one.
 */
#include "host/input/SelectObject.h"

#include <algorithm>

#include "engine/bundle/ComponentRegistry.h"
#include "engine/bundle/ShaderAssets.h"
#include "engine/core/GameObject.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "host/base/DebugInfo.h"

using engine::Graphics;
using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;
using engine::RenderTexture;

bool SelectObject::Missing(const std::string& what) {
    // insert reports true only for a text not seen before, so a problem that recurs every frame is
    // logged once per component.
    if (logged_.insert(what).second) DebugInfo::Log("SelectObject: " + what, LogLevel::Error);
    return false;
}

std::shared_ptr<engine::Material> SelectObject::Make(std::shared_ptr<engine::Material>& slot,
                                                     const std::shared_ptr<engine::ShaderAsset>& shader) {
    // A filled slot is returned as it is, so assigning another shader later has no effect until
    // the slot is emptied.
    if (!slot) slot = std::make_shared<engine::Material>(engine::ShaderOf(shader));
    return slot;
}

engine::Material* SelectObject::compositeMaterial() { return Make(m_CompositeMaterial, compositeShader).get(); }
engine::Material* SelectObject::blurMaterial() { return Make(m_BlurMaterial, blurShader).get(); }
engine::Material* SelectObject::cutoffMaterial() { return Make(m_cutoffMaterial, cutoffShader).get(); }
engine::Material* SelectObject::outterLineMat() { return Make(m_outterLineMat, OutlineShader).get(); }
engine::Material* SelectObject::outterLineMatRed() { return Make(m_outterLineMatRed, OutlineShaderRed).get(); }

engine::Material* SelectObject::OutLineMat() {
    if (!_Ot) _Ot = Make(m_outterLineMat, OutlineShader);
    return _Ot.get();
}

void SelectObject::SetOutLineShader(int idx) {
    _Ot = idx != 0 ? Make(m_outterLineMatRed, OutlineShaderRed) : Make(m_outterLineMat, OutlineShader);
}

void SelectObject::Start() {
    if (auto* cam = gameObject()->GetComponent<engine::Camera>()) _Camera = cam->RefAs<engine::Camera>();
}

void SelectObject::OnDisable() {
    // The outline camera lets go of the image before it goes.
    if (engine::Camera* c = outterLineCamera.get(); c && c->targetTexture == _outterLineTexture)
        c->targetTexture.reset();
    // Without the image OnRenderImage falls back to a plain copy; the next OnPreRender makes a new
    // one.
    _outterLineTexture.reset();
    // A red selection survives disabling, since its slot is not emptied below. Any other selection
    // is dropped, and OutLineMat then starts again with the normal material.
    const bool red = _Ot && _Ot == m_outterLineMatRed;
    m_CompositeMaterial.reset();
    m_BlurMaterial.reset();
    m_outterLineMat.reset();
    if (!red) _Ot.reset();
}

void SelectObject::OnPreRender() {
    engine::Camera* cam = _Camera.get();
    if (!cam) cam = gameObject()->GetComponent<engine::Camera>();
    if (!cam) {
        Missing("no camera on this object");
        return;
    }
    engine::Camera* outline = outterLineCamera.get();
    if (!outline) {
        Missing("no outline camera");
        return;
    }
    // The silhouette has the camera's pixel size, made again when it changes.
    const int w = std::max(1, cam->pixelWidth()), h = std::max(1, cam->pixelHeight());
    if (!_outterLineTexture || _outterLineTexture->width() != w || _outterLineTexture->height() != h) {
        // The outline camera must let go of the old image first; if Create then fails, neither
        // side still holds an image of the wrong size.
        if (outline->targetTexture == _outterLineTexture) outline->targetTexture.reset();
        _outterLineTexture = RenderTexture::Create(w, h, 16);
        if (!_outterLineTexture) return;
        _outterLineTexture->name = "OutLineTexture";
    }
    outline->targetTexture = _outterLineTexture;
    engine::Material* mat = OutLineMat();
    // Only the shader of the selected material is passed on, so a change made by SetOutLineShader
    // shows from the next pre-render.
    outline->RenderWithShader(mat ? mat->shaderAsset() : nullptr, "");
}

void SelectObject::FourTapCone(const std::shared_ptr<engine::Texture>& source,
                               const std::shared_ptr<engine::Texture>& dest, int iteration) {
    // With Off 0.5 and Spread 0.7, iterations 0, 1 and 2 tap at 0.5, 1.2 and 1.9, so the blur
    // widens with each pass.
    const float a = TapOffset(iteration);
    Graphics::BlitMultiTap(source, dest, blurMaterial(), {glm::vec2(-a, a), glm::vec2(a, -a)});
}

void SelectObject::OnRenderImage(const std::shared_ptr<engine::Texture>& source,
                                 const std::shared_ptr<engine::Texture>& destination) {
    // The clamped values are written back to the public settings: an Iterations of 20 reads as 15
    // afterwards.
    Iterations = std::clamp(Iterations, 0, 15);
    Spread = std::clamp(Spread, 0.5f, 6.0f);
    // Without its image or any of its shaders the effect shows the plain picture.
    const bool shaders = blurMaterial()->passCount() > 0 && cutoffMaterial()->passCount() > 0 &&
                         compositeMaterial()->passCount() > 0;
    if (!_outterLineTexture || !shaders) {
        if (!shaders) Missing("a blur, cutoff or composite shader is missing");
        // The picture reaches the destination only through a blit made here, so this path has to
        // copy it too.
        Graphics::Blit(source, destination);
        return;
    }
    const int w = _outterLineTexture->width(), h = _outterLineTexture->height();
    auto a = RenderTexture::GetTemporary(w, h, 0);
    auto b = RenderTexture::GetTemporary(w, h, 0);
    // Blurring works on a copy because the sharp silhouette is needed again for the cutoff.
    Graphics::Blit(_outterLineTexture, a);
    for (int i = 0; i < Iterations; ++i) {
        // The two buffers swap roles, so that no pass reads the image it is writing: even passes
        // go from a to b, odd ones from b to a.
        if (i % 2 == 0) FourTapCone(a, b, i);
        else FourTapCone(b, a, i);
    }
    // The picture has to be in place before the composite pass, which draws the ring on top of it.
    Graphics::Blit(source, destination);
    // A holds the last odd pass (or the copy when none ran).
    Graphics::Blit(_outterLineTexture, a, cutoffMaterial());
    Graphics::Blit(a, destination, compositeMaterial());
    // Both buffers go back only after the last blit that reads a; the early return above comes
    // before either is taken.
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
}

void RegisterSelectObjectType() {
    // The static's initialiser runs once, so calling this again does not register the type twice.
    static const bool once = [] {
        engine::ComponentRegistry::Shared()
            .Register<SelectObject>("SelectObject")
            .Field("Iterations", &SelectObject::Iterations)
            .Field("Spread", &SelectObject::Spread)
            .Field("Off", &SelectObject::Off)
            .Reference("outterLineCamera", &SelectObject::outterLineCamera)
            .Reference("compositeShader", &SelectObject::compositeShader)
            .Reference("blurShader", &SelectObject::blurShader)
            .Reference("cutoffShader", &SelectObject::cutoffShader)
            .Reference("OutlineShader", &SelectObject::OutlineShader)
            .Reference("OutlineShaderRed", &SelectObject::OutlineShaderRed);
        return true;
    }();
    (void)once;
}
