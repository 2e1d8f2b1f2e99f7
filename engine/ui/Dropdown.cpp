/*
 * Keeps a chosen index into a list of options, mirrors that option's text in a caption and builds
 * the pop-up afresh each time it opens. Value changes go through Set, apart from the reset in
 * ClearOptions, and refresh the caption. Show parents a blocker and a list to the root canvas, and
 * their buttons call back into SetValue and Hide. The reference to the list doubles as the open
 * state, so there is no separate flag to keep in step.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventData.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

void Dropdown::Start() { RefreshShownValue(); }

void Dropdown::Set(int v, bool notify) {
    const int n = static_cast<int>(options.size());
    // With three options, 7 becomes 2 and -1 becomes 0. No options is a case apart, because clamp
    // needs an upper bound that is not below the lower one.
    v = n == 0 ? 0 : std::clamp(v, 0, n - 1);
    // An unchanged value raises no event, but the caption is still refreshed since the option's
    // text may have changed.
    if (v == value_) {
        RefreshShownValue();
        return;
    }
    value_ = v;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::SetValue(int v) { Set(v, true); }
void Dropdown::SetValueWithoutNotify(int v) { Set(v, false); }

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts) options.push_back({t, nullptr});
    RefreshShownValue();
}

// Puts value back to 0 without raising onValueChanged.
void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    Text* caption = captionText.get();
    if (!caption) return;
    const bool has = value_ >= 0 && value_ < static_cast<int>(options.size());
    caption->SetText(has ? options[static_cast<size_t>(value_)].text : std::string());
}

void Dropdown::OnPointerClick(PointerEventData& data) {
    if (data.button != InputButton::Left || !IsActive() || !IsInteractable()) return;
    IsExpanded() ? Hide() : Show();
}

void Dropdown::OnSubmit(BaseEventData&) {
    if (IsActive() && IsInteractable()) Show();
}

void Dropdown::Show() {
    if (IsExpanded() || !IsActive() || !IsInteractable() || options.empty()) return;
    Canvas* canvas = FindCanvas(gameObject());
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!canvas || !rt) return;
    World* world = gameObject()->world();
    GameObject* root = canvas->rootCanvas()->gameObject();
    auto* rootRect = dynamic_cast<RectTransform*>(root->transform());
    // The listeners hold a reference instead of this and test it on each click, since the dropdown
    // may be gone by then.
    Ref<Dropdown> self = RefAs<Dropdown>();

    // A full-screen blocker under the list: a press anywhere else closes it.
    GameObject* blocker = world->CreateObject("Blocker", root);
    auto* brt = blocker->ReplaceTransform<RectTransform>();
    brt->SetAnchors({0, 0}, {1, 1});
    brt->SetSizeDelta({0, 0});
    auto* shade = blocker->AddComponent<Image>();
    // Fully transparent: the image is there to give the button a graphic the pointer can hit.
    shade->SetColor(Color(0, 0, 0, 0));
    blocker->AddComponent<Button>()->onClick.AddListener([self] {
        if (Dropdown* d = self.get()) d->Hide();
    });
    blocker_ = blocker->ref();

    // The list sits on top of everything of the canvas, below the control.
    GameObject* list = world->CreateObject("Dropdown List", root);
    auto* lrt = list->ReplaceTransform<RectTransform>();
    const Rect r = rt->rect();
    const float rowH = itemHeight > 0 ? itemHeight : r.height;
    const float h = rowH * static_cast<float>(options.size());
    // The control's bottom-left corner in the root canvas's space.
    const glm::vec3 corner = rootRect->InverseTransformPoint(rt->TransformPoint({r.xMin(), r.yMin(), 0}));
    lrt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    // The pivot is the top-left corner, so the list extends right and down from the point it is
    // placed at.
    lrt->SetPivot({0, 1});
    lrt->SetSizeDelta({r.width, h});
    lrt->SetAnchoredPosition({corner.x, corner.y});
    list->AddComponent<Image>()->SetColor(Color(1, 1, 1, 1));
    const Text* caption = captionText.get();
    for (size_t i = 0; i < options.size(); ++i) {
        GameObject* row = world->CreateObject("Item " + std::to_string(i) + ": " + options[i].text, list);
        auto* rr = row->ReplaceTransform<RectTransform>();
        rr->SetAnchors({0, 1}, {1, 1});
        rr->SetPivot({0.5f, 1});
        rr->SetSizeDelta({0, rowH});
        // Rows are stacked from the list's top edge: with a row height of 30, the row at index 2
        // starts 60 below it.
        rr->SetAnchoredPosition({0, -rowH * static_cast<float>(i)});
        auto* bg = row->AddComponent<Image>();
        bg->SetColor(static_cast<int>(i) == value_ ? Color(0.85f, 0.9f, 1, 1) : Color(1, 1, 1, 1));
        if (options[i].image) bg->SetSprite(options[i].image);
        const int index = static_cast<int>(i);
        row->AddComponent<Button>()->onClick.AddListener([self, index] {
            if (Dropdown* d = self.get()) {
                d->SetValue(index);
                d->Hide();
            }
        });
        GameObject* label = world->CreateObject("Item Label", row);
        auto* lr = label->ReplaceTransform<RectTransform>();
        lr->SetAnchors({0, 0}, {1, 1});
        lr->SetSizeDelta({-20, 0});
        auto* t = label->AddComponent<Text>();
        t->raycastTarget = false;
        t->alignment = TextAnchor::MiddleLeft;
        if (caption) {
            t->font = caption->font;
            t->fontSize = caption->fontSize;
            t->SetColor(caption->color());
        }
        t->SetText(options[i].text);
    }
    list_ = list->ref();
}

void Dropdown::Hide() {
    World* world = gameObject() ? gameObject()->world() : nullptr;
    if (GameObject* l = list_.get(); l && world) world->Destroy(l);
    if (GameObject* b = blocker_.get(); b && world) world->Destroy(b);
    // Cleared here so that IsExpanded is false at once and Show can build a new list, whenever the
    // old objects actually go.
    list_.reset();
    blocker_.reset();
}

void Dropdown::OnDisable() {
    // The pop-up hangs under the root canvas, not under this object, so it has to be closed
    // explicitly when the control is disabled.
    Hide();
    Selectable::OnDisable();
}

void Dropdown::OnDestroy() { Hide(); }

}  // namespace engine
