/*
 * Drives the UI event system with pointers moved by hand and checks which object gets which event.
 * A test changes the pointer, calls Frame() so that the event system acts on it, then reads the
 * shared log or a widget's state. Press and release sit in separate frames, as two steps of one
 * gesture. Boxes are placed from the canvas centre, which is (400, 300) on screen, so a box at
 * (200, 0) is hit at (600, 300). The last test swaps the manual pointer for the engine's own
 * input.
 */
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

using namespace engine;

namespace {

// Writes every event it receives as "object:event".
class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IScrollHandler {
public:
    explicit Recorder(std::vector<std::string>* log) : log_(log) {}
    void OnPointerEnter(PointerEventData&) override { Add("enter"); }
    void OnPointerExit(PointerEventData&) override { Add("exit"); }
    void OnPointerDown(PointerEventData&) override { Add("down"); }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    // The count goes into the entry, so a first click logs click1 and a quick second one click2.
    void OnPointerClick(PointerEventData& d) override { Add("click" + std::to_string(d.clickCount)); }
    void OnBeginDrag(PointerEventData&) override { Add("begin"); }
    void OnDrag(PointerEventData&) override { Add("drag"); }
    void OnEndDrag(PointerEventData&) override { Add("end"); }
    void OnScroll(PointerEventData& d) override { Add("scroll" + std::to_string(static_cast<int>(d.scrollDelta.y))); }

private:
    void Add(const std::string& e) { log_->push_back(name() + ":" + e); }
    // Not owned. Recorders on different objects write to one vector, which keeps the order of
    // events across objects, such as a:exit before b:enter.
    std::vector<std::string>* log_;
};

class EventSystemTest : public ::testing::Test, public velto_test::UiFixture {
protected:
    // Must stay above events: members are initialised in order of declaration, and Events(pointer)
    // reads this one.
    std::shared_ptr<ManualPointerSource> pointer = std::make_shared<ManualPointerSource>();
    EventSystem* events = Events(pointer);
    std::vector<std::string> log;

