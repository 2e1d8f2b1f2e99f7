/*
 * Counts frames between two readings of the unscaled clock and writes the rate to a text, found on
 * its own object when none was set.
 */
#include "host/effects/FPSMeter.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

void FPSMeter::Update() {
    if (!engine::Engine::HasCurrent()) return;
    if (!m_text)
        if (auto* t = gameObject()->GetComponent<engine::Text>()) m_text = t->RefAs<engine::Text>();
    const auto& time = engine::Engine::Current().time();
    const float now = static_cast<float>(time.unscaledTime);
    const float elapsed = now - m_cycleStartTime;
    // Shorter spans wait, which also keeps the divisor below above zero.
    if (elapsed < kPeriod) return;
    // For example, 31 frames in 0.52 s are 59.6 and show as "60 fps".
    const int frames = static_cast<int>(time.frameCount) - m_cycleStartFrame;
    if (engine::Text* t = m_text.get())
        t->SetText(std::to_string(static_cast<int>(std::lround(frames / elapsed))) + " fps");
    m_cycleStartFrame = static_cast<int>(time.frameCount);
    m_cycleStartTime = now;
}
