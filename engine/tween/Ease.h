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

float EaseValue(Ease ease, float t);

// Whether the number names a curve (scripts pass plain integers).
bool IsEase(int32_t value);

}  // namespace engine
