// The demo's reward panel drawn headless, read back at known places: the
// link in its colour, the bar's fill ending at half its width, the ring's
// hole showing the panel behind it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/animation/Animation.h"
#include "engine/bundle/ObjectTemplate.h"
#include "engine/ui/ScreenSnapshot.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/ProgressBar.h"
#include "host/ui/SuperText.h"
#include "host/ui/UiControlTypes.h"

namespace {

using velto_test::Is;
using velto_test::Pixel;

constexpr int kW = 640, kH = 360;

struct DemoPanelSnapshotTest : ::testing::Test, velto_test::UiFixture {
    DemoPanelSnapshotTest() : UiFixture(kW, kH) {
        RegisterUiControlTypes();
        engine::RegisterAnimationComponentType();  // the panel's opening clip
    }
    velto_test::ScreenSnapshot screen{kW, kH};
    // (x, y) in pixels from the bottom-left.
    Pixel At(int x, int y) const { return screen.At(x, y); }
};

TEST_F(DemoPanelSnapshotTest, TheRewardPanelShowsItsLinkBarAndRingWhereTheyBelong) {
    std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/demo/content/2D/Gui/RewardPanel.prefab");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    std::string compiled, why;
    ASSERT_TRUE(engine::CompileTemplate(text.str(), compiled, &why)) << why;
    engine::TemplateNode root;
    ASSERT_TRUE(engine::LoadCompiledTemplate(compiled, root, &why)) << why;
    ASSERT_TRUE(engine::CheckTemplateTypes(root).empty());
    engine::GameObject* panel = engine::InstantiateTemplate(world, root);
    ASSERT_NE(panel, nullptr);
    Step(0.02);
    screen.Render(world, "reward-panel.png");  // to look at when it fails

    const Pixel grey{51, 51, 51, 255};
    // The bar: 200 wide at (320, 200); the fill (green) ends at its middle,
    // the back (blue) shows after it.
    EXPECT_EQ(panel->Find("Bar")->GetComponent<ProgressBar>()->ProgressValue(), 500);
    EXPECT_TRUE(Is(At(230, 200), 0, 255, 0));
    EXPECT_TRUE(Is(At(317, 200), 0, 255, 0));
    EXPECT_TRUE(Is(At(323, 200), 0, 0, 255));
    EXPECT_TRUE(Is(At(410, 200), 0, 0, 255));
    // The ring: radius 40 at (320, 120), 10 thick; its hole shows the panel.
    EXPECT_TRUE(Is(At(320, 120), grey.r, grey.g, grey.b));
    EXPECT_TRUE(Is(At(320 + 15, 120), grey.r, grey.g, grey.b));
    EXPECT_TRUE(Is(At(320 + 35, 120), 255, 255, 0));
    EXPECT_TRUE(Is(At(320 - 35, 120), 255, 255, 0));
    EXPECT_TRUE(Is(At(320, 120 + 35), 255, 255, 0));
    EXPECT_TRUE(Is(At(320 + 45, 120), grey.r, grey.g, grey.b));
    // The link: inside its box some pixels are its red, none the click green.
    auto* title = panel->Find("Title")->GetComponent<SuperText>();
    ASSERT_EQ(title->m_HrefInfos.size(), 1u);
    const engine::Rect box = title->m_HrefInfos[0].boxes.at(0);
    const glm::vec2 origin(title->transform()->position());
    int red = 0, green = 0;
    for (int y = static_cast<int>(origin.y + box.yMin()); y < static_cast<int>(origin.y + box.yMax()); ++y)
        for (int x = static_cast<int>(origin.x + box.xMin()); x < static_cast<int>(origin.x + box.xMax()); ++x) {
            const Pixel p = At(x, y);
            if (p.r > 200 && p.g < 60 && p.b < 60) ++red;
            if (p.g > 200 && p.r < 60) ++green;
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(green, 0);
    // Outside the link's box the title draws nothing red.
    EXPECT_TRUE(Is(At(static_cast<int>(origin.x + box.xMax()) + 20, static_cast<int>(origin.y + box.center().y)), grey.r,
                   grey.g, grey.b));
}

}  // namespace
