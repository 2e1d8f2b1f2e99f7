/*
 * Puts a loading screen under the component's object and sends progress, caption and tips to it by
 * node path. Init takes the template's screen with toolkit controls or builds a plain one with
 * boot widgets, and keeps the matching adapter in nodes_; later calls go through that pointer and
 * need not know which screen stands behind it. Until Init has run, progress reads as 0 and updates
 * are dropped. The tips run in a task of their own, which looks at the loading flags each time it
 * wakes.
 */
#include "host/core/LoadingBase.h"

#include <random>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "host/core/BootWidgets.h"
#include "host/core/ToolkitUiNodes.h"
#include "host/resources/ResourceManager.h"
#include "host/ui/UILuaBridge.h"
#include "host/base/DebugInfo.h"

using VeltoEngine::BootButton;
using VeltoEngine::BootSlider;
using VeltoEngine::BootText;

namespace {

engine::GameObject* Add(engine::GameObject* parent, const char* name) {
    return parent->world()->CreateObject(name, parent);
}

template <class W>
engine::GameObject* AddWith(engine::GameObject* parent, const char* name) {
    auto* o = Add(parent, name);
    o->AddComponent<W>();
    return o;
}

}  // namespace

// The names form the paths that other code looks up, such as "LoadingBar/LoadingText" and
// "Tips/TipInfo". A renamed or moved node raises no error: the setters just answer false. The
// waiting image and the dialog start hidden.
engine::GameObject* LoadingBase::BuildDefaultScreen(engine::GameObject* parent) {
    auto* screen = Add(parent, "UIInitialize");
    AddWith<BootText>(screen, "HealthTips");
    Add(screen, "imgWait")->SetActive(false);
    auto* bar = AddWith<BootSlider>(screen, "LoadingBar");
    AddWith<BootText>(bar, "LoadingText");
    auto* tipsNode = Add(screen, "Tips");
    AddWith<BootText>(tipsNode, "TipInfo");
    auto* dialog = Add(screen, "Download");
    AddWith<BootText>(dialog, "txtTitle");
    AddWith<BootText>(dialog, "txtMsg");
    auto* button = AddWith<BootButton>(dialog, "btnConsume");
    AddWith<BootText>(button, "Text");
    dialog->SetActive(false);
    return screen;
}

void LoadingBase::Init() {
    engine::GameObject* screen = nullptr;
    if (auto* rm = ResourceManager::Instance()) screen = rm->GetGameObject(gameObject(), PrefabPath, false);
    if (!screen) {
        // Without its template the start-up still shows its steps and
        // dialogs, through a plain screen with the same nodes.
        VeltoEngine::DebugInfo::Log("loading screen " + PrefabPath + " not found; using the built-in screen",
                                    VeltoEngine::LogLevel::Error);
        screen = BuildDefaultScreen(gameObject());
        UILoading = screen->ref();
        nodes_ = std::make_unique<VeltoEngine::GameObjectUiNodes>(screen);
        nodes_->SetValue("LoadingBar", 0.0f);
        return;
    }
    UILoading = screen->ref();
    if (auto* canvas = screen->GetComponent<engine::Canvas>()) canvas->sortingOrder = 100;
    auto* bridge = screen->AddComponent<UILuaBridge>();
    // The template carries toolkit controls, so it needs this adapter; the plain screen above
    // needs the boot widget one.
    nodes_ = std::make_unique<VeltoEngine::ToolkitUiNodes>(screen);
    auto* bar = dynamic_cast<engine::Slider*>(bridge->GetMainComponent("LoadingBar"));
    // Also null when the component is of another type. nodes_ is already set by then, so texts and
    // dialogs still work without the bar.
    if (!bar) {
        VeltoEngine::DebugInfo::Log("loading screen " + PrefabPath + " has no slider \"LoadingBar\"",
                                    VeltoEngine::LogLevel::Error);
        return;
    }
    // The bar's fill is the child "Fill" by the screen's convention.
    if (engine::GameObject* fill = screen->Find("LoadingBar/Fill"))
        if (auto* rect = dynamic_cast<engine::RectTransform*>(fill->transform()))
            bar->fillRect = rect->RefAs<engine::RectTransform>();
    bar->SetValue(0.0f);
}

float LoadingBase::LoadingPercent() const { return nodes_ ? nodes_->Value("LoadingBar") : 0.0f; }

void LoadingBase::LoadingCallBack(float percent) {
    if (!nodes_) return;
    nodes_->SetValue("LoadingBar", percent);
    nodes_->SetText("LoadingBar/LoadingText", "请稍后");
}

void LoadingBase::Start() { StartTask(RotateTips()); }

void LoadingBase::RandomText() { StartTask(RotateTips()); }

engine::Task LoadingBase::RotateTips() {
    static std::mt19937 rng{std::random_device{}()};
    for (;;) {
        if (_LoadingOver) co_return;
        // The emptiness check also protects the size() - 1 below, which would wrap around at 0.
        // With three tips the index is 0 to 2, and the same tip can come twice in a row.
        if (!_NoticeStopped && !tips.empty() && nodes_) {
            std::uniform_int_distribution<size_t> pick(0, tips.size() - 1);
            nodes_->SetText("Tips/TipInfo", tips[pick(rng)]);
        }
        // Both flags are read only on waking, so the task can outlive Over() by up to six seconds,
        // and stopped tips resume with the same delay.
        co_await engine::WaitSeconds{6.0};
    }
}
