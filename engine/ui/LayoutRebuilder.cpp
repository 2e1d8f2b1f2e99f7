/*
 * Drives the layout passes over a tree of objects. For each axis, GatherInputs lets elements
 * measure themselves and ApplyControllers then sets sizes and positions, so vertical measuring can
 * rely on finished widths. Inactive objects are skipped with their whole subtree.
 */
#include "engine/ui/LayoutRebuilder.h"

#include "engine/core/GameObject.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// Copies shared pointers, so the components stay alive and the loop stays valid if a layout call
// changes the object's component list.
std::vector<std::shared_ptr<Component>> Live(GameObject* o) {
    std::vector<std::shared_ptr<Component>> out;
    for (auto& c : o->components())
        if (!c->IsDestroyed() && c->isActiveAndEnabled()) out.push_back(c);
    return out;
}

void GatherInputs(GameObject* o, int axis) {
    if (!o->activeInHierarchy()) return;
    // Children first, because a group's totals are built from what its children report.
    for (auto* ch : o->children()) GatherInputs(ch, axis);
    for (auto& c : Live(o))
        if (auto* e = dynamic_cast<ILayoutElement*>(c.get()))
            axis == 0 ? e->CalculateLayoutInputHorizontal() : e->CalculateLayoutInputVertical();
}

void ApplyControllers(GameObject* o, int axis) {
    if (!o->activeInHierarchy()) return;
    auto comps = Live(o);
    // A controller that sizes its own object goes before ones that place children.
    for (int pass = 0; pass < 2; ++pass)
        for (auto& c : comps) {
            auto* ctl = dynamic_cast<ILayoutController*>(c.get());
            // Pass 0 takes the fitters and pass 1 the other controllers, so children are placed in
            // the object's final size.
            if (!ctl || (dynamic_cast<ContentSizeFitter*>(c.get()) != nullptr) != (pass == 0)) continue;
            axis == 0 ? ctl->SetLayoutHorizontal() : ctl->SetLayoutVertical();
        }
    // Children come after their parent, whose controllers may have just set their size.
    for (auto* ch : o->children()) ApplyControllers(ch, axis);
}

}  // namespace

void LayoutRebuilder::RebuildTree(RectTransform* root) {
    if (!root || !root->gameObject()) return;
    GameObject* o = root->gameObject();
    for (int axis = 0; axis < 2; ++axis) {
        GatherInputs(o, axis);
        ApplyControllers(o, axis);
    }
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
    if (!rect) return;
    // Climbs to the outermost RectTransform, since a changed size can affect its ancestors too.
    RectTransform* top = rect;
    while (auto* p = top->parentRectTransform()) top = p;
    RebuildTree(top);
}

}  // namespace engine
