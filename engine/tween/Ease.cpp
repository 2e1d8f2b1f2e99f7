/*
 * Curve formulas too long to keep inline, plus the range check that guards plain integers before
 * they are turned into a curve.
 */
#include "engine/tween/Ease.h"

#include <cmath>

namespace engine {
namespace ease_detail {
namespace {
// Elastic curves: one period is 0.3 of the tween, amplitude 1.
constexpr float kElasticPeriod = 0.3f;
}  // namespace

float Sin(float x) { return std::sin(x); }
float Cos(float x) { return std::cos(x); }

// Four parabolas of one steepness, each shifted to its own stretch of t; at t = 0.5 the second
// gives 7.5625 * 0.04545² + 0.75, about 0.766.
float OutBounce(float t) {
    if (t < 1.0f / 2.75f) return 7.5625f * t * t;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float InElastic(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    // A quarter period of shift puts the sine at its peak when u is 0, so the curve meets 1 at the
    // end.
    const float s = kElasticPeriod / 4.0f;
    const float u = t - 1.0f;
    return -std::pow(2.0f, 10.0f * u) * std::sin((u - s) * (2.0f * kPi) / kElasticPeriod);
}

float OutElastic(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    const float s = kElasticPeriod / 4.0f;
    return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * (2.0f * kPi) / kElasticPeriod) + 1.0f;
}

}  // namespace ease_detail

bool IsEase(int32_t value) {
    return value >= static_cast<int32_t>(Ease::Linear) && value <= static_cast<int32_t>(Ease::OutBounce);
}

}  // namespace engine
