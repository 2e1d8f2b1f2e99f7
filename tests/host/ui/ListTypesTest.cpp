/*
 * Builds one UI panel from JSON text and checks that the list, pager, notice, timer and guide
 * components come out of it with their fields set and their references resolved. The JSON is
 * compiled, loaded into a template node, checked for type problems and then instantiated into the
 * fixture's world. The grid list is also run: it is filled through its callback, then the live
 * panel is copied and the copy filled on its own. The types must be registered before a template
 * is checked or built, which the test fixture does in its constructor.
 */
#include "host/ui/ListTypes.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/bundle/ComponentRegistry.h"
#include "engine/bundle/ObjectTemplate.h"
#include "engine/ui/UiFixture.h"
#include "engine/ui/Text.h"
#include "host/script/TickTimer.h"
#include "host/ui/GridScroller.h"
#include "host/ui/GuideMask.h"
#include "host/ui/GuideObject.h"
#include "host/ui/Notice.h"
#include "host/ui/UIPageView.h"
#include "host/ui/UiControlTypes.h"

namespace {

// A panel with every list component, wired as panels wire them.
const char* kPanel = R"({"name": "Panel", "transform": {"type": "RectTransform", "sizeDelta": [400, 300]},
 "components": [{"type": "Canvas"}],
 "children": [
  {"name": "List", "transform": {"type": "RectTransform", "sizeDelta": [100, 250]},
   "components": [{"type": "ScrollRect", "content": {"ref": "List/Content"}},
                  {"type": "GridScroller", "_moveType": "Vertical", "_itemPrefab": {"ref": "List/Content/Cell"},
                   "_grid": {"ref": "List/Content", "component": "GridLayoutGroup"}}],
   "children": [{"name": "Content", "transform": {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1],
                  "pivot": [0, 1]},
                 "components": [{"type": "GridLayoutGroup", "cellSize": [100, 50]}],
                 "children": [{"name": "Cell", "transform": {"type": "RectTransform"}}]}]},
  {"name": "Pager", "components": [{"type": "ScrollRect"}, {"type": "UIPageView", "maxPageNum": 3, "smooting": 6},
                                   {"type": "UIScrollRectControl"}, {"type": "UIVLayout", "Spacing": 4}]},
  {"name": "Toast", "components": [{"type": "Notice", "delayTime": 3}]},
  {"name": "Clock", "components": [{"type": "TickTimer", "TickTime": 5, "m_timer": {"ref": "Clock/Text", "component": "Text"}}],
   "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
  {"name": "Guide", "transform": {"type": "RectTransform", "sizeDelta": [400, 300]},
   "components": [{"type": "GuideMask", "mIsWeakGuide": true, "finger": {"ref": "Guide/Finger"}}],
   "children": [{"name": "Hole", "transform": {"type": "RectTransform"}}, {"name": "Finger", "transform": {"type": "RectTransform"}}]},
  {"name": "Target", "components": [{"type": "UIGuideObject", "triggerType": "Disable", "delayTime": 0.5},
                                    {"type": "SceneGuideObject", "size": [10, 20]}]},
  {"name": "Drag", "components": [{"type": "AttackGuideObject", "guideType": "UI", "triggerType": "Drag"}]}
 ]})";

// Registration sits in the constructor so that the type names in the JSON are known by the time a
// test body calls Make.
struct ListTypesTest : ::testing::Test, velto_test::UiFixture {
    ListTypesTest() {
        RegisterUiControlTypes();
        RegisterListTypes();
    }
    // Goes from text to live object in the order the stages depend on each other: compiled bytes,
    // node tree, type check, instance. The checks are EXPECT and not ASSERT because gtest's fatal
    // assertions return without a value and do not compile in a function that returns a pointer.
    // The caller therefore has to test the result for null.
    engine::GameObject* Make(const char* text) {
        std::string compiled, why;
        EXPECT_TRUE(engine::CompileTemplate(text, compiled, &why)) << why;
        engine::TemplateNode root;
        EXPECT_TRUE(engine::LoadCompiledTemplate(compiled, root, &why)) << why;
        const auto problems = engine::CheckTemplateTypes(root);
        // The streamed part runs only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(problems.empty()) << problems.front();
        return engine::InstantiateTemplate(world, root);
    }
};

TEST_F(ListTypesTest, ATemplateWithTheListComponentsBuildsAndRuns) {
    engine::GameObject* panel = Make(kPanel);
    ASSERT_NE(panel, nullptr);
    Step(0.02);
    auto* gs = panel->Find("List")->GetComponent<GridScroller>();
    ASSERT_NE(gs, nullptr);
    EXPECT_EQ(gs->_moveType, GridScroller::Movement::Vertical);
    int fills = 0;
    gs->Init(GridScroller::OnChange([&](engine::RectTransform*, int) { ++fills; }), 100);
    // The view is 250 high and a cell 50, so five rows fit; the pool holds two more, 7 in all,
    // however long the list of 100 is.
    EXPECT_EQ(gs->PoolSize(), 7);
    EXPECT_EQ(fills, 7);
    // A copy of the live panel scrolls its own content.
    engine::GameObject* copy = engine::Instantiate(*panel);
    auto* gs2 = copy->Find("List")->GetComponent<GridScroller>();
    gs2->Init(GridScroller::OnChange([&](engine::RectTransform*, int) { ++fills; }), 3);
    // The copy is taken after the first list was filled, yet it ends with 4 children: the Cell it
    // clones from plus one for each of its 3 items.
    EXPECT_EQ(copy->Find("List/Content")->children().size(), 4u);
    // Filling the copy must leave the first panel alone: still the Cell and its 7 pooled clones.
    EXPECT_EQ(panel->Find("List/Content")->children().size(), 8u);
    EXPECT_EQ(panel->Find("Pager")->GetComponent<UIPageView>()->maxPageNum, 3);
    EXPECT_EQ(panel->Find("Toast")->GetComponent<Notice>()->delayTime, 3.0f);
    EXPECT_EQ(panel->Find("Clock")->GetComponent<TickTimer>()->TickTime, 5u);
    // The reference names a component as well as a path, so it has to resolve to the Text on the
    // child and not to the child object. Paths start below the root, hence "Clock/Text" without
    // "Panel".
    EXPECT_NE(panel->Find("Clock")->GetComponent<TickTimer>()->m_timer.get(), nullptr);
    auto* mask = panel->Find("Guide")->GetComponent<GuideMask>();
    EXPECT_TRUE(mask->mIsWeakGuide);
    EXPECT_EQ(mask->finger->gameObject(), panel->Find("Guide/Finger"));
    // The JSON gives the mask a finger but no hole, so the mask has to come by its Hole child
    // without a reference.
    EXPECT_EQ(mask->maskRect()->gameObject(), panel->Find("Guide/Hole"));
    EXPECT_EQ(panel->Find("Target")->GetComponent<UIGuideObject>()->triggerType, GuideTriggerType::Disable);
    EXPECT_EQ(panel->Find("Target")->GetComponent<SceneGuideObject>()->size, glm::vec2(10, 20));
    EXPECT_EQ(panel->Find("Drag")->GetComponent<AttackGuideObject>()->guideType, GuideType::UI);
}

}  // namespace
