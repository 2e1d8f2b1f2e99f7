#include "tools/pack/Pictures.h"

#include <algorithm>
#include <cmath>

namespace velto::pack {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Coverage of a pixel by a shape whose signed distance (negative inside,
// in pixels) is d: one pixel of smoothing across the edge.
double Cover(double d) { return std::clamp(0.5 - d, 0.0, 1.0); }

}  // namespace

bool ParseShape(const std::string& name, PictureSpec::Shape& out) {
    if (name == "disc") out = PictureSpec::Shape::Disc;
    else if (name == "ring") out = PictureSpec::Shape::Ring;
    else if (name == "coin") out = PictureSpec::Shape::Coin;
    else return false;
    return true;
}

bool DrawPicture(const PictureSpec& spec, engine::Bitmap& out, std::string* error) {
    if (spec.width < 1 || spec.height < 1 || spec.width > 4096 || spec.height > 4096) {
        if (error) *error = "a picture is 1 to 4096 pixels each way";
        return false;
    }
    if (!(spec.turn >= 0.0 && spec.turn <= 1.0)) {
        if (error) *error = "the turn is 0 to 1";
        return false;
    }
    out.width = spec.width;
    out.height = spec.height;
    out.rgba.assign(size_t(spec.width) * size_t(spec.height) * 4, 0);
    const double cx = spec.width / 2.0, cy = spec.height / 2.0;
    const double r = std::min(cx, cy) - 1.0;
    const double thickness = std::max(1.0, r * 0.3);
    // The coin's outline narrows to an edge and widens again as it spins.
    const double squeeze = std::max(0.08, std::fabs(std::cos(spec.turn * 2.0 * kPi)));
    const double gapStart = spec.turn * 2.0 * kPi, gap = kPi / 2.0;
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            const double px = x + 0.5 - cx, py = y + 0.5 - cy;
            double alpha = 0.0, shade = 1.0;
            switch (spec.shape) {
            case PictureSpec::Shape::Disc: alpha = Cover(std::hypot(px, py) - r); break;
            case PictureSpec::Shape::Ring: {
                const double dist = std::hypot(px, py);
                alpha = std::min(Cover(dist - r), Cover(r - thickness - dist));
                double a = std::atan2(-py, px) - gapStart;  // counter-clockwise from +x, rows top first
                a = std::fmod(a + 4.0 * kPi, 2.0 * kPi);
                if (a < gap) alpha = 0.0;
                break;
            }
            case PictureSpec::Shape::Coin: {
                const double rx = r * squeeze;
                // Distance to the ellipse, scaled to its narrow axis.
                const double e = std::hypot(px / rx, py / r);
                alpha = Cover((e - 1.0) * std::min(rx, r));
                if (e > 0.8) shade = 0.7;  // the rim, darker, inside the edge
                break;
            }
            }
            unsigned char* p = &out.rgba[(size_t(y) * size_t(spec.width) + size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(std::lround(spec.rgba[c] * shade));
            p[3] = static_cast<unsigned char>(std::lround(spec.rgba[3] * alpha));
        }
    return true;
}

}  // namespace velto::pack
