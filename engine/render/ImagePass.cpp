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
// images line up). Weights are 8-bit fixed point: each needed source row is
// mixed across once into 16 bits (a * w0 + b * w1 <= 255 * 256) and kept
// while consecutive output rows share it; the mix down the rows is one
// contiguous loop per output row, which the compiler turns into vector code.
void Resize(const ImageView& s, const ImageView& d) {
    if (s.width == d.width && s.height == d.height) {
        for (int y = 0; y < d.height; ++y) std::memcpy(d.Row(y), s.Row(y), static_cast<size_t>(d.width) * 4);
        return;
    }
    constexpr int kBits = 8, kOne = 1 << kBits;
    auto table = [](int srcN, int dstN, std::vector<int>& ofs, std::vector<uint16_t>& w) {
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
            // At most 255, so 256 - w is never 0 and w << 8 fits 16 bits.
            w[static_cast<size_t>(i)] = static_cast<uint16_t>(std::min(255L, std::lround(f * kOne)));
        }
    };
    std::vector<int> xofs, yofs;
    std::vector<uint16_t> xw, yw;
    table(s.width, d.width, xofs, xw);
    table(s.height, d.height, yofs, yw);
    const size_t n = static_cast<size_t>(d.width) * 4;
    std::vector<uint16_t> rowA(n), rowB(n);
    int haveA = -1, haveB = -1;
    auto across = [&](int sy, std::vector<uint16_t>& out) {
        const uint8_t* r = s.Row(sy);
        for (int x = 0; x < d.width; ++x) {
            const int x0 = xofs[static_cast<size_t>(x)], x1 = std::min(x0 + 1, s.width - 1);
            const unsigned w1 = xw[static_cast<size_t>(x)], w0 = kOne - w1;
            const uint8_t* a = r + x0 * 4;
            const uint8_t* b = r + x1 * 4;
            uint16_t* o = out.data() + static_cast<size_t>(x) * 4;
            for (int c = 0; c < 4; ++c) o[c] = static_cast<uint16_t>(a[c] * w0 + b[c] * w1);
        }
    };
    for (int y = 0; y < d.height; ++y) {
        const int y0 = yofs[static_cast<size_t>(y)], y1 = std::min(y0 + 1, s.height - 1);
        if (haveA != y0) {
            if (haveB == y0) { std::swap(rowA, rowB); std::swap(haveA, haveB); }
            else { across(y0, rowA); haveA = y0; }
        }
        const uint32_t w1 = yw[static_cast<size_t>(y)], w0 = kOne - w1;
        uint8_t* o = d.Row(y);
        const uint16_t* a = rowA.data();
        if (w1 == 0) {  // on a source row: nothing below it to mix in
            for (size_t i = 0; i < n; ++i) o[i] = static_cast<uint8_t>((a[i] + (kOne / 2)) >> kBits);
            continue;
        }
        if (haveB != y1) { across(y1, rowB); haveB = y1; }
        const uint16_t* b = rowB.data();
        // (a * w0 + b * w1) / 256 as two high halves of 16-bit products,
        // which the vectoriser maps to one instruction each; each half
        // rounds down, so a result is at most one level below the exact
        // mix.
        const uint16_t m0 = static_cast<uint16_t>(w0 << 8), m1 = static_cast<uint16_t>(w1 << 8);
        for (size_t i = 0; i < n; ++i) {
            const uint16_t hi0 = static_cast<uint16_t>((static_cast<uint32_t>(a[i]) * m0) >> 16);
            const uint16_t hi1 = static_cast<uint16_t>((static_cast<uint32_t>(b[i]) * m1) >> 16);
            o[i] = static_cast<uint8_t>(static_cast<uint16_t>(hi0 + hi1 + 128u) >> 8);
        }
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

// acc[i] += a[i] * wa + b[i] * wb over one row of channels; a weight of 0
// adds exactly nothing, so its half is left out.
void AddTap(float* acc, const uint8_t* a, float wa, const uint8_t* b, float wb, size_t n) {
    if (wb == 0.0f) {
        for (size_t i = 0; i < n; ++i) acc[i] += static_cast<float>(a[i]) * wa;
        return;
    }
    for (size_t i = 0; i < n; ++i) acc[i] += static_cast<float>(a[i]) * wa + static_cast<float>(b[i]) * wb;
}

void StoreRow(const float* acc, uint8_t* o, size_t n) {
    for (size_t i = 0; i < n; ++i) o[i] = static_cast<uint8_t>(std::min(255.0f, acc[i]));
}

// One direction of the Gaussian: taps at k * size pixels along the axis,
// each a linear mix of the two pixels around it, clamped to the edge. Both
// directions run whole rows through contiguous loops: the vertical one
// reads shifted rows, the horizontal one a copy of the row widened at both
// ends by its edge pixels.
void Gaussian(const PassInput& in, bool vertical) {
    std::shared_ptr<Texture> hold;
    const ImageView s(AtSizeOf(in.source, in.destination, hold));
    const ImageView d(in.destination);
    float size = in.material.GetFloat("_blurSize", 1.0f);
    if (!std::isfinite(size)) size = 0.0f;
    const int n = vertical ? s.height : s.width;
    struct Tap { int i0; float w0, w1; };
    std::array<Tap, 7> taps{};
    for (int k = 0; k < 7; ++k) {
        const float o = static_cast<float>(k - 3) * size;
        const float f = std::floor(o);
        // Past the far edge every sample is the edge pixel, whatever the
        // distance: clamped here so the widened row stays small.
        taps[static_cast<size_t>(k)] = {static_cast<int>(std::clamp(f, static_cast<float>(-n), static_cast<float>(n))),
                                        kGauss[static_cast<size_t>(k)] * (1.0f - (o - f)),
                                        kGauss[static_cast<size_t>(k)] * (o - f)};
    }
    auto clampi = [n](int i) { return std::clamp(i, 0, n - 1); };
    const size_t rowN = static_cast<size_t>(s.width) * 4;
    std::vector<float> acc(rowN);
    if (vertical) {
        for (int y = 0; y < s.height; ++y) {
            std::fill(acc.begin(), acc.end(), 0.5f);
            for (const Tap& t : taps)
                AddTap(acc.data(), s.Row(clampi(y + t.i0)), t.w0, s.Row(clampi(y + t.i0 + 1)), t.w1, rowN);
            StoreRow(acc.data(), d.Row(y), rowN);
        }
        return;
    }
    int pad = 1;
    for (const Tap& t : taps) pad = std::max({pad, -t.i0, t.i0 + 1});
    std::vector<uint8_t> wide((static_cast<size_t>(s.width) + 2 * static_cast<size_t>(pad)) * 4);
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* r = s.Row(y);
        uint8_t* w = wide.data();
        for (int x = 0; x < pad; ++x) std::memcpy(w + x * 4, r, 4);
        std::memcpy(w + pad * 4, r, rowN);
        for (int x = 0; x < pad; ++x) std::memcpy(w + (pad + s.width + x) * 4, r + rowN - 4, 4);
        std::fill(acc.begin(), acc.end(), 0.5f);
        for (const Tap& t : taps) {
            const uint8_t* a = w + (pad + t.i0) * 4;
            AddTap(acc.data(), a, t.w0, a + 4, t.w1, rowN);
        }
        StoreRow(acc.data(), d.Row(y), rowN);
    }
}

