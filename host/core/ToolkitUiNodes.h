#pragma once
// The start-up's node operations over a screen made of the UI toolkit's
// controls (texts, buttons, sliders), as the loading screen's template
// builds it. Finding nodes and showing them is as for the boot widgets.
#include "host/core/UiNodes.h"

namespace VeltoEngine {

class ToolkitUiNodes : public GameObjectUiNodes {
public:
    using GameObjectUiNodes::GameObjectUiNodes;

    bool SetText(std::string_view path, const std::string& text) override;
    std::string Text(std::string_view path) const override;
    bool SetClick(std::string_view path, std::function<void()> onClick) override;
    bool Click(std::string_view path) override;
    bool IsSlider(std::string_view path) const override;
    bool SetValue(std::string_view path, float value) override;
    float Value(std::string_view path) const override;
};

}  // namespace VeltoEngine
