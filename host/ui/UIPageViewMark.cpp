/*
 * Builds a row of toggles under a toggle group and keeps the one for the current page switched on.
 * Start copies the prefab `count` times, then wraps the page view's OnPageChanged delegate so that
 * each change reaches the matching toggle.
 */
#include "host/ui/UIPageViewMark.h"

#include "engine/bundle/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Toggle.h"
#include "host/ui/UIPageView.h"

void UIPageViewMark::Start() {
    engine::Toggle* prefab = togglePrefab.get();
    engine::ToggleGroup* group = toggleGroup.get();
    if (prefab && group) {
        for (int i = 0; i < count; ++i) {
            engine::GameObject* obj = engine::Instantiate(*prefab->gameObject(), group->gameObject());
            obj->SetActive(true);
            obj->SetParent(group->gameObject(), false);
            obj->transform()->localScale = {1, 1, 1};
            obj->transform()->localPosition = {0, 0, 0};
            if (auto* t = obj->GetComponent<engine::Toggle>()) {
                t->SetGroup(group);
                toggleList.push_back(t->RefAs<engine::Toggle>());
            }
        }
    }
    if (UIPageView* view = pageView.get()) {
        // A handler set before is kept and runs after the marks move.
        engine::Delegate<int> before = view->OnPageChanged;
        // The handler lives in the page view and may outlast this component, so it holds a Ref and
        // checks it; the earlier handler still runs once the marks are gone.
        auto self = RefAs<UIPageViewMark>();
        view->OnPageChanged = engine::Delegate<int>(
            [self, before](int index) {
                if (auto* m = self.get()) m->OnPageChanged(index);
                if (before) before(index);
            },
            before.origin());
    }
    // Lights the first mark without waiting for a page change.
    OnPageChanged(0);
}

void UIPageViewMark::OnPageChanged(int index) {
    if (index < 0 || index >= static_cast<int>(toggleList.size())) return;
    if (engine::Toggle* t = toggleList[static_cast<size_t>(index)].get()) t->SetIsOn(true);
}