// One tap of the mean: a fixed 2x2 mix (8-bit weights summing to 256) of
// the pixel at (x + ix, y + iy) and its right, lower and lower-right
// neighbours, clamped to the edge.
struct TapMix {
    int ix, iy, w00, w10, w01, w11;
};

// The tap's mix of the pixels around column x of two rows, one channel.
inline uint32_t MixAt(const TapMix& t, const uint8_t* r0, const uint8_t* r1, int x, int w, int c) {
    const int x0 = std::clamp(x + t.ix, 0, w - 1) * 4 + c, x1 = std::clamp(x + t.ix + 1, 0, w - 1) * 4 + c;
    return static_cast<uint32_t>(r0[x0] * t.w00 + r0[x1] * t.w10 + r1[x0] * t.w01 + r1[x1] * t.w11);
}

// One tap over a run of channels whose columns all lie inside the row:
// plain shifted reads of row a and the row below it, c. 16 bits hold it
// (255 x 256).
struct TapRun {
    const uint8_t* a;
    const uint8_t* c;
    uint16_t w00, w10, w01, w11;
    TapRun(const uint8_t* a_, const uint8_t* c_, const TapMix& t)
        : a(a_), c(c_), w00(static_cast<uint16_t>(t.w00)), w10(static_cast<uint16_t>(t.w10)),
          w01(static_cast<uint16_t>(t.w01)), w11(static_cast<uint16_t>(t.w11)) {}
    uint16_t operator()(size_t i) const {
        return static_cast<uint16_t>(a[i] * w00 + a[i + 4] * w10 + c[i] * w01 + c[i + 4] * w11);
    }
};

