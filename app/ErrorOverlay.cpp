/*
 * Draws the error panel from ordinary world objects, built at the first Show and afterwards only
 * switched on and off. The objects are held through refs that are tested at each use, and Show
 * builds a new panel if the root is gone. `title_` and `text_` keep the full strings, while the
 * panel gets the clipped message.
 */
#include "app/ErrorOverlay.h"

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace app {
namespace {

constexpr size_t kMaxLines = 40;
constexpr size_t kMaxBytes = 6000;

// A long traceback is cut where the panel ends, at a line.
std::string Clip(const std::string& text) {
    std::string out;
    size_t lines = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Checked before each character is added, so a text that ends exactly at a limit comes
        // back whole, without the dots.
        if (out.size() >= kMaxBytes || lines >= kMaxLines) return out + "\n...";
        out += text[i] == '\t' ? ' ' : text[i];
        if (text[i] == '\n') ++lines;
    }
    return out;
}

// Offsets are measured from the anchors: anchors {0, 0} and {1, 1} with offsets 24 and -24 fill
// the parent except for a margin of 24 on each side.
engine::RectTransform* Stretch(engine::GameObject* go, glm::vec2 min, glm::vec2 max, glm::vec2 offMin,
                               glm::vec2 offMax) {
    auto* rt = go->ReplaceTransform<engine::RectTransform>();
    rt->SetAnchors(min, max);
    rt->SetOffsetMin(offMin);
    rt->SetOffsetMax(offMax);
    return rt;
}

}  // namespace

ErrorOverlay::~ErrorOverlay() {
    // Null when no error was ever shown. The panel and its texts are children of the root and go
    // with it.
    if (auto* root = root_.get()) root->world()->DestroyImmediate(root);
}

void ErrorOverlay::Build() {
    auto* root = world_.CreateObject("DevErrorOverlay");
    world_.DontDestroyOnLoad(root);
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->sortingOrder = kSortingOrder;
    // No raycaster: touches go through to the game.
    root_ = root->ref();

    auto* panel = world_.CreateObject("Panel", root);
    Stretch(panel, {0, 0}, {1, 1}, {24, 24}, {-24, -24});
    panel->AddComponent<engine::Image>()->SetColor(engine::Color(0.08f, 0.0f, 0.0f, 0.88f));

    auto* title = world_.CreateObject("Title", panel);
    // Both anchors sit on the top edge, so the title is a strip 42 high, from 10 to 52 below it;
    // the message starts at 60.
    Stretch(title, {0, 1}, {1, 1}, {16, -52}, {-16, -10});
    auto* t = title->AddComponent<engine::Text>();
    t->fontSize = 24;
    t->SetColor(engine::Color(1.0f, 0.45f, 0.4f, 1.0f));
    // Messages are shown literally, so the <eof> of a Lua syntax error is not taken for markup.
    t->supportRichText = false;
    title_ui_ = t->RefAs<engine::Text>();

    auto* body = world_.CreateObject("Message", panel);
    Stretch(body, {0, 0}, {1, 1}, {16, 12}, {-16, -60});
    auto* b = body->AddComponent<engine::Text>();
    b->fontSize = 16;
    b->SetColor(engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    b->supportRichText = false;
    body_ui_ = b->RefAs<engine::Text>();
}

void ErrorOverlay::Show(const std::string& title, const std::string& text) {
    title_ = title;
    text_ = text;
    if (!root_) Build();
    if (auto* t = title_ui_.get()) t->SetText(title);
    if (auto* b = body_ui_.get()) b->SetText(Clip(text));
    if (auto* root = root_.get()) root->SetActive(true);
}

void ErrorOverlay::Hide() {
    title_.clear();
    text_.clear();
    // The objects stay for the next Show; before the first one there is nothing to switch off.
    if (auto* root = root_.get()) root->SetActive(false);
}

bool ErrorOverlay::Shown() const {
    auto* root = root_.get();
    return root && root->activeSelf();
}

}  // namespace app
