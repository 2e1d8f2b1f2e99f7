#pragma once
// Minimal widgets for the loading screen until the UI toolkit carries it:
// a text, a button with one click action, a slider value.
#include <functional>
#include <string>

#include "engine/core/Component.h"

namespace VeltoEngine {

class BootText : public engine::Component {
public:
    std::string text;
};

class BootButton : public engine::Component {
public:
    std::function<void()> onClick;
};

class BootSlider : public engine::Component {
public:
    float value = 0.0f;
};

}  // namespace VeltoEngine