// The interior of a row for 1, 2 or 4 taps at once (a total that is a power
// of two: a shift instead of a division), written out so the vectoriser sees
// straight-line code. The taps come by value: read through a pointer, their
// weights might alias the bytes written and be loaded again each time.
void TapsInterior1(const TapRun t0, uint8_t* o, size_t n) {
    for (size_t i = 0; i < n; ++i) o[i] = static_cast<uint8_t>((128u + t0(i)) >> 8);
}
void TapsInterior2(const TapRun t0, const TapRun t1, uint8_t* o, size_t n) {
    for (size_t i = 0; i < n; ++i) o[i] = static_cast<uint8_t>((256u + t0(i) + t1(i)) >> 9);
}
void TapsInterior4(const TapRun t0, const TapRun t1, const TapRun t2, const TapRun t3, uint8_t* o, size_t n) {
    for (size_t i = 0; i < n; ++i)
        o[i] = static_cast<uint8_t>((512u + t0(i) + t1(i) + t2(i) + t3(i)) >> 10);
}

// The mean of bilinear samples at constant offsets (x right, y up, source
// pixels). One offset has the same fraction everywhere, so each tap is a
// fixed 2x2 mix of a shifted image; weights are 8-bit fixed point. Columns
// whose taps all stay inside the row run through contiguous loops; the few
// at the edges are clamped one by one.
void Taps(const Texture& srcTex, const Texture& dstTex, std::span<const glm::vec2> offsets) {
    const ImageView s(srcTex), d(dstTex);
    if (offsets.empty()) {
        Resize(s, d);
        return;
    }
    const int w = s.width, h = s.height;
    std::vector<TapMix> taps;
    for (const glm::vec2& o : offsets) {
        // Image rows run down, offsets up. Beyond the image every sample is
        // its edge, so far offsets are clamped (they stay small integers).
        const float ox = std::isfinite(o.x) ? std::clamp(o.x, -static_cast<float>(w), static_cast<float>(w)) : 0.0f;
        const float oy = std::isfinite(o.y) ? std::clamp(-o.y, -static_cast<float>(h), static_cast<float>(h)) : 0.0f;
        const float fx = std::floor(ox), fy = std::floor(oy);
        const float ax = ox - fx, ay = oy - fy;
        TapMix t{static_cast<int>(fx), static_cast<int>(fy), 0, 0, 0, 0};
        t.w11 = static_cast<int>(std::lround(ax * ay * 256));
        t.w10 = static_cast<int>(std::lround(ax * (1 - ay) * 256));
        t.w01 = static_cast<int>(std::lround((1 - ax) * ay * 256));
        t.w00 = 256 - t.w11 - t.w10 - t.w01;
        taps.push_back(t);
    }
    const uint32_t total = 256u * static_cast<uint32_t>(taps.size());
    // Columns [xa, xb) read inside the row for every tap.
    int xa = 0, xb = w;
    for (const TapMix& t : taps) {
        xa = std::max(xa, -t.ix);
        xb = std::min(xb, w - 1 - (t.ix + 1) + 1);
    }
    if (xb < xa) xb = xa;
    const size_t n = static_cast<size_t>(w) * 4;
    std::vector<uint32_t> acc(n);
    std::vector<const uint8_t*> r0(taps.size()), r1(taps.size());
    for (int y = 0; y < h; ++y) {
        for (size_t k = 0; k < taps.size(); ++k) {
            r0[k] = s.Row(std::clamp(y + taps[k].iy, 0, h - 1));
            r1[k] = s.Row(std::clamp(y + taps[k].iy + 1, 0, h - 1));
        }
        uint8_t* o = d.Row(y);
        auto edge = [&](int x) {
            for (int c = 0; c < 4; ++c) {
                uint32_t sum = total / 2;
                for (size_t k = 0; k < taps.size(); ++k) sum += MixAt(taps[k], r0[k], r1[k], x, w, c);
                o[x * 4 + c] = static_cast<uint8_t>(sum / total);
            }
        };
        for (int x = 0; x < xa; ++x) edge(x);
        for (int x = std::max(xa, xb); x < w; ++x) edge(x);
        if (xb <= xa) continue;
        const size_t at = static_cast<size_t>(xa) * 4, run = static_cast<size_t>(xb - xa) * 4;
        auto tap = [&](size_t k) {
            const ptrdiff_t shift = static_cast<ptrdiff_t>(at) + static_cast<ptrdiff_t>(taps[k].ix) * 4;
            return TapRun(r0[k] + shift, r1[k] + shift, taps[k]);
        };
        if (taps.size() == 1) {
            TapsInterior1(tap(0), o + at, run);
        } else if (taps.size() == 2) {
            TapsInterior2(tap(0), tap(1), o + at, run);
        } else if (taps.size() == 4) {
            TapsInterior4(tap(0), tap(1), tap(2), tap(3), o + at, run);
        } else {
            std::fill(acc.begin(), acc.begin() + static_cast<ptrdiff_t>(run), total / 2);
            for (size_t k = 0; k < taps.size(); ++k) {
                const TapRun t = tap(k);
                for (size_t i = 0; i < run; ++i) acc[i] += t(i);
            }
            for (size_t i = 0; i < run; ++i) o[at + i] = static_cast<uint8_t>(acc[i] / total);
        }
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

// v / 255 for v <= 65152, exactly, in 16 bits (checked over the whole range).
inline uint16_t Div255(uint16_t v) { return static_cast<uint16_t>((v + 1u + (v >> 8)) >> 8); }

void Cutoff(const PassInput& in) {
    std::shared_ptr<Texture> hold;
    const ImageView s(AtSizeOf(in.source, in.destination, hold)), d(in.destination);
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* sp = s.Row(y);
        uint8_t* dp = d.Row(y);
        for (size_t i = 0; i < static_cast<size_t>(d.width) * 4; i += 4) {
            // dp * keep + 127 <= 65152: 16 bits hold it.
            const uint16_t keep = static_cast<uint16_t>(255u - sp[i + 3]);
            dp[i + 0] = static_cast<uint8_t>(Div255(static_cast<uint16_t>(dp[i + 0] * keep + 127u)));
            dp[i + 1] = static_cast<uint8_t>(Div255(static_cast<uint16_t>(dp[i + 1] * keep + 127u)));
            dp[i + 2] = static_cast<uint8_t>(Div255(static_cast<uint16_t>(dp[i + 2] * keep + 127u)));
            dp[i + 3] = static_cast<uint8_t>(Div255(static_cast<uint16_t>(dp[i + 3] * keep + 127u)));
        }
    }
    in.destination.MarkModified();
}

void Composite(const PassInput& in) {
    std::shared_ptr<Texture> hold;
    const ImageView s(AtSizeOf(in.source, in.destination, hold)), d(in.destination);
    // From 255 on, every covered channel saturates: larger scales change
    // nothing and would overflow.
    const float k = std::clamp(in.material.GetFloat("_Intensity", 1.0f), 0.0f, 255.0f);
    const uint32_t scale = static_cast<uint32_t>(std::lround(k * 256.0f));
    const size_t n = static_cast<size_t>(d.width) * 4;
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* sp = s.Row(y);
        uint8_t* dp = d.Row(y);
        if (scale == 256) {  // intensity 1, the usual case: a saturating add
            for (size_t i = 0; i < n; i += 4) {
                dp[i + 0] = static_cast<uint8_t>(std::min(255, dp[i + 0] + sp[i + 0]));
                dp[i + 1] = static_cast<uint8_t>(std::min(255, dp[i + 1] + sp[i + 1]));
                dp[i + 2] = static_cast<uint8_t>(std::min(255, dp[i + 2] + sp[i + 2]));
            }
            continue;
        }
        // Alpha is left as it is.
        for (size_t i = 0; i < n; i += 4)
            for (size_t c = 0; c < 3; ++c)
                dp[i + c] = static_cast<uint8_t>(std::min(255u, dp[i + c] + (sp[i + c] * scale + 128u) / 256u));
    }
    in.destination.MarkModified();
}

}  // namespace passes
}  // namespace engine
