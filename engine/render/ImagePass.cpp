#include "engine/render/ImagePass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/Material.h"

namespace engine {
namespace {

constexpr std::array<float, 7> kGauss = {0.0205f, 0.0855f, 0.232f, 0.324f, 0.232f, 0.0855f, 0.0205f};

// Bilinear resize with pixel centres at i + 0.5 (the centres of the two
// images line up), 11-bit fixed-point weights, rows interpolated across
// once and kept while consecutive output rows share them.
void Resize(const ImageView& s, const ImageView& d) {
    if (s.width == d.width && s.height == d.height) {
        for (int y = 0; y < d.height; ++y) std::memcpy(d.Row(y), s.Row(y), static_cast<size_t>(d.width) * 4);
        return;
    }
    constexpr int kBits = 11, kOne = 1 << kBits;
    auto table = [](int srcN, int dstN, std::vector<int>& ofs, std::vector<int>& w) {
        ofs.resize(static_cast<size_t>(dstN));
        w.resize(static_cast<size_t>(dstN));
        const double scale = static_cast<double>(srcN) / dstN;
        for (int i = 0; i < dstN; ++i) {
            double f = (i + 0.5) * scale - 0.5;
            int i0 = static_cast<int>(std::floor(f));
            f -= i0;
            if (i0 < 0) { i0 = 0; f = 0; }
            if (i0 >= srcN - 1) { i0 = srcN - 1; f = 0; }
            ofs[static_cast<size_t>(i)] = i0;
            w[static_cast<size_t>(i)] = static_cast<int>(std::lround(f * kOne));
        }
    };
    std::vector<int> xofs, xw, yofs, yw;
    table(s.width, d.width, xofs, xw);
    table(s.height, d.height, yofs, yw);
    const size_t n = static_cast<size_t>(d.width) * 4;
    std::vector<int> rowA(n), rowB(n);
    int haveA = -1, haveB = -1;
    auto across = [&](int sy, std::vector<int>& out) {
        const uint8_t* r = s.Row(sy);
        for (int x = 0; x < d.width; ++x) {
            const int x0 = xofs[static_cast<size_t>(x)], x1 = std::min(x0 + 1, s.width - 1);
            const int w1 = xw[static_cast<size_t>(x)], w0 = kOne - w1;
            const uint8_t* a = r + x0 * 4;
            const uint8_t* b = r + x1 * 4;
            int* o = out.data() + static_cast<size_t>(x) * 4;
            o[0] = a[0] * w0 + b[0] * w1;
            o[1] = a[1] * w0 + b[1] * w1;
            o[2] = a[2] * w0 + b[2] * w1;
            o[3] = a[3] * w0 + b[3] * w1;
        }
    };
    for (int y = 0; y < d.height; ++y) {
        const int y0 = yofs[static_cast<size_t>(y)], y1 = std::min(y0 + 1, s.height - 1);
        if (haveA != y0) {
            if (haveB == y0) { std::swap(rowA, rowB); std::swap(haveA, haveB); }
            else { across(y0, rowA); haveA = y0; }
        }
        if (haveB != y1) { across(y1, rowB); haveB = y1; }
        const int w1 = yw[static_cast<size_t>(y)], w0 = kOne - w1;
        uint8_t* o = d.Row(y);
        const int* a = rowA.data();
        const int* b = rowB.data();
        for (size_t i = 0; i < n; ++i)
            o[i] = static_cast<uint8_t>((a[i] * w0 + b[i] * w1 + (1 << (2 * kBits - 1))) >> (2 * kBits));
    }
}

// The source at the destination's size: the source itself when they match,
// else a resized copy kept in `hold`.
const Texture& AtSizeOf(const Texture& src, const Texture& dst, std::shared_ptr<Texture>& hold) {
    if (src.width() == dst.width() && src.height() == dst.height()) return src;
    hold = Texture::Create(dst.width(), dst.height());
    Resize(ImageView(src), ImageView(*hold));
    return *hold;
}

// One direction of the Gaussian: taps at k * size pixels along the axis,
// each a linear mix of the two pixels around it, clamped to the edge.
void Gaussian(const PassInput& in, bool vertical) {
    std::shared_ptr<Texture> hold;
    const ImageView s(AtSizeOf(in.source, in.destination, hold));
    const ImageView d(in.destination);
    const float size = in.material.GetFloat("_blurSize", 1.0f);
    struct Tap { int i0; float w0, w1; };
    std::array<Tap, 7> taps{};
    for (int k = 0; k < 7; ++k) {
        const float o = static_cast<float>(k - 3) * size;
        const float f = std::floor(o);
        taps[static_cast<size_t>(k)] = {static_cast<int>(f), kGauss[static_cast<size_t>(k)] * (1.0f - (o - f)),
                                        kGauss[static_cast<size_t>(k)] * (o - f)};
    }
    const int n = vertical ? s.height : s.width;
    auto clampi = [n](int i) { return std::clamp(i, 0, n - 1); };
    std::vector<float> acc(static_cast<size_t>(s.width) * 4);
    if (vertical) {
        for (int y = 0; y < s.height; ++y) {
            std::fill(acc.begin(), acc.end(), 0.5f);
            for (const Tap& t : taps) {
                const uint8_t* r0 = s.Row(clampi(y + t.i0));
                const uint8_t* r1 = s.Row(clampi(y + t.i0 + 1));
                for (size_t i = 0; i < acc.size(); ++i) acc[i] += r0[i] * t.w0 + r1[i] * t.w1;
            }
            uint8_t* o = d.Row(y);
            for (size_t i = 0; i < acc.size(); ++i) o[i] = static_cast<uint8_t>(std::min(255.0f, acc[i]));
        }
        return;
    }
    // Column index tables per tap, so the inner loop has no clamping.
    std::array<std::vector<int>, 7> c0, c1;
    for (size_t k = 0; k < 7; ++k) {
        c0[k].resize(static_cast<size_t>(s.width));
        c1[k].resize(static_cast<size_t>(s.width));
        for (int x = 0; x < s.width; ++x) {
            c0[k][static_cast<size_t>(x)] = clampi(x + taps[k].i0) * 4;
            c1[k][static_cast<size_t>(x)] = clampi(x + taps[k].i0 + 1) * 4;
        }
    }
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* r = s.Row(y);
        uint8_t* o = d.Row(y);
        for (int x = 0; x < s.width; ++x) {
            float a[4] = {0.5f, 0.5f, 0.5f, 0.5f};
            for (size_t k = 0; k < 7; ++k) {
                const uint8_t* p0 = r + c0[k][static_cast<size_t>(x)];
                const uint8_t* p1 = r + c1[k][static_cast<size_t>(x)];
                for (int c = 0; c < 4; ++c) a[c] += p0[c] * taps[k].w0 + p1[c] * taps[k].w1;
            }
            for (int c = 0; c < 4; ++c) o[x * 4 + c] = static_cast<uint8_t>(std::min(255.0f, a[c]));
        }
    }
}

// The mean of bilinear samples at constant offsets (x right, y up, source
// pixels). One offset has the same fraction everywhere, so each tap is a
// fixed 2x2 mix of a shifted image; weights are 8-bit fixed point.
void Taps(const Texture& srcTex, const Texture& dstTex, std::span<const glm::vec2> offsets) {
    const ImageView s(srcTex), d(dstTex);
    if (offsets.empty()) {
        Resize(s, d);
        return;
    }
    const int w = s.width, h = s.height;
    std::vector<uint32_t> acc(static_cast<size_t>(w) * 4);
    struct Tap { int ix, iy, w00, w10, w01, w11; };
    std::vector<Tap> taps;
    for (const glm::vec2& o : offsets) {
        // Image rows run down, offsets up.
        const float fx = std::floor(o.x), fy = std::floor(-o.y);
        const float ax = o.x - fx, ay = -o.y - fy;
        Tap t{static_cast<int>(fx), static_cast<int>(fy), 0, 0, 0, 0};
        t.w11 = static_cast<int>(std::lround(ax * ay * 256));
        t.w10 = static_cast<int>(std::lround(ax * (1 - ay) * 256));
        t.w01 = static_cast<int>(std::lround((1 - ax) * ay * 256));
        t.w00 = 256 - t.w11 - t.w10 - t.w01;
        taps.push_back(t);
    }
    const uint32_t total = 256u * static_cast<uint32_t>(taps.size());
    // Column tables per tap, taken once, so the row loop has no clamping.
    std::vector<std::vector<int>> col0(taps.size()), col1(taps.size());
    for (size_t k = 0; k < taps.size(); ++k) {
        col0[k].resize(static_cast<size_t>(w));
        col1[k].resize(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x) {
            col0[k][static_cast<size_t>(x)] = std::clamp(x + taps[k].ix, 0, w - 1) * 4;
            col1[k][static_cast<size_t>(x)] = std::clamp(x + taps[k].ix + 1, 0, w - 1) * 4;
        }
    }
    for (int y = 0; y < h; ++y) {
        std::fill(acc.begin(), acc.end(), total / 2);
        for (size_t k = 0; k < taps.size(); ++k) {
            const Tap& t = taps[k];
            const int* c0 = col0[k].data();
            const int* c1 = col1[k].data();
            const uint8_t* r0 = s.Row(std::clamp(y + t.iy, 0, h - 1));
            const uint8_t* r1 = s.Row(std::clamp(y + t.iy + 1, 0, h - 1));
            for (int x = 0; x < w; ++x) {
                const uint8_t* a = r0 + c0[x];
                const uint8_t* b = r0 + c1[x];
                const uint8_t* c = r1 + c0[x];
                const uint8_t* e = r1 + c1[x];
                uint32_t* o = acc.data() + static_cast<size_t>(x) * 4;
                for (int k = 0; k < 4; ++k)
                    o[k] += static_cast<uint32_t>(a[k] * t.w00 + b[k] * t.w10 + c[k] * t.w01 + e[k] * t.w11);
            }
        }
        uint8_t* o = d.Row(y);
        for (size_t i = 0; i < acc.size(); ++i) o[i] = static_cast<uint8_t>(acc[i] / total);
    }
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

glm::vec4 SampleBilinear(const ImageView& img, float x, float y) {
    const float fx = x - 0.5f, fy = y - 0.5f;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
    auto px = [&](int xx, int yy) {
        const uint8_t* p = img.At(std::clamp(xx, 0, img.width - 1), std::clamp(yy, 0, img.height - 1));
        return glm::vec4(p[0], p[1], p[2], p[3]);
    };
    const glm::vec4 top = px(x0, y0) * (1 - ax) + px(x0 + 1, y0) * ax;
    const glm::vec4 bottom = px(x0, y0 + 1) * (1 - ax) + px(x0 + 1, y0 + 1) * ax;
    return top * (1 - ay) + bottom * ay;
}

std::span<const float, 7> GaussianWeights() { return std::span<const float, 7>(kGauss); }

namespace passes {

void Copy(const PassInput& in) {
    Resize(ImageView(in.source), ImageView(in.destination));
    in.destination.MarkModified();
}

void GaussianVertical(const PassInput& in) {
    Gaussian(in, true);
    in.destination.MarkModified();
}

void GaussianHorizontal(const PassInput& in) {
    Gaussian(in, false);
    in.destination.MarkModified();
}

void MultiTap(const PassInput& in) {
    std::shared_ptr<Texture> hold;
    const Texture& src = AtSizeOf(in.source, in.destination, hold);
    if (!in.taps.empty()) {
        Taps(src, in.destination, in.taps);
    } else {
        const glm::vec4 o = in.material.GetVector("_Offsets", {-0.5f, 0.5f, 0.5f, -0.5f});
        const glm::vec2 t[2] = {{o.x, o.y}, {o.z, o.w}};
        Taps(src, in.destination, t);
    }
    in.destination.MarkModified();
}

void FourTap(const PassInput& in) {
    if (!in.taps.empty()) return MultiTap(in);
    std::shared_ptr<Texture> hold;
    const Texture& src = AtSizeOf(in.source, in.destination, hold);
    const float a = in.material.GetFloat("_Offset", 1.0f);
    const glm::vec2 t[4] = {{-a, -a}, {a, -a}, {-a, a}, {a, a}};
    Taps(src, in.destination, t);
    in.destination.MarkModified();
}

void FlatColor(const PassInput& in) {
    std::shared_ptr<Texture> hold;
    const ImageView s(AtSizeOf(in.source, in.destination, hold)), d(in.destination);
    const Color c = in.material.GetColor("_Color", Color::White());
    const uint8_t r = Byte(c.r), g = Byte(c.g), b = Byte(c.b);
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* sp = s.Row(y);
        uint8_t* dp = d.Row(y);
        for (int x = 0; x < d.width; ++x, sp += 4, dp += 4) {
            const uint8_t alpha = static_cast<uint8_t>(std::lround(sp[3] * std::clamp(c.a, 0.0f, 1.0f)));
            if (sp[3] == 0) {
                dp[0] = dp[1] = dp[2] = dp[3] = 0;
            } else {
                dp[0] = r; dp[1] = g; dp[2] = b; dp[3] = alpha;
            }
        }
    }
    in.destination.MarkModified();
}

// The tutorial overlay: the source tinted by "_Color" everywhere but the
// hole, which is left clear. The hole's edges come as "_xMinClip" ..
// "_yMaxClip", 0 at the left or bottom edge and 1 at the right or top.
void GuideMask(const PassInput& in) {
    std::shared_ptr<Texture> hold;
    const ImageView s(AtSizeOf(in.source, in.destination, hold)), d(in.destination);
    const Color c = in.material.GetColor("_Color", Color::White());
    const float x0 = in.material.GetFloat("_xMinClip"), x1 = in.material.GetFloat("_xMaxClip");
    const float y0 = in.material.GetFloat("_yMinClip"), y1 = in.material.GetFloat("_yMaxClip");
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* sp = s.Row(y);
        uint8_t* dp = d.Row(y);
        const float v = 1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(d.height);
        const bool rowInside = v >= y0 && v <= y1;
        for (int x = 0; x < d.width; ++x, sp += 4, dp += 4) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(d.width);
            if (rowInside && u >= x0 && u <= x1) {
                dp[0] = dp[1] = dp[2] = dp[3] = 0;
                continue;
            }
            dp[0] = Byte(sp[0] / 255.0f * c.r);
            dp[1] = Byte(sp[1] / 255.0f * c.g);
            dp[2] = Byte(sp[2] / 255.0f * c.b);
            dp[3] = Byte(sp[3] / 255.0f * c.a);
        }
    }
    in.destination.MarkModified();
}

