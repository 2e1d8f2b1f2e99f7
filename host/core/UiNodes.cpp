/*
 * Serves the node operations from scene objects that carry boot widgets. Each method resolves its
 * path through Node, starting at the root, and then looks for the widget it needs; a missing node
 * or widget yields false, an empty text or 0 instead of an error.
 */
#include "host/core/UiNodes.h"

#include "host/core/BootWidgets.h"

namespace VeltoEngine {

GameObjectUiNodes::GameObjectUiNodes(engine::GameObject* root) : root_(root ? root->ref() : nullptr) {}

// An empty path means the root itself. The reference is checked on each call, so without a root
// every lookup answers null.
engine::GameObject* GameObjectUiNodes::Node(std::string_view path) const {
    engine::GameObject* root = root_.get();
    if (!root) return nullptr;
    return path.empty() ? root : root->Find(path);
}

bool GameObjectUiNodes::Exists(std::string_view path) const { return Node(path) != nullptr; }

bool GameObjectUiNodes::SetText(std::string_view path, const std::string& text) {
    auto* n = Node(path);
    auto* t = n ? n->GetComponent<BootText>() : nullptr;
    if (!t) return false;
    t->text = text;
    return true;
}

std::string GameObjectUiNodes::Text(std::string_view path) const {
    auto* n = Node(path);
    auto* t = n ? n->GetComponent<BootText>() : nullptr;
    return t ? t->text : std::string();
}

bool GameObjectUiNodes::SetVisible(std::string_view path, bool visible) {
    auto* n = Node(path);
    if (!n) return false;
    n->SetActive(visible);
    return true;
}

// Asks for the state including the parents: a node switched on by SetVisible still counts as
// hidden while a parent is off.
bool GameObjectUiNodes::Visible(std::string_view path) const {
    auto* n = Node(path);
    return n && n->activeInHierarchy();
}

bool GameObjectUiNodes::SetClick(std::string_view path, std::function<void()> onClick) {
    auto* n = Node(path);
    auto* b = n ? n->GetComponent<BootButton>() : nullptr;
    if (!b) return false;
    // An empty function takes the action away, after which Click answers false.
    b->onClick = std::move(onClick);
    return true;
}

bool GameObjectUiNodes::Click(std::string_view path) {
    auto* n = Node(path);
    auto* b = n && n->activeInHierarchy() ? n->GetComponent<BootButton>() : nullptr;
    if (!b || !b->onClick) return false;
    auto action = b->onClick;  // the action may replace itself
    action();
    return true;
}

bool GameObjectUiNodes::IsSlider(std::string_view path) const {
    auto* n = Node(path);
    return n && n->GetComponent<BootSlider>();
}

bool GameObjectUiNodes::SetValue(std::string_view path, float value) {
    auto* n = Node(path);
    auto* s = n ? n->GetComponent<BootSlider>() : nullptr;
    if (!s) return false;
    s->value = value;
    return true;
}

// A bar at 0 and a missing bar both read as 0; IsSlider tells them apart.
float GameObjectUiNodes::Value(std::string_view path) const {
    auto* n = Node(path);
    auto* s = n ? n->GetComponent<BootSlider>() : nullptr;
    return s ? s->value : 0.0f;
}

}  // namespace VeltoEngine
