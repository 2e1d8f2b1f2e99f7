#pragma once
#include "engine/core/Component.h"

// The switch that lets gestures start over the user interface.
class UICompatibility : public engine::Component {
public:
    // Whether gestures may start over user-interface elements.
    void SetCompatibility(bool value);
};