void Cutoff(const PassInput& in) {
    std::shared_ptr<Texture> hold;
    const ImageView s(AtSizeOf(in.source, in.destination, hold)), d(in.destination);
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* sp = s.Row(y);
        uint8_t* dp = d.Row(y);
        for (int x = 0; x < d.width; ++x, sp += 4, dp += 4) {
            const unsigned keep = 255u - sp[3];
            for (int k = 0; k < 4; ++k) dp[k] = static_cast<uint8_t>((dp[k] * keep + 127u) / 255u);
        }
    }
    in.destination.MarkModified();
}

void Composite(const PassInput& in) {
    std::shared_ptr<Texture> hold;
    const ImageView s(AtSizeOf(in.source, in.destination, hold)), d(in.destination);
    const float k = std::max(0.0f, in.material.GetFloat("_Intensity", 1.0f));
    const unsigned scale = static_cast<unsigned>(std::lround(k * 256.0f));
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* sp = s.Row(y);
        uint8_t* dp = d.Row(y);
        for (int x = 0; x < d.width; ++x, sp += 4, dp += 4)
            for (int c = 0; c < 3; ++c) dp[c] = static_cast<uint8_t>(std::min(255u, dp[c] + (sp[c] * scale + 128u) / 256u));
    }
    in.destination.MarkModified();
}

}  // namespace passes
}  // namespace engine
