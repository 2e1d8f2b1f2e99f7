/*
 * Carries out the node operations on toolkit texts, buttons and sliders. Each call finds its node
 * again through the base class and then asks it for the control, so no control pointer is kept
 * between calls.
 */
#include "host/core/ToolkitUiNodes.h"

#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace VeltoEngine {
namespace {

// Null both when the path leads nowhere and when the node lacks this control; callers treat the
// two alike.
template <class T>
T* ControlAt(const GameObjectUiNodes& nodes, std::string_view path) {
    engine::GameObject* n = nodes.Node(path);
    return n ? n->GetComponent<T>() : nullptr;
}

}  // namespace

bool ToolkitUiNodes::SetText(std::string_view path, const std::string& text) {
    auto* t = ControlAt<engine::Text>(*this, path);
    if (!t) return false;
    t->SetText(text);
    return true;
}

std::string ToolkitUiNodes::Text(std::string_view path) const {
    auto* t = ControlAt<engine::Text>(*this, path);
    return t ? t->text() : std::string();
}

bool ToolkitUiNodes::SetClick(std::string_view path, std::function<void()> onClick) {
    auto* b = ControlAt<engine::Button>(*this, path);
    if (!b) return false;
    // Listeners add up, so the old ones go first to make this a replacement. An empty function
    // leaves the button with none, and Click then answers false.
    b->onClick.RemoveAllListeners();
    if (onClick) b->onClick.AddListener(std::move(onClick));
    return true;
}

bool ToolkitUiNodes::Click(std::string_view path) {
    auto* n = Node(path);
    // A button under a hidden parent cannot be pressed either, even if it is active itself.
    auto* b = n && n->activeInHierarchy() ? n->GetComponent<engine::Button>() : nullptr;
    if (!b || b->onClick.listenerCount() == 0) return false;
    b->onClick.Invoke();
    return true;
}

bool ToolkitUiNodes::IsSlider(std::string_view path) const { return ControlAt<engine::Slider>(*this, path) != nullptr; }

bool ToolkitUiNodes::SetValue(std::string_view path, float value) {
    auto* s = ControlAt<engine::Slider>(*this, path);
    if (!s) return false;
    s->SetValue(value);
    return true;
}

float ToolkitUiNodes::Value(std::string_view path) const {
    auto* s = ControlAt<engine::Slider>(*this, path);
    return s ? s->value() : 0.0f;
}

}  // namespace VeltoEngine