    // Asks the event system directly, with no pointer or frame involved. The hits come topmost
    // first, so front() is the winner; an empty list gives "(none)".
    std::string TopAt(glm::vec2 p) {
        std::vector<RaycastResult> hits;
        events->RaycastAll(p, hits);
        return hits.empty() ? "(none)" : hits.front().gameObject->name();
    }
    void Frame() { Step(1.0 / 60.0); }
};

TEST_F(EventSystemTest, HitsTheTopmostTargetBySortingSiblingsMasksAndGroups) {
    // Screen 800 x 600; canvas units are pixels, the centre is (400, 300).
    auto* high = MakeCanvas("high", 10);
    // Its canvas is made first but has the higher order, so winning at (600, 300) over under-high
    // shows that sorting order beats creation order.
    ImageBox("high-box", high, {200, 0}, {100, 100});
    auto* low = MakeCanvas("low", 0);
    ImageBox("back", low, {0, 0}, {400, 400});
    ImageBox("front", low, {0, 0}, {100, 100});
    ImageBox("under-high", low, {200, 0}, {100, 100});
    // A mask whose child pokes out of it.
    auto* mask = Box("mask", low, {-150, 0}, {60, 60});
    mask->AddComponent<RectMask2D>();
    ImageBox("masked", mask, {0, 0}, {200, 40});
    // A nested canvas that sorts on its own goes above the other canvas.
    auto* nested = Box("nested", low, {0, 150}, {50, 50});
    auto* nc = nested->AddComponent<engine::Canvas>();
    nc->overrideSorting = true;
    nc->sortingOrder = 20;
    nested->AddComponent<GraphicRaycaster>();
    ImageBox("nested-box", nested, {0, 0}, {50, 50});
    // Same place and size as nested-box, so only the sorting orders, 20 against 10, decide the hit
    // at (400, 450).
    ImageBox("covers-nested", high, {0, 150}, {50, 50});
    // Click-through and not-a-target graphics pass hits to what lies below.
    auto* glass = ImageBox("glass", low, {0, -150}, {50, 50});
    glass->raycastTarget = false;
    auto* faded = Box("faded", low, {100, -150}, {50, 50});
    // The flag is on the parent while in-faded keeps its own settings, so this checks that a
    // group's flag reaches its children.
    faded->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    ImageBox("in-faded", faded, {0, 0}, {50, 50});
    // A canvas without a raycaster takes no hits.
    auto* deaf = MakeCanvas("deaf", 30, false);
    // Order 30 is the highest here, so this box would win at (300, 200) if sorting alone decided.
    ImageBox("deaf-box", deaf, {-100, -100}, {40, 40});

    struct Case { glm::vec2 at; const char* want; };
    const Case cases[] = {
        {{400, 300}, "front"},        // later sibling over earlier
        {{340, 300}, "back"},
        {{600, 300}, "high-box"},     // higher sorting order over a later canvas
        {{250, 300}, "masked"},       // inside the mask
        {{200, 300}, "back"},         // the child outside its mask is not hit
        {{400, 450}, "nested-box"},   // override sorting 20 beats 10
        {{400, 150}, "back"},         // not a raycast target
        {{500, 150}, "back"},         // group does not block raycasts
        {{300, 200}, "back"},         // the deaf canvas is skipped
        {{5, 5}, "(none)"},
    };
    for (const auto& c : cases) EXPECT_EQ(TopAt(c.at), c.want) << "at " << c.at.x << "," << c.at.y;
}

TEST_F(EventSystemTest, PressAndReleaseOverTheSameObjectClicks) {
    auto* canvas = MakeCanvas("canvas");
    auto* a = ImageBox("a", canvas, {0, 0}, {100, 100})->gameObject();
    a->AddComponent<Recorder>(&log);
    auto* b = ImageBox("b", canvas, {200, 0}, {100, 100})->gameObject();
    b->AddComponent<Recorder>(&log);

    pointer->Press(0, {400, 300});
    Frame();
    pointer->Release(0);
    Frame();
    // The exit comes last because a released touch no longer hovers over anything.
    EXPECT_EQ(log, (std::vector<std::string>{"a:enter", "a:down", "a:up", "a:click1", "a:exit"}));

    // Released elsewhere: up goes to the pressed object, no click.
    log.clear();
    pointer->Press(0, {400, 300});
    Frame();
    pointer->Move(0, {405, 300});
    Frame();
    // This is 200 pixels from the press. Drag, up and end go to a, the object pressed, although
    // the pointer is now over b; only enter and exit follow the pointer.
    pointer->Move(0, {600, 300});
    Frame();
    pointer->Release(0);
    Frame();
    // 5 pixels is under the drag threshold; the big move leaves a, enters b and starts the drag.
    EXPECT_EQ(log, (std::vector<std::string>{"a:enter", "a:down", "a:exit", "b:enter", "a:begin", "a:drag", "a:up",
                                             "a:end", "b:exit"}));
}

TEST_F(EventSystemTest, QuickSecondClickCountsTwo) {
    auto* canvas = MakeCanvas("canvas");
    ImageBox("a", canvas, {0, 0}, {100, 100})->gameObject()->AddComponent<Recorder>(&log);
    // Each pass takes two frames, so the clicks are about 33 ms apart and at the same point, close
    // enough for the second to raise the count instead of starting again at 1.
    for (int i = 0; i < 2; ++i) {
        pointer->Press(0, {400, 300});
        Frame();
        pointer->Release(0);
        Frame();
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:click1"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:click2"), 1);
}

