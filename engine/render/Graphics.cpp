/*
 * Runs a material's shader passes from one image into another. Blit and BlitMultiTap first turn
 * away missing images, then choose the passes, falling back to a plain copy when the shader offers
 * none to run. Run executes each pass and keeps it from reading its own output, which lets a chain
 * of passes reuse the destination as its source.
 */
#include "engine/render/Graphics.h"

#include "engine/core/Log.h"
#include "engine/render/ImagePass.h"

namespace engine {
namespace {

bool Usable(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& dest) {
    if (source && dest) return true;
    LogWarning(source ? "Graphics.Blit: no destination image" : "Graphics.Blit: no source image");
    return false;
}

void Run(const ImagePassFn& fn, const Texture& source, Texture& dest, const Material& material,
         std::span<const glm::vec2> taps) {
    // A pass reads its source while it writes: reading its own output
    // would smear, so an in-place blit reads a copy.
    std::shared_ptr<Texture> copy;
    const Texture* src = &source;
    if (&source == &dest) {
        copy = Texture::Create(source.width(), source.height());
        // When no copy can be created the pass is skipped and dest keeps its pixels.
        if (!copy) return;
        passes::Copy({source, *copy, material, {}});
        src = copy.get();
    }
    fn({*src, dest, material, taps});
}

}  // namespace

void Graphics::Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& dest) {
    Blit(source, dest, nullptr, -1);
}

void Graphics::Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& dest,
                    const Material* material, int pass) {
    if (!Usable(source, dest)) return;
    static const Material plain;
    const Material& m = material ? *material : plain;
    const auto& shader = m.shaderAsset();
    // With two passes, 0 and 1 run singly and -1 runs both, while 2 or -2 ends in the plain copy.
    if (!shader || shader->passes.empty() || pass >= shader->passCount() || pass < -1) {
        Run(passes::Copy, *source, *dest, m, {});
        return;
    }
    if (pass >= 0) {
        Run(shader->passes[static_cast<size_t>(pass)].run, *source, *dest, m, {});
        return;
    }
    Run(shader->passes[0].run, *source, *dest, m, {});
    // Source and dest are the same image here, so Run snapshots it each time and pass i reads what
    // pass i - 1 wrote.
    for (size_t i = 1; i < shader->passes.size(); ++i) Run(shader->passes[i].run, *dest, *dest, m, {});
}

void Graphics::BlitMultiTap(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& dest,
                            const Material* material, std::span<const glm::vec2> offsets) {
    if (!Usable(source, dest)) return;
    static const Material plain;
    const Material& m = material ? *material : plain;
    const auto& shader = m.shaderAsset();
    if (!shader || shader->passes.empty()) {
        Run(passes::Copy, *source, *dest, m, {});
        return;
    }
    Run(shader->passes[0].run, *source, *dest, m, offsets);
}

}  // namespace engine
