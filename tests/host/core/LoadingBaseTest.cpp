/*
 * Checks the loading screen on its own, without the start-up around it. A screen template is
 * written as JSON, compiled and packed into a bundle, and the component loads it in Init(); tests
 * then push progress values or step frames and read the texts and controls back. Two further
 * fixtures cover a template without its progress bar, which is reported as an error, and no
 * template at all, where a built-in screen takes over.
 */
#include "host/core/LoadingBase.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/resources/ResourcesFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "host/ui/UILuaBridge.h"

namespace {

// The nodes the start-up uses, as a template with the toolkit's controls.
std::string Screen(bool withSlider) {
    // The bar node always keeps its image, so the variant without a slider differs from the normal
    // screen in that one control.
    const std::string bar = withSlider ? R"({"type": "Image"}, {"type": "Slider"})" : R"({"type": "Image"})";
    return R"({"name": "UIInitialize", "transform": {"type": "RectTransform"},
      "components": [{"type": "Canvas"}],
      "children": [
        {"name": "HealthTips", "transform": {"type": "RectTransform"}, "components": [{"type": "Text"}]},
        {"name": "LoadingBar", "transform": {"type": "RectTransform"}, "components": [)" + bar + R"(],
         "children": [
           {"name": "Fill", "transform": {"type": "RectTransform"}, "components": [{"type": "Image"}]},
           {"name": "LoadingText", "transform": {"type": "RectTransform"}, "components": [{"type": "Text"}]}]},
        {"name": "Tips", "transform": {"type": "RectTransform"},
         "children": [{"name": "TipInfo", "transform": {"type": "RectTransform"}, "components": [{"type": "Text"}]}]}]})";
}

std::string ScreenBundle(bool withSlider) {
    engine::BundleWriter w;
    // The path inside the bundle is lower case and starts at the assets folder, while the
    // component is given the shorter mixed-case "Initialize/UIInitialize.prefab". The two have to
    // keep naming the same file.
    w.Add("assets/standaloneresources/initialize/uiinitialize.prefab", engine::AssetKind::Template,
          velto_test::CompiledTemplate(Screen(withSlider)));
    return w.Serialize();
}

struct LoadingBaseTest : ::testing::Test, velto_test::ResourcesFixture {
    // TEST_F builds fixtures without arguments, hence the default; the variant without a slider
    // passes false from its own constructor.
    explicit LoadingBaseTest(bool withSlider = true)
        : ResourcesFixture({{"initialize.xab", ScreenBundle(withSlider)}}) {}
    LoadingBase* Make() {
        auto* lb = world.CreateObject("Initialize")->AddComponent<LoadingBase>();
        // The path must be set before Init(), which loads the template from it. Calling Init()
        // directly makes the screen available before any frame has run.
        lb->PrefabPath = "Initialize/UIInitialize.prefab";
        lb->Init();
        return lb;
    }
    std::string Tip(LoadingBase* lb) { return lb->Nodes()->Text("Tips/TipInfo"); }
    // Checks membership in the list instead of a fixed text, so the tests do not depend on which
    // tip the rotation shows.
    static bool IsTip(const std::string& t) {
        return std::find(LoadingBase::tips.begin(), LoadingBase::tips.end(), t) != LoadingBase::tips.end();
    }
};

TEST_F(LoadingBaseTest, InitShowsTheTemplatesScreenAboveOrdinaryUi) {
    LoadingBase* lb = Make();
    engine::GameObject* screen = lb->UILoading.get();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->parent(), lb->gameObject());
    EXPECT_EQ(screen->GetComponent<engine::Canvas>()->sortingOrder, 100);
    EXPECT_NE(screen->GetComponent<UILuaBridge>(), nullptr);
    // Finding the node is not enough: the slider must start at 0 and have the Fill child assigned,
    // or moving its value would not change the picture.
    auto* bar = screen->Find("LoadingBar")->GetComponent<engine::Slider>();
    EXPECT_EQ(bar->value(), 0.0f);
    EXPECT_EQ(bar->fillRect.get(), screen->Find("LoadingBar/Fill")->transform());
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "loading screen"));
}

TEST_F(LoadingBaseTest, ProgressMovesTheBarWithTheFixedCaption) {
    LoadingBase* lb = Make();
    lb->LoadingCallBack(0.5f);
    EXPECT_FLOAT_EQ(lb->LoadingPercent(), 0.5f);
    EXPECT_EQ(lb->Nodes()->Text("LoadingBar/LoadingText"), "请稍后");
}

TEST_F(LoadingBaseTest, TipsRotateUntilStoppedAndEndWithTheLoading) {
    LoadingBase* lb = Make();
    // Stopped before the first frame, so no tip can slip in. Over the 15 s that follow the text
    // must stay empty.
    lb->StopNotice(true);
    Step(0.5, 30);  // the rotation started on the first frame; 15 s pass
    EXPECT_EQ(Tip(lb), "");
    lb->LoadingCallBack(0.3f);  // the bar still moves
    EXPECT_FLOAT_EQ(lb->LoadingPercent(), 0.3f);
    lb->StopNotice(false);
    // 13 frames of 0.5 s make 6.5 s, within which a tip must have appeared once the rotation is
    // allowed again.
    Step(0.5, 13);
    EXPECT_TRUE(IsTip(Tip(lb))) << Tip(lb);

    lb->Over();
    EXPECT_TRUE(lb->IsLoadingOver());
    // A marker text that is not one of the component's own. If the rotation were still running
    // after Over(), the next 15 s would replace it.
    lb->Nodes()->SetText("Tips/TipInfo", "mine");
    Step(0.5, 30);
    EXPECT_EQ(Tip(lb), "mine");
}

struct LoadingBaseNoSliderTest : LoadingBaseTest {
    LoadingBaseNoSliderTest() : LoadingBaseTest(false) {}
};

TEST_F(LoadingBaseNoSliderTest, AScreenWithoutItsBarIsAnError) {
    Make();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "has no slider \"LoadingBar\""));
}

// Gives the fixture no bundle, so the template cannot be found. It does not derive from
// LoadingBaseTest, which is why the test repeats the steps of Make().
struct LoadingBaseMissingTest : ::testing::Test, velto_test::ResourcesFixture {};

// The start-up goes on with a plain screen, so its dialogs still show.
TEST_F(LoadingBaseMissingTest, AMissingTemplateFallsBackToThePlainScreen) {
    auto* lb = world.CreateObject("Initialize")->AddComponent<LoadingBase>();
    lb->PrefabPath = "Initialize/UIInitialize.prefab";
    lb->Init();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "using the built-in screen"));
    ASSERT_NE(lb->Nodes(), nullptr);
    // The start-up's dialogs need this button and its progress needs the slider, so the built-in
    // screen must provide both.
    EXPECT_TRUE(lb->Nodes()->Exists("Download/btnConsume"));
    EXPECT_TRUE(lb->Nodes()->IsSlider("LoadingBar"));
}

}  // namespace
