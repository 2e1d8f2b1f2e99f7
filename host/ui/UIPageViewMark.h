#pragma once
// A row of page-indicator toggles that follows a UIPageView: the mark of
// the current page is on (the toggle group turns the others off).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Delegate.h"

namespace engine {
class Toggle;
class ToggleGroup;
}  // namespace engine
class UIPageView;

class UIPageViewMark : public engine::Component {
public:
    engine::Ref<engine::ToggleGroup> toggleGroup;
    engine::Ref<engine::Toggle> togglePrefab;
    engine::Ref<UIPageView> pageView;
    int count = 1;
    std::vector<engine::Ref<engine::Toggle>> toggleList;

    void Start() override;
    // Switches on the mark of the page; other indices are ignored.
    void OnPageChanged(int index);
};
