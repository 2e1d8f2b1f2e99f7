#pragma once
// Easing curves: progress 0..1 in, eased progress out (0 at 0, 1 at 1; the
// elastic and back curves overshoot in between). The numbers are what
// scripts pass.
#include <cstdint>

namespace engine {

enum class Ease : int32_t {
    Linear = 1,
    InSine = 2,
    OutSine = 3,
    InOutSine = 4,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
    InCubic = 8,
    OutCubic = 9,
    InOutCubic = 10,
    InQuart = 11,
    OutQuart = 12,
    InOutQuart = 13,
    InElastic = 14,
    OutElastic = 15,
    InOutElastic = 16,
    InBack = 17,
    OutBack = 18,
    InOutBack = 19,
    OutBounce = 20,
};

// The curve a tween gets when none is asked for: a gentle slow-down.
constexpr Ease kDefaultEase = Ease::OutQuad;

// Whether the number names a curve (scripts pass plain integers).
bool IsEase(int32_t value);

namespace ease_detail {
float OutBounce(float t);
float InElastic(float t);
float OutElastic(float t);
float Sin(float x);
float Cos(float x);
constexpr float kPi = 3.14159265358979f;
constexpr float kBackOvershoot = 1.70158f;
}  // namespace ease_detail

// Always inline (a switch this long is past the compilers' own limit), so a
// pass over many tweens stays one loop with no call in it.
[[gnu::always_inline]] inline float EaseValue(Ease ease, float t) {
    using namespace ease_detail;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - Cos(t * kPi / 2.0f);
        case Ease::OutSine: return Sin(t * kPi / 2.0f);
        case Ease::InOutSine: return -0.5f * (Cos(kPi * t) - 1.0f);
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2.0f - t);
        case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            const float u = t - 1.0f;
            return u * u * u + 1.0f;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = 2.0f * t - 2.0f;
            return 0.5f * u * u * u + 1.0f;
        }
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u * u;
        }
        case Ease::InOutQuart: {
            if (t < 0.5f) return 8.0f * t * t * t * t;
            const float u = t - 1.0f;
            return 1.0f - 8.0f * u * u * u * u;
        }
        case Ease::InElastic: return InElastic(t);
        case Ease::OutElastic: return OutElastic(t);
        case Ease::InOutElastic:
            return t < 0.5f ? 0.5f * InElastic(2.0f * t) : 0.5f + 0.5f * OutElastic(2.0f * t - 1.0f);
        case Ease::InBack: return t * t * ((kBackOvershoot + 1.0f) * t - kBackOvershoot);
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return u * u * ((kBackOvershoot + 1.0f) * u + kBackOvershoot) + 1.0f;
        }
        case Ease::InOutBack: {
            const float s = kBackOvershoot * 1.525f;
            if (t < 0.5f) {
                const float u = 2.0f * t;
                return 0.5f * (u * u * ((s + 1.0f) * u - s));
            }
            const float u = 2.0f * t - 2.0f;
            return 0.5f * (u * u * ((s + 1.0f) * u + s) + 2.0f);
        }
        case Ease::OutBounce: return OutBounce(t);
    }
    return t;
}

}  // namespace engine
