/*
 * Lends out offscreen images from one shared pool guarded by a mutex. GetTemporary marks an entry
 * taken, ReleaseTemporary frees it and stamps it with the pool's frame, and EndFrame advances that
 * frame and drops entries left idle too long. Create works beside the pool and remembers its
 * images only weakly, so that Describe can answer for them.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {
namespace {

struct Entry {
    std::shared_ptr<Texture> image;
    RenderTextureDesc desc;
    bool taken = false;
    // Pool frame of the last release; it counts only while taken is false.
    uint64_t releasedAt = 0;
};

struct Pool {
    std::mutex mu;
    std::vector<Entry> entries;
    std::unordered_map<uint64_t, std::pair<std::weak_ptr<Texture>, RenderTextureDesc>> kept;  // Create()d images by id
    uint64_t frame = 0;
};

// The pool is built on first use, so it is ready even for calls made during static initialisation.
Pool& P() {
    static Pool p;
    return p;
}

// Runs before descriptions are compared, so requests for 0x0 and 1x1 find the same entry.
RenderTextureDesc Normalised(RenderTextureDesc d) {
    d.width = std::max(1, d.width);
    d.height = std::max(1, d.height);
    return d;
}

}  // namespace

std::shared_ptr<Texture> RenderTexture::GetTemporary(int width, int height, int depthBits, RenderTextureFormat format) {
    return GetTemporary(RenderTextureDesc{width, height, depthBits, format});
}

std::shared_ptr<Texture> RenderTexture::GetTemporary(const RenderTextureDesc& asked) {
    const RenderTextureDesc desc = Normalised(asked);
    auto& p = P();
    std::lock_guard lock(p.mu);
    for (auto& e : p.entries)
        if (!e.taken && e.desc == desc) {
            e.taken = true;
            return e.image;
        }
    auto image = Texture::Create(desc.width, desc.height, Color::Clear(), "TempBuffer");
    if (!image) return nullptr;
    p.entries.push_back({image, desc, true, 0});
    return image;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<Texture>& image) {
    if (!image) return;
    auto& p = P();
    std::lock_guard lock(p.mu);
    for (auto& e : p.entries)
        if (e.image == image) {
            if (!e.taken) LogWarning("RenderTexture: a temporary image was released twice");
            e.taken = false;
            e.releasedAt = p.frame;
            return;
        }
    LogWarning("RenderTexture: released an image that is not a temporary one");
}

// Pool images are matched by address, created ones by id. When neither matches, out is left
// untouched.
bool RenderTexture::Describe(const Texture& image, RenderTextureDesc& out) {
    auto& p = P();
    std::lock_guard lock(p.mu);
    for (auto& e : p.entries)
        if (e.image.get() == &image) {
            out = e.desc;
            return true;
        }
    if (auto it = p.kept.find(image.id()); it != p.kept.end()) {
        out = it->second.second;
        return true;
    }
    return false;
}

void RenderTexture::EndFrame() {
    auto& p = P();
    std::lock_guard lock(p.mu);
    ++p.frame;
    // An image released at frame 10 survives frame 70 (60 is not more than 60) and goes at 71.
    // Taken entries stay however old they are.
    std::erase_if(p.entries, [&](const Entry& e) { return !e.taken && p.frame - e.releasedAt > kIdleFrames; });
}

void RenderTexture::ReleaseAll() {
    auto& p = P();
    std::lock_guard lock(p.mu);
    // Taken entries stay so that their later release still finds them.
    std::erase_if(p.entries, [](const Entry& e) { return !e.taken; });
    // This drops only the descriptions: the images live on with their owners, but Describe no
    // longer knows them.
    std::erase_if(p.kept, [](const auto&) { return true; });
}

size_t RenderTexture::takenCount() {
    auto& p = P();
    std::lock_guard lock(p.mu);
    return static_cast<size_t>(std::count_if(p.entries.begin(), p.entries.end(), [](const Entry& e) { return e.taken; }));
}

size_t RenderTexture::freeCount() {
    auto& p = P();
    std::lock_guard lock(p.mu);
    return static_cast<size_t>(std::count_if(p.entries.begin(), p.entries.end(), [](const Entry& e) { return !e.taken; }));
}

std::shared_ptr<Texture> RenderTexture::Create(int width, int height, int depthBits, RenderTextureFormat format) {
    const RenderTextureDesc desc = Normalised({width, height, depthBits, format});
    auto image = Texture::Create(desc.width, desc.height, Color::Clear(), "RenderTexture");
    if (!image) return nullptr;
    auto& p = P();
    std::lock_guard lock(p.mu);
    // Clearing out dead records on each call keeps the map from growing with every image ever
    // made.
    std::erase_if(p.kept, [](const auto& kv) { return kv.second.first.expired(); });
    p.kept[image->id()] = {image, desc};
    return image;
}

}  // namespace engine
