/*
 * Tells the shared component registry how template JSON fills the members of each component. Plain
 * values go through Field, links to other objects through Reference, and enums through EnumField
 * or TriggerField, which use names instead of numbers. The guide object types share GuideFields
 * for what they inherit from GuideObject and then add their own fields. All of it runs inside the
 * first call of RegisterListTypes.
 */
#include "host/ui/ListTypes.h"

#include <string>
#include <type_traits>

#include "engine/bundle/ComponentFields.h"
#include "engine/bundle/ComponentRegistry.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/Text.h"
#include "host/script/TickTimer.h"
#include "host/ui/GridScroller.h"
#include "host/ui/GuideMask.h"
#include "host/ui/GuideObject.h"
#include "engine/ui/Image.h"
#include "host/ui/ProgressBar.h"
#include "host/ui/Notice.h"
#include "host/ui/UIPageView.h"
#include "host/ui/UIPageViewMark.h"
#include "host/ui/UIScrollRectControl.h"
#include "host/ui/UIVLayout.h"

namespace {

using Json = nlohmann::json;
using engine::ComponentRegistry;

using engine::fields::EnumField;

const char* const kMovements[] = {"Horizontal", "Vertical"};
// Listed in the order of GuideType's values: UI is 0 and Target is 1.
const char* const kGuideTypes[] = {"UI", "Target"};

// The trigger kinds by name (their values start at 1).
template <class T>
void TriggerField(ComponentRegistry::Builder<T>& b) {
    // Static because the two lambdas below use the array long after this function has returned.
    static const char* const names[] = {"Click", "Drag", "Disable", "Special"};
    // Position is value minus one, so Drag, which is 2, is written from names[1]. This relies on
    // triggerType being between 1 and 4.
    b.Field(
        "triggerType", [](const T& c) { return Json(names[static_cast<int>(c.triggerType) - 1]); },
        [](T& c, const Json& j) {
            // Tested first because get<std::string>() throws on a JSON value that is not a string.
            if (!j.is_string()) return false;
            for (int k = 0; k < 4; ++k)
                if (j.get<std::string>() == names[k]) {
                    // The reverse shift: "Special" matches at k = 3 and is stored as 4.
                    c.triggerType = static_cast<GuideTriggerType>(k + 1);
                    return true;
                }
            // An unknown name leaves triggerType as it was and reports failure.
            return false;
        });
}

// T is the concrete component, not GuideObject, because each type has a builder of its own. It
// must have delayTime, needTriggeer and triggerType.
template <class T>
void GuideFields(ComponentRegistry::Builder<T>& b) {
    b.Field("delayTime", &T::delayTime).Field("needTriggeer", &T::needTriggeer);
    TriggerField(b);
}

}  // namespace

void RegisterListTypes() {
    // The language runs a static local's initialiser once, even with several threads calling, so
    // repeated calls register nothing twice.
    static const bool once = [] {
        auto& r = ComponentRegistry::Shared();
        // The builder is kept in a variable because EnumField is a free function that takes it as
        // an argument and cannot be chained.
        auto grid = r.Register<GridScroller>("GridScroller");
        grid.Reference("_itemPrefab", &GridScroller::_itemPrefab).Reference("_grid", &GridScroller::_grid);
        EnumField(grid, "_moveType", &GridScroller::_moveType, kMovements);
        r.Register<UIPageView>("UIPageView")
            .Field("delay", &UIPageView::delay)
            .Field("smooting", &UIPageView::smooting)
            .Field("maxPageNum", &UIPageView::maxPageNum)
            .Reference("defPage", &UIPageView::defPage)
            .Reference("defGrid", &UIPageView::defGrid)
            .Field("row", &UIPageView::row)
            .Field("column", &UIPageView::column);
        r.Register<UIPageViewMark>("UIPageViewMark")
            .Reference("toggleGroup", &UIPageViewMark::toggleGroup)
            .Reference("togglePrefab", &UIPageViewMark::togglePrefab)
            .Reference("pageView", &UIPageViewMark::pageView)
            .Field("count", &UIPageViewMark::count);
        r.Register<UIScrollRectControl>("UIScrollRectControl")
            .Reference("mBar", &UIScrollRectControl::mBar)
            .Reference("mScrollRect", &UIScrollRectControl::mScrollRect);
        auto ui = r.Register<UIGuideObject>("UIGuideObject");
        GuideFields(ui);
        // Deriving from UIGuideObject does not bring that type's registered fields along here, so
        // the shared ones are listed again.
        auto attack = r.Register<AttackGuideObject>("AttackGuideObject");
        GuideFields(attack);
        EnumField(attack, "guideType", &AttackGuideObject::guideType, kGuideTypes);
        auto scene = r.Register<SceneGuideObject>("SceneGuideObject");
        GuideFields(scene);
        scene.Field("size", &SceneGuideObject::size).Field("offset", &SceneGuideObject::offset);
        // The mask's tint (its shade: the overlay is drawn white but for the
        // hole) and raycast target, as any graphic's.
        auto mask = r.Register<GuideMask>("GuideMask");
        engine::fields::GraphicFields(mask);
        mask.Field("mIsWeakGuide", &GuideMask::mIsWeakGuide)
            .Field("mIsHardGuide", &GuideMask::mIsHardGuide)
            .Reference("finger", &GuideMask::finger)
            .Reference("_maskRect", &GuideMask::_maskRect);
        r.Register<Notice>("Notice").Field("delayTime", &Notice::delayTime);
        // The template key UpNeedTime differs from the member it fills, m_upNeedTime.
        r.Register<TickTimer>("TickTimer")
            .Field("TickTime", &TickTimer::TickTime)
            .Field("UpNeedTime", &TickTimer::m_upNeedTime)
            .Reference("m_progress", &TickTimer::m_progress)
            .Reference("m_timer", &TickTimer::m_timer);
        r.Register<UIVLayout>("UIVLayout")
            .Field("TopMargin", &UIVLayout::TopMargin)
            .Field("BottomMargin", &UIVLayout::BottomMargin)
            .Field("LeftMargin", &UIVLayout::LeftMargin)
            .Field("RightMargin", &UIVLayout::RightMargin)
            .Field("Spacing", &UIVLayout::Spacing);
        return true;
    }();
    (void)once;
}