TEST_F(EventSystemTest, HoverEntersAndExitsAlongTheHierarchy) {
    auto* canvas = MakeCanvas("canvas");
    auto* outer = ImageBox("outer", canvas, {0, 0}, {300, 300})->gameObject();
    outer->AddComponent<Recorder>(&log);
    auto* inner = ImageBox("inner", outer, {0, 0}, {50, 50})->gameObject();
    inner->AddComponent<Recorder>(&log);
    pointer->Hover(-1, {300, 300});
    Frame();
    // The first point is in outer only (x 250 to 550), this one also in inner (375 to 425). Inner
    // is a child of outer, so outer stays hovered: it logs no exit here and no second enter on the
    // way back.
    pointer->Hover(-1, {400, 300});
    Frame();
    pointer->Hover(-1, {300, 300});
    Frame();
    pointer->Hover(-1, {10, 10});
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"outer:enter", "inner:enter", "inner:exit", "outer:exit"}));
    pointer->Scroll(-1, {400, 300}, {0, 3});
    Frame();
    // Only the last entry is checked, since the pointer's return to the centre may log enter
    // events before the scroll.
    EXPECT_EQ(log.back(), "inner:scroll3");
}

TEST_F(EventSystemTest, ButtonsClickOnlyWhileInteractable) {
    auto* canvas = MakeCanvas("canvas");
    auto* img = ImageBox("button", canvas, {0, 0}, {100, 50});
    auto* button = img->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    auto tap = [&] {
        pointer->Press(0, {400, 300});
        Frame();
        pointer->Release(0);
        Frame();
    };
    tap();
    EXPECT_EQ(clicks, 1);
    button->SetInteractable(false);
    tap();
    EXPECT_EQ(clicks, 1);
    // With the button's own flag on again, only the group on its parent canvas can still block the
    // click.
    button->SetInteractable(true);
    canvas->AddComponent<CanvasGroup>()->interactable = false;
    tap();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Disabled);
}

TEST_F(EventSystemTest, ButtonStatesTintAndSwapSprites) {
    auto* canvas = MakeCanvas("canvas");
    auto* img = ImageBox("button", canvas, {0, 0}, {100, 50});
    auto* button = img->gameObject()->AddComponent<Button>();
    button->colors.fadeDuration = 0.1f;
    pointer->Press(0, {400, 300});
    Frame();
    // The 0.2 seconds outlast the 0.1 second fade, so the tint has settled on the pressed colour
    // when it is read.
    Step(0.2);
    const Color pressed = button->colors.pressedColor;
    EXPECT_NEAR(img->canvasRendererColor().r, pressed.r, 1e-3f);
    pointer->Release(0);
    Frame();

    auto tex = Texture::Create(4, 4, Color::White());
    // Both sprites show the same texture, so the checks below turn on which sprite is set, not on
    // how it looks.
    auto normal = Sprite::FromTexture(tex), down = Sprite::FromTexture(tex);
    img->SetSprite(normal);
    button->transition = Selectable::Transition::SpriteSwap;
    button->spriteState.pressedSprite = down;
    pointer->Press(0, {400, 300});
    Frame();
    EXPECT_EQ(img->overrideSprite(), down);
    pointer->Release(0);
    Frame();
    // Only pressedSprite was given, so after the release overrideSprite() yields the image's own
    // sprite again.
    EXPECT_EQ(img->overrideSprite(), normal);
}

