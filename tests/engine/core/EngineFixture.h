#pragma once
// An engine on a manual clock, so tests step frames deterministically.
#include <memory>

#include "engine/core/Engine.h"

namespace velto_test {

struct EngineFixture {
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    engine::Engine engine{clock};
    engine::World& world = engine.world();
    void Step(double dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.StepFrame(dt);
    }
};

}  // namespace velto_test
