#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

// Shows round(frames / seconds) + " fps" at most twice a second (unscaled time).
class FPSMeter : public engine::Component {
public:
    static constexpr float kPeriod = 0.5f;
    engine::Ref<engine::Text> m_text;
    float m_cycleStartTime = 0.0f;
    int m_cycleStartFrame = 0;
    void Update() override;
};