TEST_F(EventSystemTest, ToggleGroupKeepsOneOn) {
    auto* canvas = MakeCanvas("canvas");
    auto* group = canvas->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<std::string> changes;
    for (int i = 0; i < 3; ++i) {
        auto* t = ImageBox("t" + std::to_string(i), canvas, {-200.0f + 200 * i, 0}, {100, 100})->gameObject()->AddComponent<Toggle>();
        t->SetGroup(group);
        // i is captured by value because each listener outlives its loop pass; changes is shared,
        // so the order across toggles is kept.
        t->onValueChanged.AddListener([&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
        toggles.push_back(t);
    }
    Frame();  // the group turns its first toggle on
    EXPECT_TRUE(toggles[0]->isOn());
    auto tap = [&](glm::vec2 at) {
        pointer->Press(0, at);
        Frame();
        pointer->Release(0);
        Frame();
    };
    tap({600, 300});
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[2]->isOn());
    tap({600, 300});  // the only one on stays on
    EXPECT_TRUE(toggles[2]->isOn());
    // Turning toggle 2 on makes the group turn toggle 0 off first, so 0- comes before 2+. The
    // repeated tap on toggle 2 changes nothing and so adds no entry.
    EXPECT_EQ(changes, (std::vector<std::string>{"0+", "0-", "2+"}));
    group->allowSwitchOff = true;
    tap({600, 300});
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(EventSystemTest, SliderFollowsThePointer) {
    auto* canvas = MakeCanvas("canvas");
    auto* sliderGo = ImageBox("slider", canvas, {0, 0}, {200, 20})->gameObject();
    auto* slider = sliderGo->AddComponent<Slider>();
    auto* area = Child("fill area", sliderGo);
    Place(area, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});
    auto* fill = Child("fill", area);
    // Both x anchors start at 0, so the fill has no width until the slider moves anchorMax.x to
    // the value's share of the range.
    Place(fill, {0, 0}, {0, 1}, {.5f, .5f}, {0, 0}, {0, 0});
    fill->AddComponent<Image>();
    slider->fillRect = fill->transform()->RefAs<RectTransform>();
    slider->minValue = 0;
    slider->maxValue = 10;
    float reported = -1;
    slider->onValueChanged.AddListener([&](float v) { reported = v; });

    // The slider spans x 300 to 500, so 350 gives 50 / 200 of the range 0 to 10, which is 2.5; 460
    // below gives 160 / 200, which is 8. The press alone sets the value.
    pointer->Press(0, {350, 300});  // a quarter along
    Frame();
    EXPECT_NEAR(slider->value(), 2.5f, 1e-3f);
    pointer->Move(0, {460, 300});
    Frame();
    EXPECT_NEAR(slider->value(), 8.0f, 1e-3f);
    EXPECT_NEAR(reported, 8.0f, 1e-3f);
    // Beyond the right end the slider still follows the drag, but the value stops at maxValue.
    pointer->Move(0, {900, 300});
    Frame();
    EXPECT_NEAR(slider->value(), 10.0f, 1e-3f);
    pointer->Release(0);
    Frame();
    auto* frt = dynamic_cast<RectTransform*>(fill->transform());
    EXPECT_NEAR(frt->anchorMax().x, 1.0f, 1e-4f);
    slider->wholeNumbers = true;
    slider->SetValue(3.4f);
    EXPECT_EQ(slider->value(), 3.0f);
    // A value of 3 out of 10 takes 0.3 of the 200 wide area, which is 60.
    EXPECT_NEAR(velto_test::RectInParent(frt).width, 60, 1e-3f);
}

TEST_F(EventSystemTest, TouchesFromTheEngineInputReachButtons) {
    // The id is kept so that the hook can be removed at the end of the test.
    const int hook = Input::Attach(engine);
    events->SetPointerSource(nullptr);  // back to the engine's input
    auto* canvas = MakeCanvas("canvas");
    auto* button = ImageBox("button", canvas, {0, 0}, {100, 50})->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Input::InjectTouch(0, TouchPhase::Began, {400, 300});
    Input::InjectTouch(0, TouchPhase::Ended, {400, 300});
    // The touch began and ended before any frame ran, yet it must still give exactly one click.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(clicks, 1);
    // A desktop mouse hovers: the button lights up under it without a press.
    events->SetPointerSource(std::make_shared<InputPointerSource>(true));
    Input::InjectMouseMove({400, 300});
    Frame();
    // The touch left the button selected, and Selected takes precedence over Highlighted; the
    // hover shows only once the selection is cleared.
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Selected);
    EventSystem::current()->SetSelectedGameObject(nullptr);
    Frame();
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Highlighted);
    Input::InjectMouseMove({10, 10});
    Frame();
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Normal);
    engine.RemoveHook(hook);
}

}  // namespace
