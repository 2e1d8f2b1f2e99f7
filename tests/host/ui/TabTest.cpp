/*
 * Checks how tabs and their group share one selection, and how a sprite-swap tab passes its state
 * on to an animator. Tabs are built on a shared canvas and clicked by calling their handler
 * directly, then the tab, its group and the listener counters are compared. Animator results are
 * read after a Step, which runs the frame that acts on the change.
 */
#include "host/ui/Tab.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/ui/UiFixture.h"

namespace {

struct TabTest : ::testing::Test, velto_test::UiFixture {
    engine::GameObject* canvas = MakeCanvas("Canvas");
    // A null group leaves the tab on its own; with a group, SetGroup is what makes the tab show up
    // in Tabs().
    Tab* MakeTab(const char* name, TabGroup* group) {
        auto* tab = ImageBox(name, canvas, {0, 0}, {50, 50})->gameObject()->AddComponent<Tab>();
        if (group) tab->SetGroup(group);
        return tab;
    }
    // Calls the handler without an event system, so a click refused here is refused by the tab
    // itself.
    void Click(Tab* t) {
        engine::PointerEventData e(nullptr);
        t->OnPointerClick(e);
    }
};

TEST_F(TabTest, OneTabOnPerGroupAndTheSelectedOneIsNotClickable) {
    auto* group = world.CreateObject("Group")->AddComponent<TabGroup>();
    Tab* a = MakeTab("A", group);
    Tab* b = MakeTab("B", group);
    int clicksA = 0, extraA = 0;
    a->onClick.AddListener([&] { ++clicksA; });
    a->m_onClickCallBack.AddListener([&] { ++extraA; });
    EXPECT_EQ(group->Tabs().size(), 2u);
    Click(a);
    EXPECT_TRUE(a->isOn());
    EXPECT_FALSE(a->interactable());
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(extraA, 1);
    Click(a);  // selected in a group: not interactable, stays on
    EXPECT_TRUE(a->isOn());
    EXPECT_EQ(clicksA, 1);
    // Selecting b through the group turns a off and makes it clickable again, without a click on
    // either.
    group->SelectTab(b);
    EXPECT_TRUE(b->isOn());
    EXPECT_FALSE(a->isOn());
    EXPECT_TRUE(a->interactable());
    EXPECT_TRUE(group->AnyTabsOn());
    // A group may end up with no tab on.
    group->UnSelectTab(b);
    EXPECT_FALSE(group->AnyTabsOn());
    // A disabled tab leaves the group and comes back when enabled.
    b->SetEnabled(false);
    EXPECT_EQ(group->Tabs().size(), 1u);
    b->SetEnabled(true);
    EXPECT_EQ(group->Tabs().size(), 2u);
    b->OnSelected();
    EXPECT_TRUE(b->isOn());
    b->OnUnSelected();
    EXPECT_FALSE(b->isOn());
}

TEST_F(TabTest, ATabWithoutAGroupTogglesAndStaysInteractable) {
    Tab* t = MakeTab("Solo", nullptr);
    Click(t);
    EXPECT_TRUE(t->isOn());
    EXPECT_TRUE(t->interactable());
    Click(t);
    EXPECT_FALSE(t->isOn());
}

TEST_F(TabTest, ATabOfAnotherGroupIsAnArgumentError) {
    auto* g1 = world.CreateObject("One")->AddComponent<TabGroup>();
    auto* g2 = world.CreateObject("Two")->AddComponent<TabGroup>();
    MakeTab("A", g1);
    Tab* other = MakeTab("B", g2);
    try {
        g1->SelectTab(other);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        // The text names both objects with their types, so the wrong pairing can be found from the
        // message alone.
        EXPECT_EQ(std::string(e.what()), "tab B (Tab) is not part of TabGroup One (TabGroup)");
    }
    // Null gets the same exception type as a foreign tab.
    EXPECT_THROW(g1->NotifyTabOn(nullptr), std::invalid_argument);
}

TEST_F(TabTest, ASpriteSwapTabSetsItsStatesTriggerOnItsAnimator) {
    auto* group = world.CreateObject("Group")->AddComponent<TabGroup>();
    Tab* a = MakeTab("A", group);
    Tab* b = MakeTab("B", group);
    a->transition = engine::Selectable::Transition::SpriteSwap;
    auto* anim = a->gameObject()->AddComponent<engine::Animation>();
    // ClampForever keeps a clip from ending by itself, so when IsPlaying turns false later the
    // switch of state caused it.
    for (const char* state : {"tab_normal", "tab_disabled"}) {
        engine::AnimationClipData data;
        data.length = 0.5f;
        data.wrapMode = engine::WrapMode::ClampForever;
        anim->AddClip(std::make_shared<engine::AnimationClip>(state, std::move(data)), state);
    }
    auto* animator = a->gameObject()->AddComponent<engine::Animator>();
    Step(0.02);
    EXPECT_EQ(animator->currentState(), "");  // no controller: the trigger step is skipped
    animator->controller = {{"Normal", "tab_normal"}, {"Disabled", "tab_disabled"}};
    Click(a);  // on in its group: not interactable, so the disabled look
    Step(0.02);
    EXPECT_EQ(animator->currentState(), "tab_disabled");
    EXPECT_TRUE(anim->IsPlaying("tab_disabled"));
    group->SelectTab(b);  // a is clickable again
    Step(0.02);
    EXPECT_EQ(animator->currentState(), "tab_normal");
    EXPECT_FALSE(anim->IsPlaying("tab_disabled"));
    // False means that no trigger is left pending for a later frame.
    EXPECT_FALSE(animator->GetTrigger("Disabled"));
    // A colour-tint tab leaves the animator alone.
    a->transition = engine::Selectable::Transition::ColorTint;
    // This selects a again and so makes it not interactable, which under SpriteSwap would have
    // moved the animator to tab_disabled.
    Click(a);
    Step(0.02);
    EXPECT_EQ(animator->currentState(), "tab_normal");
    EXPECT_FALSE(animator->GetTrigger("Disabled"));
}

}  // namespace
