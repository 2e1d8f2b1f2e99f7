#pragma once
// The touch system's component on its own scene object: every frame it
// runs the engine's gesture recogniser over the frame's touches, so the
// gesture events (and the dispatcher behind them) fire from its update.
// A finger counts as over the user interface when the current event system
// hits a raycast target under it; otherwise the gesture record's picked
// object is the scene object nearest the main camera under it.
#include "engine/core/Component.h"

class GestureRecognizer : public engine::Component {
public:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};
